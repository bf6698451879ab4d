// The input: a file or standard input, read in pieces with read(2). No stdio buffer
// sits in between, so after a password was read from descriptor 0 the text is the
// rest of standard input.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "messages/language.h"

class Input {
 public:
  // "-" is standard input. The language is that of the messages that name it.
  Input(const std::string& path, Language language);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Reads up to size bytes; 0 only at the end of the input.
  std::size_t Read(char* buffer, std::size_t size);

  // "standard input" or the path, as messages in the language name it (InputName).
  const std::string& Name() const { return name_; }
  const struct stat& Status() const { return status_; }
  // The size of a regular file; 0 for anything else.
  std::uint64_t RegularSize() const;
  int Descriptor() const { return fd_; }
  bool IsStandardInput() const { return !owned_; }

 private:
  int fd_;
  bool owned_;
  std::string name_;
  struct stat status_ {};
};

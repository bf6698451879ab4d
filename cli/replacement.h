// The new file that replaces an -o target, made in the target's folder. Where the
// file system allows it, it has no name while it is written (O_TMPFILE), so that a run
// that ends in any way, SIGKILL and a power cut included, leaves nothing behind; it is
// linked in only at the end and renamed over the target. Elsewhere it is a private
// named temporary file beside the target, which a failure and the signal cleanup
// remove, but SIGKILL cannot.
#pragma once

#include <string>

#include "messages/language.h"

class ReplacementFile {
 public:
  // target: the path to replace; name: the target as messages name it, in the
  // language. The file is made with mode 0600.
  ReplacementFile(const std::string& target, const std::string& name, Language language);
  // Closes the file; a named one that was not put in place is removed.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  int Descriptor() const { return fd_; }
  // Puts the written file in place of the target and closes it. The caller has made
  // it durable (fsync) and given it its mode.
  void PutInPlace();

 private:
  void PutUnnamedInPlace();
  void PutNamedInPlace();

  std::string target_;
  std::string name_;
  std::string temporary_;  // the named temporary file; empty for an unnamed one
  int fd_ = -1;
};

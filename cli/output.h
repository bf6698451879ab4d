// The output, written in large blocks with every write checked. A file named with -o
// is written as a private temporary file beside it and renamed over it only by Commit,
// so a failure (or a signal) leaves the file as it was and no temporary file behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

class Input;

// Run first in main: a standard descriptor (0, 1, 2) that is closed gets /dev/null,
// so that no file opened later takes its number, and is remembered as closed.
void GuardStandardDescriptors();
bool StandardDescriptorWasClosed(int fd);

// Refuses, before anything is read, asked or written: an output that is the input
// file (same device and inode), since truncating or replacing it would lose the input
// and appending to it would feed the output back in; a closed standard output; a file
// that we may not write or that the rename could not replace. "-" is standard output.
void CheckOutput(const std::string& path, const Input& input);

// Writes all size bytes to fd, again after an interrupted write; a failure throws
// SystemFailure "cannot write <name>".
void WriteAll(int fd, const char* data, std::size_t size, const std::string& name);

class Output {
 public:
  // "-" is standard output. A name that stands for a descriptor (/dev/stdout,
  // /dev/fd/N, /proc/self/fd/N) is written through that descriptor, as "-" is, and an
  // existing file that is not a regular file (a device, a pipe, a socket) is written
  // in place: reopening a descriptor's link would truncate what it points to.
  explicit Output(const std::string& path);
  // Without Commit the temporary file is removed. The buffer is wiped: it held text.
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(const char* data, std::size_t size);
  void Write(std::string_view s) { Write(s.data(), s.size()); }
  // Writes what is buffered now (a filter, before it waits for more input).
  void Flush();
  // Writes what is buffered and puts the file in place.
  void Commit();

  const std::string& Name() const { return name_; }

 private:
  std::string name_;       // for messages
  std::string target_;     // the file to replace; empty when writing in place
  std::string temporary_;  // empty when writing in place
  int fd_ = -1;
  bool ownsFd_ = false;
  mode_t mode_ = 0;         // the replaced file's mode, given just before the rename
  bool keepOwner_ = false;  // as root, the new file gets the old file's owner and group
  uid_t owner_ = 0;
  gid_t group_ = 0;
  std::string buffer_;
  std::size_t bufferUsed_ = 0;  // the most bytes buffer_ has held: what the wipe must cover
};

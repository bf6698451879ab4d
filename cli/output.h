// The output, written in large blocks with every write checked. A file named with -o
// is written as a new file beside it (replacement.h) and put in its place only by
// Commit, so a failure (or a signal) leaves the file as it was. A run that must write
// nothing unless it succeeds (decryption) also has that on a descriptor: a regular
// file is cut back to where the run started, and anything else (a pipe, a terminal)
// gets nothing until Commit, up to kHoldLimit bytes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cli/outputbuffer.h"
#include "messages/language.h"

class Input;
class ReplacementFile;

// Run first in main: a standard descriptor (0, 1, 2) that is closed gets /dev/null,
// so that no file opened later takes its number, and is remembered as closed.
void GuardStandardDescriptors();
bool StandardDescriptorWasClosed(int fd);

// Refuses, before anything is read, asked or written: an output that is the input
// file (same device and inode), since truncating or replacing it would lose the input
// and appending to it would feed the output back in; a closed standard output; a file
// that we may not write or that the rename could not replace. "-" is standard output.
void CheckOutput(const std::string& path, const Input& input, Language language);

// Writes all size bytes to fd, again after an interrupted write; a failure throws
// SystemFailure "cannot write <name>" (name as messages name the output).
void WriteAll(int fd, const char* data, std::size_t size, const std::string& name);

// What a run that fails leaves on an output it writes through (a descriptor, a device).
enum class OnFailure {
  KeepWritten,   // what was written stays, as a shell's redirection keeps it
  WriteNothing,  // cut back, or held back until Commit
};

class Output {
 public:
  // The most bytes held back from a pipe or a terminal; past it the output streams.
  static constexpr std::size_t kHoldLimit = std::size_t{64} << 20;

  // "-" is standard output. A name that stands for a descriptor (/dev/stdout,
  // /dev/fd/N, /proc/self/fd/N) is written through that descriptor, as "-" is, and an
  // existing file that is not a regular file (a device, a pipe, a socket) is written
  // in place: reopening a descriptor's link would truncate what it points to.
  // Its messages are in the language.
  Output(const std::string& path, OnFailure onFailure, Language language);
  // Without Commit the new file goes, and with WriteNothing a regular file is cut
  // back to where it stood and held bytes are dropped. The buffers are wiped.
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(const char* data, std::size_t size);
  void Write(std::string_view s) { Write(s.data(), s.size()); }
  // Writes what is buffered now (a filter, before it waits for more input); nothing
  // while the output is held back.
  void Flush();
  // Writes what is buffered or held and puts the file in place.
  void Commit();

  const std::string& Name() const { return name_; }
  // Bytes given to Write so far.
  std::uint64_t Written() const { return written_; }
  // Commit would replace a file that exists.
  bool ReplacesAFile() const { return replacement_ && replacesExisting_; }
  // The bytes go to a regular file (a new one, or one written in place), not to a
  // pipe, a terminal or a device.
  bool WritesARegularFile() const;

 private:
  void PrepareUndo(OnFailure onFailure);
  void WriteInPlace();
  void StopHolding();

  std::string name_;  // for messages, in their language
  Language language_;
  std::unique_ptr<ReplacementFile> replacement_;  // null when writing in place
  // A target with other names or extended attributes: the new file is written into it
  // by Commit rather than put in its place.
  std::string target_;
  bool kernelFile_ = false;  // a file of /proc, /sys and the like, written in place
  int fd_ = -1;
  bool ownsFd_ = false;
  bool replacesExisting_ = false;
  mode_t mode_ = 0;         // the replaced file's mode, given just before it is put in place
  bool keepOwner_ = false;  // as root, the new file gets the old file's owner and group
  uid_t owner_ = 0;
  gid_t group_ = 0;
  bool committed_ = false;
  // WriteNothing on a regular file: where it stood, to cut it back to on failure.
  bool cutBack_ = false;
  off_t startSize_ = 0, startOffset_ = 0;
  bool appends_ = false;
  // WriteNothing on anything else: nothing is written before Commit.
  bool holding_ = false;
  std::uint64_t written_ = 0;
  OutputBuffer buffer_;
};

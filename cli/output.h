// The output, written in large blocks with every write checked. A file named with -o
// is written as a temporary file beside it and renamed over it only by Commit, so a
// failure (or a signal) leaves the file as it was and no temporary file behind.
#pragma once

#include <cstddef>
#include <string>

class Input;

// Refuses an output that is the input file (same device and inode), before anything
// is written: truncating or replacing it would lose the input, appending to it would
// feed the output back in. "-" is standard output.
void CheckOutputIsNotInput(const std::string& path, const Input& input);

class Output {
 public:
  // "-" is standard output. An existing file that is not a regular file (a device, a
  // pipe) is written in place: there is nothing to rename over.
  explicit Output(const std::string& path);
  // Without Commit the temporary file is removed.
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(const char* data, std::size_t size);
  void Write(const std::string& s) { Write(s.data(), s.size()); }
  // Writes what is buffered now (a filter, before it waits for more input).
  void Flush();
  // Writes what is buffered and puts the file in place.
  void Commit();

  const std::string& Name() const { return name_; }

 private:
  void WriteAll(const char* data, std::size_t size);

  std::string name_;       // for messages
  std::string target_;     // the file to replace; empty when writing in place
  std::string temporary_;  // empty when writing in place
  int fd_ = -1;
  bool ownsFd_ = false;
  std::string buffer_;
};

// The bytes on their way to the output, kept in blocks of 1 MiB: one block while the
// output streams, as many as needed while it is held back. It grows a block at a time,
// so no byte is ever copied into a larger buffer and left behind in the old one, and
// every block is wiped before it is freed: it held text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class OutputBuffer {
 public:
  static constexpr std::size_t kBlock = 1 << 20;

  OutputBuffer() = default;
  ~OutputBuffer();
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  std::size_t Size() const { return size_; }
  void Append(const char* data, std::size_t size);
  // Writes every byte held, in order, to fd (WriteAll), and empties the buffer.
  void WriteTo(int fd, const std::string& name);
  // After a hold, once written: wipes and frees every block but the first.
  void Shrink();

 private:
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t used = 0;  // the most bytes it has held: what the wipe must cover
  };
  std::vector<Block> blocks_;
  std::size_t size_ = 0;
};

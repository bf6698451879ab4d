// The bytes on their way to the output: one block of 1 MiB while the output streams,
// and blocks of 2 MiB after it while the output is held back. It grows a block at a
// time, so no byte is ever copied into a larger buffer and left behind in the old
// one, and every block is wiped before it is freed: it held text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class OutputBuffer {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  // Held blocks are huge-page sized and aligned: 64 MiB of fresh 4 KiB pages costs
  // 16,384 page faults, which take longer than the decryption itself.
  static constexpr std::size_t kHeldBlock = std::size_t{2} << 20;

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
    char* data;
    std::size_t capacity;
    std::size_t filled = 0;
    std::size_t used = 0;  // the most bytes it has held: what the wipe must cover
  };
  void AddBlock();
  static void Free(Block& block);

  std::vector<Block> blocks_;
  std::size_t current_ = 0;  // the block being filled
  std::size_t size_ = 0;
};

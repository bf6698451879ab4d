// The lenient Base64 decoder on arbitrary text: it never fails, never writes past
// 3 * (n / 4) bytes (the buffer below is exactly that long, so the address sanitizer
// catches any byte more) and gives what the group rules, written plainly here, give.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "crypto/mcbase64.h"

namespace {

unsigned Value(std::uint8_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return 255;
  return 0;
}

std::vector<std::uint8_t> Reference(const std::uint8_t* in, std::size_t n) {
  std::vector<std::uint8_t> out;
  for (std::size_t g = 0; g + 4 <= n; g += 4) {
    const unsigned s0 = Value(in[g]), s1 = Value(in[g + 1]), s2 = Value(in[g + 2]), s3 = Value(in[g + 3]);
    out.push_back(static_cast<std::uint8_t>((s0 << 2) | (s1 >> 4)));
    if (s2 == 255) continue;
    out.push_back(static_cast<std::uint8_t>((s1 << 4) | (s2 >> 2)));
    if (s3 == 255) continue;
    out.push_back(static_cast<std::uint8_t>((s2 << 6) | s3));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> out(3 * (size / 4));
  const std::size_t n = Base64DecodeBuffer(data, out.data(), size);
  const std::vector<std::uint8_t> expected = Reference(data, size);
  out.resize(n);
  if (out != expected) std::abort();

  // Whatever it decoded encodes to a text that decodes back to the same bytes.
  const std::string bytes(reinterpret_cast<const char*>(out.data()), n);
  if (Base64DecodeStr(Base64EncodeStr(bytes)) != bytes) std::abort();
  return 0;
}

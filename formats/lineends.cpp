#include "formats/lineends.h"

#include <cstring>

#include "crypto/wipe.h"

std::size_t LfToCrlf::Convert(const char* piece, std::size_t size, char* out) {
  if (size == 0) return 0;
  const char* const end = piece + size;
  char* o = out;
  // Runs up to each LF are moved whole; out stays behind the unread bytes, so the
  // moves never overwrite what is still to be read.
  while (piece < end) {
    const void* found = std::memchr(piece, '\n', static_cast<std::size_t>(end - piece));
    const char* lf = found ? static_cast<const char*>(found) : end;
    const bool cr = lf > piece ? lf[-1] == '\r' : afterCr_;
    std::memmove(o, piece, static_cast<std::size_t>(lf - piece));
    o += lf - piece;
    if (lf == end) {
      afterCr_ = cr;
      break;
    }
    if (!cr) *o++ = '\r';
    *o++ = '\n';
    piece = lf + 1;
    afterCr_ = false;
  }
  WipeLibraryVectorRegisters();
  return static_cast<std::size_t>(o - out);
}

CrlfToLf::Result CrlfToLf::Convert(char* piece, std::size_t size, bool last) {
  Result result{false, 0};
  if (held_) {
    if (size == 0 && !last) return result;  // still undecided
    held_ = false;
    result.cr = size == 0 || piece[0] != '\n';
  }
  if (size == 0) return result;
  const char* read = piece;
  const char* const end = piece + size;
  char* o = piece;
  while (const void* found = std::memchr(read, '\r', static_cast<std::size_t>(end - read))) {
    const char* cr = static_cast<const char*>(found);
    if (cr + 1 == end) break;  // the last byte: decided below
    // The CR goes with the run unless a LF follows it.
    const std::size_t run = static_cast<std::size_t>(cr - read) + (cr[1] == '\n' ? 0 : 1);
    std::memmove(o, read, run);
    o += run;
    read = cr + 1;
  }
  std::memmove(o, read, static_cast<std::size_t>(end - read));
  o += end - read;
  if (!last && o > piece && o[-1] == '\r') {
    held_ = true;
    --o;
  }
  result.size = static_cast<std::size_t>(o - piece);
  WipeLibraryVectorRegisters();
  return result;
}

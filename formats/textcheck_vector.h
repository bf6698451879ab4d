// What the vector paths of the text check share: the result of a run, and the tables
// of the method.
//
// UTF-8 is validated by nibble lookups: every malformation of a pair of bytes shows in
// the high nibble of the first byte, its low nibble and the high nibble of the second,
// so three table lookups ANDed together flag each faulty pair, one bit per kind of
// fault. The third and fourth bytes of a character are checked by counting: a
// continuation byte after a continuation byte is right exactly where a three- or
// four-byte lead stands two or three bytes back. The controls that stop a run are
// found by two more lookups, of the low and the high nibble.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct TextRunResult {
  std::size_t size = 0;   // how far the bytes are text with nothing to look at
  bool nonAscii = false;  // a multibyte character ends within them
};

namespace textcheck_vector {

using NibbleTable = std::array<std::uint8_t, 16>;

// The faults of a byte pair, one bit each, as the sets of nibbles that make them: the
// first byte's high nibble, its low nibble, the second byte's high nibble.
struct PairFault {
  std::uint16_t high1, low1, high2;  // bit n: nibble n is in the set
};
constexpr std::uint16_t Nibbles(unsigned from, unsigned to) {
  std::uint16_t set = 0;
  for (unsigned n = from; n <= to; ++n) set |= static_cast<std::uint16_t>(1u << n);
  return set;
}
constexpr std::uint16_t kAll = 0xFFFF;
constexpr std::uint16_t kContinuation = Nibbles(0x8, 0xB);
constexpr unsigned kTwoContinuations = 7;  // not a fault alone: see the counting above
constexpr PairFault kPairFaults[8] = {
    {Nibbles(0xC, 0xF), kAll, static_cast<std::uint16_t>(~kContinuation)},  // a lead without a continuation
    {Nibbles(0x0, 0x7), kAll, kContinuation},                               // ASCII, then a continuation
    {Nibbles(0xE, 0xE), Nibbles(0x0, 0x0), Nibbles(0x8, 0x9)},              // E0 80-9F: overlong
    {Nibbles(0xF, 0xF), Nibbles(0x4, 0xF), Nibbles(0x9, 0xB)},              // F4 90-BF, F5-FF 90-BF: past U+10FFFF
    {Nibbles(0xE, 0xE), Nibbles(0xD, 0xD), Nibbles(0xA, 0xB)},              // ED A0-BF: a surrogate
    {Nibbles(0xC, 0xC), Nibbles(0x0, 0x1), kContinuation},                  // C0, C1: overlong
    {Nibbles(0xF, 0xF), Nibbles(0x0, 0x0) | Nibbles(0x5, 0xF), Nibbles(0x8, 0x8)},  // F0 80-8F overlong, F5-FF 80-8F
    {kContinuation, kAll, kContinuation},                                   // two continuations
};

// The table for one nibble of the pair: entry n holds the faults whose set has n.
template <std::uint16_t PairFault::*Set>
constexpr NibbleTable PairTable() {
  NibbleTable table{};
  for (unsigned n = 0; n < 16; ++n)
    for (unsigned bit = 0; bit < 8; ++bit)
      if (kPairFaults[bit].*Set & (1u << n)) table[n] |= static_cast<std::uint8_t>(1u << bit);
  return table;
}
constexpr auto kHigh1 = PairTable<&PairFault::high1>();
constexpr auto kLow1 = PairTable<&PairFault::low1>();
constexpr auto kHigh2 = PairTable<&PairFault::high2>();

// C0 controls that stop the run, as a nibble pair: bit 0 for 00-0F, bit 1 for 10-1F.
// Texts hold BEL BS tab VT FF CR (07-0D) and ^Z ESC (1A, 1B); a LF stops the run only
// in one line.
constexpr NibbleTable ControlLow(bool lineFeedStops) {
  NibbleTable table{};
  for (unsigned n = 0; n < 16; ++n) {
    const bool held = (n >= 0x7 && n <= 0xD && (n != 0xA || !lineFeedStops));
    table[n] = static_cast<std::uint8_t>((held ? 0 : 1) | (n == 0xA || n == 0xB ? 0 : 2));
  }
  return table;
}
constexpr auto kControlLowLines = ControlLow(false), kControlLowOneLine = ControlLow(true);
constexpr NibbleTable kControlHigh = {1, 2};

// The bytes of a character the block of blockSize bytes at p leaves cut: a lead in the
// last byte, a lead of three or four bytes in the one before, a lead of four in the
// third last.
inline unsigned CutBytes(const unsigned char* p, std::size_t blockSize) {
  const unsigned char* end = p + blockSize;
  return end[-1] >= 0xC0 ? 1 : end[-2] >= 0xE0 ? 2 : end[-3] >= 0xF0 ? 3 : 0;
}

}  // namespace textcheck_vector

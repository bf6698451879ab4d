// ROMix's two loops over the memory, cut into slices so that the caller can report
// progress between them; the portable code and its vector siblings share this shape.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scrypt {

// One ROMix: x holds the 32·r words of the block being mixed (and y as many of scratch),
// v the N blocks. A vector path may keep x and v in a lane order of its own: it turns x
// into its order in Enter and back in Leave, and v is only ever touched in between.
struct RoMix {
  std::uint32_t* x;
  std::uint32_t* y;
  std::uint32_t* v;
  unsigned r;
  std::uint64_t n;
};

// The first loop for i in [from, to): V_i = X, X = BlockMix(X).
void Fill(const RoMix& job, std::uint64_t from, std::uint64_t to) noexcept;
// The second loop, count times: X = BlockMix(X ^ V_Integerify(X)).
void Mix(const RoMix& job, std::uint64_t count) noexcept;
void Enter(const RoMix& job) noexcept;
void Leave(const RoMix& job) noexcept;

}  // namespace scrypt

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <iterator>
#include <string>

#include "crypto/random.h"
#include "tests/support/testutil.h"

namespace {

// Sizes around the page's 256-byte pieces and beyond what one getrandom call gives
// (32 MiB); every byte value turns up in a large draw, and two draws differ.
TEST(RandomBytes, FillsBuffersOfEverySizeWithFreshBytes) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{256}, std::size_t{257},
                           std::size_t{40} << 20}) {
    std::string a(size, '\0'), b(size, '\0');
    RandomBytes({reinterpret_cast<std::uint8_t*>(a.data()), size});
    RandomBytes({reinterpret_cast<std::uint8_t*>(b.data()), size});
    if (size >= 16) {
      EXPECT_NE(a, b) << size;
    }
    if (size == (std::size_t{40} << 20)) {
      bool seen[256] = {};
      for (char c : a) seen[static_cast<std::uint8_t>(c)] = true;
      EXPECT_EQ(std::count(std::begin(seen), std::end(seen), true), 256);
      // Nothing left unwritten at the end.
      EXPECT_NE(a.substr(size - 64), std::string(64, '\0'));
    }
  }
}

}  // namespace

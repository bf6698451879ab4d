// Comparison of secrets in constant time.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the size bytes at a and b are equal. The time taken and the memory read
// depend on size alone, never on where the bytes first differ, so a forger learns
// nothing from how long a rejection took.
[[nodiscard]] bool EqualInConstantTime(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) noexcept;

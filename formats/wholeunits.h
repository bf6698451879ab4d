// Feeding a stream that arrives in pieces of any size to code that works in whole units.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "crypto/wipe.h"

// Passes data to emit(bytes, count) in whole units of unit bytes, at most maxPiece bytes
// (a multiple of unit) at a time. A unit begun in an earlier call waits in carry and is
// completed first; whole units then go straight from data; what is left waits in carry
// for the next call. Carry may hold plain text, so it is wiped once it is used.
template <class Emit>
void FeedWholeUnits(std::string& carry, const char* data, std::size_t size, std::size_t unit, std::size_t maxPiece,
                    Emit&& emit) {
  if (!carry.empty()) {
    const std::size_t take = std::min(size, unit - carry.size());
    carry.append(data, take);
    data += take;
    size -= take;
    if (carry.size() < unit) return;
    emit(carry.data(), unit);
    Wipe(carry);
  }
  while (size >= unit) {
    const std::size_t n = std::min(size, maxPiece) / unit * unit;
    emit(data, n);
    data += n;
    size -= n;
  }
  carry.assign(data, size);
}

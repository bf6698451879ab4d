// Wiping of strings that hold a password or text derived from it.
#pragma once

#include <string>

#include "wipe.h"

// Wipes every byte the string owns, its spare capacity included (a line that was
// shortened, a CR LF that was cut, leave their bytes there), and empties it.
inline void WipeString(std::string& s) noexcept {
  s.resize(s.capacity());  // within capacity: no new allocation, so nothing is left behind
  SecureWipe(s.data(), s.size());
  s.clear();
}

// Wipes the string when the scope ends, on every path out of it.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& s) : s_(s) {}
  ~WipeOnExit() { WipeString(s_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  std::string& s_;
};

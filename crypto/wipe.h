// Secure wiping of key material, digests and other secrets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Fills size bytes at p with the byte fill. Unlike a plain memset, the compiler may
// not drop this store as dead even when the memory is freed or goes out of scope
// right after it, which is exactly when secrets are wiped.
void SecureWipe(void* p, std::size_t size, std::uint8_t fill = 0) noexcept;

// Wipes every byte the string owns, its spare capacity included (a line that was cut
// short by erase or resize leaves its bytes there), and empties it. The capacity stays.
template <class Traits, class Allocator>
void Wipe(std::basic_string<char, Traits, Allocator>& s) noexcept {
  s.resize(s.capacity());  // within the capacity: no new allocation, nothing left behind
  SecureWipe(s.data(), s.size());
  s.clear();
}

// Wipes a string when the scope ends, however it ends. Another string type takes part
// by declaring its own Wipe overload beside the type.
template <class String>
class WipeOnExit {
 public:
  explicit WipeOnExit(String& s) noexcept : s_(s) {}
  ~WipeOnExit() { Wipe(s_); }
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;

 private:
  String& s_;
};

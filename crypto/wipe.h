// Secure wiping of key material, digests and other secrets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Fills size bytes at p with the byte fill. Unlike a plain memset, the compiler may
// not drop this store as dead even when the memory is freed or goes out of scope
// right after it, which is exactly when secrets are wiped.
void SecureWipe(void* p, std::size_t size, std::uint8_t fill = 0) noexcept;

// Zeroes the vector registers xmm0-xmm15. A hardware path leaves round keys and
// message words in them after it returns, and the dynamic linker's lazy binding or a
// signal's delivery would then save them onto the stack; each hardware path calls
// this before it returns. A path that uses AVX-512 calls WipeWideVectorRegisters.
inline void WipeVectorRegisters() noexcept {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __asm__ __volatile__(
      "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\tpxor %%xmm3, %%xmm3\n\t"
      "pxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\tpxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7\n\t"
      "pxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\tpxor %%xmm11, %%xmm11\n\t"
      "pxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\tpxor %%xmm14, %%xmm14\n\tpxor %%xmm15, %%xmm15"
      :
      :
      : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12",
        "xmm13", "xmm14", "xmm15", "memory");
#endif
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Zeroes zmm0-zmm31 whole, for a path that uses AVX-512 (and so may only be called where
// it runs): VZEROALL clears zmm0-zmm15, and zmm16-zmm31, which only such code uses, are
// cleared one by one.
__attribute__((target("avx512f"))) inline void WipeWideVectorRegisters() noexcept {
  __asm__ __volatile__(
      "vzeroall\n\t"
      "vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\tvpxord %%zmm18, %%zmm18, %%zmm18\n\t"
      "vpxord %%zmm19, %%zmm19, %%zmm19\n\tvpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
      "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\tvpxord %%zmm24, %%zmm24, %%zmm24\n\t"
      "vpxord %%zmm25, %%zmm25, %%zmm25\n\tvpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
      "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\tvpxord %%zmm30, %%zmm30, %%zmm30\n\t"
      "vpxord %%zmm31, %%zmm31, %%zmm31"
      :
      :
      : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11", "xmm12",
        "xmm13", "xmm14", "xmm15", "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23", "xmm24",
        "xmm25", "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31", "memory");
}
#else
inline void WipeWideVectorRegisters() noexcept {}
#endif

// The C library's memchr, memcpy and memmove run on vector registers, which then hold
// the last bytes they touched; a lazy binding or a signal later saves them on the stack,
// where they stay. Code that has had text go through them calls this after. The library
// chooses its paths by the hardware, so the hardware (not MEMOCRYPT_CPU) says which
// registers are wiped.
void WipeLibraryVectorRegisters() noexcept;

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

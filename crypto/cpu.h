// Which instruction set extensions the hardware paths may use, detected once.
#pragma once

// The hardware paths exist for x86 only; elsewhere the portable code is all there is.
#if defined(__x86_64__) || defined(__i386__)
#define MEMOCRYPT_X86 1
#else
#define MEMOCRYPT_X86 0
#endif

struct CpuFeatures {
  bool ssse3 = false;
  bool sse41 = false;
  bool aesni = false;      // AES-NI (with SSE4.1)
  bool shani = false;      // SHA-1 and SHA-256 extensions
  bool avx2 = false;       // with OS support for the YMM state
  bool avx512 = false;     // AVX-512 F, BW and VBMI, with OS support for the ZMM state
  bool vaes = false;       // VAES on 512-bit registers (needs avx512)
};

// The features of this machine, read once. MEMOCRYPT_CPU=portable in the environment
// turns all of them off, so the portable paths can be tested on any machine.
const CpuFeatures& Cpu() noexcept;

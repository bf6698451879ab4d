// Which instruction set extensions the hardware paths may use, detected once.
#pragma once

#include <string>
#include <string_view>

// The hardware paths exist for x86 only; elsewhere the portable code is all there is.
#if defined(__x86_64__) || defined(__i386__)
#define MEMOCRYPT_X86 1
#else
#define MEMOCRYPT_X86 0
#endif

// The page's core, where the compiler targets wasm SIMD (every engine the page runs in has it).
#if defined(__wasm_simd128__)
#define MEMOCRYPT_WASM_SIMD 1
#else
#define MEMOCRYPT_WASM_SIMD 0
#endif

struct CpuFeatures {
  bool ssse3 = false;
  bool sse41 = false;
  bool aesni = false;      // AES-NI (with SSE4.1)
  bool shani = false;      // SHA-1 and SHA-256 extensions
  bool avx2 = false;       // with OS support for the YMM state
  bool avx512 = false;     // AVX-512 F, BW and VBMI, with OS support for the ZMM state
  bool vaes = false;       // VAES on 512-bit registers (needs avx512)

  bool operator==(const CpuFeatures&) const = default;
};

// The features of this machine, read once, less those that MEMOCRYPT_CPU masks, so
// that every path can be tested on one machine: "portable" turns all of them off, and
// a list such as "-vaes,-avx2" turns off the features named.
const CpuFeatures& Cpu() noexcept;

// Why MEMOCRYPT_CPU was not understood, or empty. Such a setting leaves every feature
// off, and the programs refuse to start on it.
const std::string& CpuSettingError() noexcept;

// Applies a MEMOCRYPT_CPU setting to features. A feature that needs a masked one (VAES
// needs AVX-512 and AES-NI, AVX-512 needs AVX2, ...) goes with it. For a setting it
// does not understand it turns everything off and returns the reason; else "".
std::string MaskCpuFeatures(CpuFeatures& features, std::string_view setting);

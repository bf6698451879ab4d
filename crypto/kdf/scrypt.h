// The scrypt password-based key derivation of RFC 7914: PBKDF2-HMAC-SHA-256 around p
// runs of ROMix, each of which fills and then reads at random 128·r·N bytes of memory.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

// progress(done, total) is called now and then from the calling thread, with done
// running from 0 to total; returning false cancels the derivation.
using ScryptProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// N = 2^log2N. Throws Exception on parameters out of range (log2N from 1 to below 16·r,
// r·p below 2^30, out from 1 byte to (2^32 - 1)·32) or memory that cannot be had; when
// progress cancels, wipes its memory and throws EAbort. out is written only at the end.
// The memory, 128·r·(N + p + 2) bytes, is allocated once and wiped before it is freed.
void Scrypt(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt, unsigned log2N,
            unsigned r, unsigned p, std::span<std::uint8_t> out, const ScryptProgress& progress = {});

// The code that runs Salsa20/8: "portable", the only path (see scrypt.cpp).
const char* ScryptProvider() noexcept;

// RFC 7914 section 12's first vector (empty password and salt, N = 16, r = 1, p = 1).
bool ScryptSelfTest();

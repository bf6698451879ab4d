// Secure wiping of key material, digests and other secrets.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills size bytes at p with the byte fill. Unlike a plain memset, the compiler may
// not drop this store as dead even when the memory is freed or goes out of scope
// right after it, which is exactly when secrets are wiped.
void SecureWipe(void* p, std::size_t size, std::uint8_t fill = 0) noexcept;

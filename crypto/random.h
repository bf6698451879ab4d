// Random bytes from the operating system, for keys, salts and nonces.
#pragma once

#include <cstdint>
#include <span>

// Fills out from the kernel's generator (getrandom(2); getentropy under Emscripten,
// which draws on the browser's crypto.getRandomValues). Throws Exception when the
// system gives none; there is no seeded generator to fall back on.
void RandomBytes(std::span<std::uint8_t> out);

#include "crypto/random.h"

#include <cerrno>

#include "crypto/exception.h"
#include "crypto/mcconst.h"

#if defined(__EMSCRIPTEN__)
#include <unistd.h>
#else
#include <sys/random.h>
#endif

void RandomBytes(std::span<std::uint8_t> out) {
  while (!out.empty()) {
#if defined(__EMSCRIPTEN__)
    // getentropy gives at most 256 bytes a call.
    const std::size_t want = out.size() < 256 ? out.size() : 256;
    if (getentropy(out.data(), want) != 0) throw Exception(kNoRandomBytes);
    const std::size_t got = want;
#else
    // Blocks until the kernel's pool is initialised, never after; a signal may cut a
    // call short.
    const ssize_t got = getrandom(out.data(), out.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw Exception(kNoRandomBytes);
#endif
    out = out.subspan(static_cast<std::size_t>(got));
  }
}

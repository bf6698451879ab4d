// Whether this build runs under AddressSanitizer, whose runtime changes what some tests
// can see (its own fault handlers, its quarantine of freed memory, its need of /proc).
// GCC says so in one macro, Clang in another.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

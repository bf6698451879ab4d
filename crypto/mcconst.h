// The framework's message texts. Callers and tests compare against these exact words.
#pragma once

inline constexpr char kInvalidKeySize[] = "Invalid key size";
inline constexpr char kHashDigestMemory[] = "Unable to allocate sufficient memory for hash digest";
inline constexpr char kCipherNotInitialized[] = "Cipher not initialized";
inline constexpr char kHashNotInitialized[] = "Hash not initialized";

// The framework's message texts. Callers and tests compare against these exact words.
#pragma once

// Holds message texts as inline constexpr arrays, so sources that include them share one
// definition and throw sites can pass them straight to an exception.
inline constexpr char kInvalidKeySize[] = "Invalid key size";
// InitStr throws this for whatever fails inside it, even an invalid key size.
inline constexpr char kHashDigestMemory[] = "Unable to allocate sufficient memory for hash digest";
inline constexpr char kCipherNotInitialized[] = "Cipher not initialized";
inline constexpr char kHashNotInitialized[] = "Hash not initialized";
inline constexpr char kHkdfOutputTooLong[] = "HKDF output longer than 255 hash lengths";
inline constexpr char kPbkdf2Parameters[] = "PBKDF2 parameters out of range";
inline constexpr char kScryptParameters[] = "scrypt parameters out of range";
inline constexpr char kScryptMemory[] = "Unable to allocate the memory scrypt needs";
inline constexpr char kNoRandomBytes[] = "The operating system gave no random bytes";

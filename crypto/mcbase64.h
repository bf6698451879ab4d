// Base64 (RFC 4648 alphabet, "=" padding, no line breaks) with lenient decoding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The 64 characters, in the order of their values.
inline constexpr char kBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// What each byte is to Base64. Every reader of Base64 text (the codec, the strict
// reader, the window's count of damage, the page) classifies through this one table.
enum class Base64Class : std::uint8_t {
  Other,     // never in Base64 text
  Alphabet,  // one of kBase64Alphabet
  Pad,       // "="
  Space,     // ASCII whitespace (space, tab, LF, VT, FF, CR): what a strict reader skips
};

inline constexpr std::array<Base64Class, 256> kBase64Classes = [] {
  std::array<Base64Class, 256> t{};
  for (int i = 0; i < 64; ++i) t[static_cast<std::uint8_t>(kBase64Alphabet[i])] = Base64Class::Alphabet;
  t[static_cast<std::uint8_t>('=')] = Base64Class::Pad;
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[c] = Base64Class::Space;
  return t;
}();

// The value of each alphabet character (0 for any other), for the readers that check
// the bits past a text's last byte are zero, as the one canonical encoding has them.
inline constexpr std::array<std::uint8_t, 256> kBase64Values = [] {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 64; ++i) t[static_cast<std::uint8_t>(kBase64Alphabet[i])] = static_cast<std::uint8_t>(i);
  return t;
}();

// Encodes size bytes into 4 * ((size + 2) / 3) characters at output and returns that count.
std::int32_t Base64Encode(const void* input, void* output, std::int32_t size);
// Decodes size characters in groups of four; the last size % 4 characters are not read.
// Writes at most 3 * (size / 4) bytes and returns how many it wrote. Never fails.
std::int32_t Base64Decode(const void* input, void* output, std::int32_t size);

// The code that runs on this machine: "AVX2" or "portable".
const char* Base64Provider() noexcept;

std::string Base64EncodeStr(const std::string& bytes);
std::string Base64DecodeStr(const std::string& text);

// The buffer forms for any size; the int32 forms above call these.
std::size_t Base64EncodeBuffer(const std::uint8_t* input, std::uint8_t* output, std::size_t size) noexcept;
std::size_t Base64DecodeBuffer(const std::uint8_t* input, std::uint8_t* output, std::size_t size) noexcept;

// The length of the leading run of alphabet characters (A-Z, a-z, 0-9, "+", "/") at
// input: where a strict reader must look closer (a pad, whitespace, anything else).
std::size_t Base64AlphabetRun(const std::uint8_t* input, std::size_t size) noexcept;

// The grammar of an age header, read and written byte for byte; nothing here decrypts.
//   age-encryption.org/v1                      the version line
//   -> type argument...                        a stanza's arguments (one or more)
//   body in unpadded Base64, 64 columns        its body, ending in a line shorter than 64
//   --- MAC                                    the MAC line, 43 Base64 characters
// Every line ends in LF alone. The Base64 is canonical (RFC 4648 3.5): no "=", and the
// bits past the last byte are zero, so that a header has exactly one encoding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kAgeVersionLine[] = "age-encryption.org/v1";
inline constexpr std::size_t kAgeMacSize = 32;

struct AgeStanza {
  std::vector<std::string> arguments;  // the first names the type
  std::string body;                    // the decoded bytes
};

// Unpadded Base64, and its canonical reading: false for any other text.
std::string EncodeAgeBase64(std::span<const std::uint8_t> bytes);
bool DecodeAgeBase64(std::string_view text, std::string& out);

// The header up to and including "---", the part the MAC covers.
std::string AgeHeaderWithoutMac(std::span<const AgeStanza> stanzas);
// What follows "---": a space, the MAC, LF.
std::string AgeMacLineEnd(std::span<const std::uint8_t, kAgeMacSize> mac);

// Reads a header from the first bytes of a binary age text, and leaves the payload that
// follows. Throws MessageError(AgeHeaderDamaged) at the first fault, and for a header
// too long to be one.
class AgeHeaderReader {
 public:
  // Takes header bytes from data and returns how many; fewer than size once the header
  // is done, when the rest is payload.
  std::size_t Update(const char* data, std::size_t size);
  bool Done() const { return state_ == State::Done; }

  const std::vector<AgeStanza>& Stanzas() const { return stanzas_; }
  // The bytes the MAC covers, and the MAC; valid once Done().
  std::string_view MacInput() const { return std::string_view(raw_).substr(0, macInputSize_); }
  const std::array<std::uint8_t, kAgeMacSize>& Mac() const { return mac_; }

 private:
  enum class State { Version, Stanza, Body, Done };

  void TakeLine(std::string_view line);

  State state_ = State::Version;
  std::string raw_;             // the header's bytes so far
  std::size_t lineStart_ = 0;   // where in raw_ the current line starts
  std::size_t macInputSize_ = 0;
  std::string body_;            // the Base64 of the stanza being read
  std::vector<AgeStanza> stanzas_;
  std::array<std::uint8_t, kAgeMacSize> mac_{};
};

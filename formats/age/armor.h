// Strict PEM armor: bytes as padded Base64 in lines of 64 columns between a BEGIN and
// an END line that name a label. The reader takes one encoding of a given content only
// (bar the line ends and the whitespace around the block), so that an armored text
// cannot be changed without changing what it holds. Both stream with bounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ArmorWriter {
 public:
  // label as it stands in "-----BEGIN label-----".
  explicit ArmorWriter(std::string_view label);

  // Appends the armor of the bytes so far: the BEGIN line first, then every whole line.
  void Update(const char* data, std::size_t size, std::string& out);
  // Appends the last line, padded, and the END line. Lines end in LF.
  void Final(std::string& out);

 private:
  void Begin(std::string& out);
  // Appends the Base64 text of whole lines of 48 bytes, each with its LF.
  void EncodeLines(const char* in, std::size_t lines, std::string& out);

  std::string label_;
  std::string pending_;  // bytes short of a whole line (48 bytes)
  std::string chars_;    // the Base64 text of many lines, before it is cut into lines
  bool begun_ = false;
};

// Reads the armor, and throws MessageError(AgeArmorDamaged) with the number of the line
// (from 1, the input's first line) at the first fault:
// - before the BEGIN line and after the END line only ASCII whitespace;
// - BEGIN and END lines exactly as written, label in its case, nothing else on them;
// - lines end in LF or CR LF;
// - every body line but the last 64 characters of the alphabet; the last 1 to 64,
//   a whole number of groups of four, "=" only at its end, and its unused bits zero;
// - nothing between the last body line and the END line (no empty line, no checksum).
// Lines that are not body lines (RFC 1421 headers) are refused as body lines.
class ArmorReader {
 public:
  explicit ArmorReader(std::string_view label);

  // Appends the bytes of every body line complete so far.
  void Update(const char* data, std::size_t size, std::string& out);
  // Checks that the END line was read; throws at the line where the text stops otherwise.
  void Final(std::string& out);

  // The number of the line being read.
  std::uint64_t Line() const { return line_; }

 private:
  enum class State { Before, Begin, Body, End, After };

  // Handles one whole line, its LF (and CR) taken off.
  void TakeLine(std::string_view line, std::string& out);
  // Checks the last body line and appends its bytes.
  void TakeLastLine(std::string_view line, std::string& out);
  // Decodes the gathered whole lines.
  void Flush(std::string& out);
  [[noreturn]] void Fail() const;

  std::string begin_, end_;  // the two marker lines
  State state_ = State::Before;
  std::uint64_t line_ = 1;
  std::string partial_;  // a line short of its LF (bounded)
  std::string chars_;    // Base64 characters of whole body lines, not yet decoded
};

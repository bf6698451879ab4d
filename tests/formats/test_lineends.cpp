// The line-end conversions of --crlf, on texts cut into pieces anywhere: a CR LF cut
// between two pieces is one line end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/lineends.h"

namespace {

// The text cut before each of cuts, with an empty piece between any two.
std::vector<std::string> Cut(const std::string& text, const std::vector<std::size_t>& cuts) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    pieces.push_back(text.substr(at, cut - at));
    pieces.emplace_back();
    at = cut;
  }
  pieces.push_back(text.substr(at));
  return pieces;
}

// Each piece converted in place in the second half of a buffer twice its size, as the
// tool fills its buffers.
std::string ToCrlf(const std::vector<std::string>& pieces) {
  LfToCrlf convert;
  std::string out;
  for (const std::string& piece : pieces) {
    std::string buffer(2 * piece.size(), '?');
    buffer.replace(piece.size(), piece.size(), piece);
    out.append(buffer, 0, convert.Convert(buffer.data() + piece.size(), piece.size(), buffer.data()));
  }
  return out;
}

std::string ToLf(const std::vector<std::string>& pieces) {
  CrlfToLf convert;
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string piece = pieces[i];
    const CrlfToLf::Result r = convert.Convert(piece.data(), piece.size(), i + 1 == pieces.size());
    if (r.cr) out += '\r';
    out.append(piece, 0, r.size);
  }
  return out;
}

// Every way to cut the text in two, and byte by byte.
template <class Convert>
void ExpectAtEverySplit(Convert convert, const std::string& text, const std::string& expected) {
  EXPECT_EQ(convert(Cut(text, {})), expected) << text;
  std::vector<std::size_t> bytes;
  for (std::size_t at = 0; at <= text.size(); ++at) {
    EXPECT_EQ(convert(Cut(text, {at})), expected) << text << " cut at " << at;
    if (at > 0 && at < text.size()) bytes.push_back(at);
  }
  EXPECT_EQ(convert(Cut(text, bytes)), expected) << text << " byte by byte";
}

TEST(LineEnds, LfBecomesCrlfAndCrlfStays) {
  const std::pair<std::string, std::string> kCases[] = {
      {"", ""},
      {"one line", "one line"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"a\r\nb", "a\r\nb"},             // already the window's
      {"a\r\n\nb\n\r\n", "a\r\n\r\nb\r\n\r\n"},  // mixed
      {"\r", "\r"},                     // a lone CR is no line end
      {"\r\r\n", "\r\r\n"},
      {"x\n\r", "x\r\n\r"},
  };
  for (const auto& [text, expected] : kCases) ExpectAtEverySplit(ToCrlf, text, expected);
}

TEST(LineEnds, CrlfBecomesLfAndALoneCrStays) {
  const std::pair<std::string, std::string> kCases[] = {
      {"", ""},
      {"a\r\nb\r\n", "a\nb\n"},
      {"\r\n\r\n", "\n\n"},
      {"a\nb", "a\nb"},
      {"\r", "\r"},        // held back to the end, then given
      {"a\r", "a\r"},
      {"\r\r\n", "\r\n"},
      {"\r\rx\r", "\r\rx\r"},
      {"\n\r", "\n\r"},
  };
  for (const auto& [text, expected] : kCases) ExpectAtEverySplit(ToLf, text, expected);
}

}  // namespace

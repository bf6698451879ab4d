#include "formats/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "crypto/utf8.h"
#include "crypto/wipe.h"

namespace {

// No character of any code page iconv knows takes more bytes than this, so this many
// more bytes always finish (or disprove) a character carried over from a piece.
constexpr std::size_t kLongestCharacter = 16;

iconv_t Handle(void* cd) { return static_cast<iconv_t>(cd); }

// A code page's name as the name rules compare it: without '-' and '_', upper-case.
std::string PlainName(const std::string& name) {
  std::string plain;
  for (char c : name)
    if (c != '-' && c != '_') plain += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return plain;
}

// A name as a message shows it: quoted, a control character as \xNN, so that a name
// holding a line break or an escape sequence cannot break the message.
std::string Quoted(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(b));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

// The character at p as a message names it: itself when it shows as itself, else its
// code point; with no UTF-8 there, the message that names a byte instead, and the byte.
std::pair<Msg, std::string> CharacterAt(const unsigned char* p, std::size_t left) {
  if (*p > 0x20 && *p < 0x7F) return {Msg::CodePageNameCharacter, std::string("'") + static_cast<char>(*p) + "'"};
  if (const Utf8Char c = DecodeUtf8(p, left); c.size > 0 && c.codePoint != 0)
    return {Msg::CodePageNameCharacter, CodePointName(c.codePoint)};
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(*p));
  return {Msg::CodePageNameByte, byte};
}

// The characters iconv takes in a name as they are.
bool NameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == ':';
}

// Why a name is refused, as a message and its parameters; nothing when it passes.
struct NameProblem {
  Msg message;
  std::vector<MessageArg> args;
};

std::optional<NameProblem> FindNameProblem(std::string_view name) {
  if (name.empty()) return NameProblem{Msg::CodePageNameEmpty, {}};
  std::vector<MessageArg> args{{"name", Quoted(name)}};
  if (name.find('/') != std::string_view::npos) return NameProblem{Msg::CodePageNameSlash, args};
  if (name.find(',') != std::string_view::npos) return NameProblem{Msg::CodePageNameComma, args};
  const auto bad = std::find_if_not(name.begin(), name.end(), NameCharacter);
  if (bad == name.end()) return std::nullopt;
  const auto at = static_cast<std::size_t>(bad - name.begin());
  auto [message, character] = CharacterAt(reinterpret_cast<const unsigned char*>(name.data()) + at, name.size() - at);
  args.emplace_back("character", character);
  return NameProblem{message, args};
}

}  // namespace

std::string CodePageNameProblem(std::string_view name, Language language) {
  const std::optional<NameProblem> problem = FindNameProblem(name);
  return problem ? Text(language, problem->message, problem->args) : std::string();
}

void CheckCodePageName(std::string_view name) {
  if (auto problem = FindNameProblem(name))
    throw RefusedCodePageName(problem->message, std::move(problem->args));
}

bool IsUtf8Name(const std::string& name) { return PlainName(name) == "UTF8"; }

bool IsCp949Name(const std::string& name) {
  const std::string plain = PlainName(name);
  return plain == "CP949" || plain == "UHC";
}

std::string CodePointName(char32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  return name;
}

std::string_view ConvertPiece(CodePageConverter* converter, const char* data, std::size_t size, bool last,
                              std::string& out) {
  if (!converter) return {data, size};
  SecureWipe(out.data(), out.size());  // a shorter piece would leave the end of this one
  out.clear();
  converter->Convert(data, size, out);
  if (last) converter->Finish(out);
  return out;
}

std::string ConvertWhole(CodePageConverter& converter, std::string_view text) {
  std::string out;
  // Room for the longest conversion and a stateful target's closing bytes up front:
  // a buffer that grew would leave a freed copy of the text.
  out.reserve(4 * text.size() + 128);
  converter.StartLine(1);
  try {
    converter.Convert(text.data(), text.size(), out);
    converter.Finish(out);
  } catch (const CodePageError&) {
    Wipe(out);
    throw;
  }
  return out;
}

std::string SecretToCodePage(CodePageConverter& converter, std::string_view secret) {
  try {
    return ConvertWhole(converter, secret);
  } catch (const CodePageError& e) {
    converter.StartLine(1);  // nothing of the secret stays in the converter
    const bool unrepresentable = e.kind == CodePageError::Kind::Unrepresentable;
    throw CodePageError(e.kind, 0, 0, unrepresentable ? Msg::SecretUnrepresentable : Msg::SecretInvalid,
                        {{"codepage", unrepresentable ? converter.To() : converter.From()}});
  }
}

CodePageConverter::CodePageConverter(const std::string& from, const std::string& to)
    : from_(from), to_(to), fromUtf8_(IsUtf8Name(from)) {
  CheckCodePageName(from);
  CheckCodePageName(to);
  const iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Which of the two names is unknown: the one that cannot even convert to itself.
    const iconv_t probe = iconv_open(from.c_str(), from.c_str());
    const bool fromKnown = probe != reinterpret_cast<iconv_t>(-1);
    if (fromKnown) iconv_close(probe);
    throw UnknownCodePage(Msg::UnknownEncoding, {{"name", fromKnown ? to : from}});
  }
  cd_ = cd;
}

CodePageConverter::~CodePageConverter() {
  iconv_close(Handle(cd_));
  Wipe(pending_);  // it may hold part of a password, in its spare capacity too
}

void CodePageConverter::Convert(const char* data, std::size_t size, std::string& out) {
  if (!pending_.empty()) {
    // Finish the carried character with the first bytes of this piece, then go on
    // in the piece itself from just after the bytes that took part.
    const std::size_t carried = pending_.size();
    const std::size_t add = std::min(size, kLongestCharacter);
    pending_.append(data, add);
    const std::size_t used = Run(pending_.data(), pending_.size(), out);
    if (used <= carried) {
      // Still incomplete: the piece was too short to tell (more bytes always tell).
      if (add < size) Fail(pending_.data(), pending_.size());
      pending_.erase(0, used);
      return;
    }
    data += used - carried;
    size -= used - carried;
    pending_.clear();
  }
  const std::size_t used = Run(data, size, out);
  pending_.assign(data + used, size - used);
}

void CodePageConverter::Finish(std::string& out) {
  if (!pending_.empty()) Fail(pending_.data(), pending_.size());
  // A stateful target (ISO-2022-KR and the like) writes its return to the initial state.
  char buffer[64];
  char* o = buffer;
  std::size_t room = sizeof buffer;
  iconv(Handle(cd_), nullptr, nullptr, &o, &room);
  out.append(buffer, static_cast<std::size_t>(o - buffer));
}

void CodePageConverter::StartLine(std::uint64_t line) {
  iconv(Handle(cd_), nullptr, nullptr, nullptr, nullptr);
  Wipe(pending_);
  line_ = line;
}

// Converts up to the first incomplete character and returns how many bytes it used.
std::size_t CodePageConverter::Run(const char* data, std::size_t size, std::string& out) {
  char* in = const_cast<char*>(data);  // iconv's signature; it does not write the input
  std::size_t left = size;
  while (left > 0) {
    const std::size_t at = out.size();
    out.resize(at + std::max<std::size_t>(left * 4, 64));
    char* o = out.data() + at;
    std::size_t room = out.size() - at;
    const char* start = in;
    const std::size_t r = iconv(Handle(cd_), &in, &left, &o, &room);
    const int error = errno;
    out.resize(static_cast<std::size_t>(o - out.data()));
    line_ += static_cast<std::uint64_t>(std::count(start, static_cast<const char*>(in), '\n'));
    if (r != static_cast<std::size_t>(-1)) break;
    if (error == E2BIG) continue;
    if (error == EINVAL) break;  // an incomplete character at the end: carried over
    Fail(in, left);
  }
  return size - left;
}

void CodePageConverter::Fail(const char* at, std::size_t left) const {
  const std::string line = std::to_string(line_);
  if (fromUtf8_) {
    const Utf8Char c = DecodeUtf8(reinterpret_cast<const unsigned char*>(at), left);
    if (c.size > 0 && c.codePoint != 0)
      throw CodePageError(CodePageError::Kind::Unrepresentable, line_, c.codePoint, Msg::ConversionUnrepresentable,
                          {{"line", line}, {"character", CodePointName(c.codePoint)}, {"codepage", to_}});
  }
  throw CodePageError(CodePageError::Kind::Invalid, line_, 0, Msg::ConversionInvalid,
                      {{"line", line}, {"codepage", from_}}, left > 0 ? static_cast<std::uint8_t>(*at) : 0);
}

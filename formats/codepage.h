// Text conversion between code pages through the C library's iconv, for texts that
// arrive in pieces: a multibyte character cut at the end of one piece is carried over
// to the next. The formats themselves work on bytes; this sits in front of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "messages/language.h"
#include "messages/messageerror.h"

// The conversion cannot go on. Line counts LF bytes of the input from the line given
// to StartLine (1 at first), so that a caller can point at the place; CodePoint is
// set when the input was UTF-8 and held a character the target cannot represent.
class CodePageError : public MessageError {
 public:
  enum class Kind { Unrepresentable, Invalid };
  CodePageError(Kind errorKind, std::uint64_t errorLine, char32_t character, Msg message,
                std::vector<MessageArg> args, std::uint8_t invalidByte = 0)
      : MessageError(message, std::move(args)), kind(errorKind), line(errorLine), codePoint(character),
        byte(invalidByte) {}

  Kind kind;
  std::uint64_t line;
  char32_t codePoint;  // 0 unless kind is Unrepresentable
  std::uint8_t byte;   // Invalid: the byte where the input stops being text in its code page
};

// iconv does not know the name.
class UnknownCodePage : public MessageError {
 public:
  using MessageError::MessageError;
};

// The name is not a code page's name alone: iconv would read more into it.
class RefusedCodePageName : public MessageError {
 public:
  using MessageError::MessageError;
};

// Why iconv would read name as more than a code page's name, as a message that names
// it ("the code-page name \"ASCII//TRANSLIT\" cannot hold '/': ..."), or empty when it
// is a name alone. glibc reads what follows a '/' as suffixes such as //TRANSLIT and
// //IGNORE, which change or drop characters without a word; it reads ',' between such
// options, skips every character but letters, digits and "-_.:,/" (so "A/ /B" is
// "A//B"), and takes an empty name as the locale's code page. Only names of letters,
// digits and "-_.:" pass.
std::string CodePageNameProblem(std::string_view name, Language language = Language::English);
// Throws RefusedCodePageName with that message unless name is a code page's name alone.
void CheckCodePageName(std::string_view name);

class CodePageConverter {
 public:
  // Names as iconv knows them ("UTF-8", "CP949", "EUC-KR", "CP1252", ...). Throws
  // RefusedCodePageName for a name CheckCodePageName refuses, UnknownCodePage for one
  // iconv does not know.
  CodePageConverter(const std::string& from, const std::string& to);
  ~CodePageConverter();
  CodePageConverter(const CodePageConverter&) = delete;
  CodePageConverter& operator=(const CodePageConverter&) = delete;

  // Appends the conversion of every complete character of the input so far.
  void Convert(const char* data, std::size_t size, std::string& out);
  // Ends a text: a character left incomplete is invalid input. Appends whatever a
  // stateful target needs to return to its initial state, and starts afresh.
  void Finish(std::string& out);
  // Starts a new text whose first line has the given number (for the error messages).
  void StartLine(std::uint64_t line);

  const std::string& From() const { return from_; }
  const std::string& To() const { return to_; }

 private:
  std::size_t Run(const char* data, std::size_t size, std::string& out);
  [[noreturn]] void Fail(const char* at, std::size_t left) const;

  std::string from_, to_;
  void* cd_;             // iconv_t, kept out of the header
  bool fromUtf8_;
  std::string pending_;  // the start of a character cut at the end of a piece
  std::uint64_t line_ = 1;
};

// A piece of a text as the next step takes it: converted into out (emptied first) when
// there is a converter, and finished when it is the text's last piece; otherwise the
// piece as it stands.
std::string_view ConvertPiece(CodePageConverter* converter, const char* data, std::size_t size, bool last,
                              std::string& out);

// A whole text, from its first line, in the converter's target code page. Nothing of
// it is left behind in freed memory; a failure throws the converter's CodePageError.
std::string ConvertWhole(CodePageConverter& converter, std::string_view text);

// A secret (a password) whole in the converter's target code page, for a key that is
// made from its bytes there. Nothing of it is left behind in freed memory, and a
// failure throws a CodePageError that names neither a character nor a line of it.
std::string SecretToCodePage(CodePageConverter& converter, std::string_view secret);

// "U+1F600": how messages name a character.
std::string CodePointName(char32_t codePoint);

// Whether an iconv name means UTF-8 ("UTF-8", "utf8", "UTF_8", ...).
bool IsUtf8Name(const std::string& name);
// Whether an iconv name means CP949 ("CP949", "cp949", "UHC").
bool IsCp949Name(const std::string& name);

// The streaming loops between the input and the output, one per shape of format
// (formats/format.h), over the format's own streams. None holds the whole input, nor a
// whole line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/format.h"
#include "messages/language.h"

class CodePageConverter;
class CodePageError;
class Failure;
class Input;
class Output;
class Progress;
struct OtherReading;
struct TextCheckResult;
enum class LaterFault : std::uint8_t;

struct Streams {
  Input& input;
  Output& output;
  Progress& progress;
  // The format asked for; decrypting, an input that bears the mark of another of
  // listed, of the same shape, is read in that one.
  const Format& format;
  FormatList listed;
  // Encrypting: the terminal's UTF-8 to the plain text's code page; decrypting: back
  // (the text check makes the UTF-8, from the converter's code page). Null when bytes
  // pass unchanged.
  CodePageConverter* plainText;
  // The language of the messages.
  Language language = Language::English;
  // Decrypting: Base64 read as the window reads it, not strictly.
  bool lenient = false;
  // Decrypting: the bytes are written without the check that they are text (converted
  // from the code page all the same).
  bool binary = false;
  // The window's line ends: encrypting a whole text, LF becomes CR LF first;
  // decrypting, CR LF becomes LF after.
  bool crlf = false;
  // Encrypting: what the format is told besides the password (its work factor).
  EncryptSettings settings = {};
};

// The command: the loop of the format's shape.
void EncryptStream(Streams& streams, const std::string& password);
void DecryptStream(Streams& streams, const std::string& password);

// The loops of each shape.
void EncryptTextStream(Streams& streams, const std::string& password);
void DecryptTextStream(Streams& streams, const std::string& password);
void EncryptLinesStream(Streams& streams, const std::string& password);
void DecryptLinesStream(Streams& streams, const std::string& password);

// The message for a conversion that failed on the plain text being encrypted; it
// names the line, and for input that is not UTF-8 but reads in the code page it was to
// be converted to, says to leave out --encoding. piece is the input read so far, or
// its piece under way (from the start of the input when first). (Decrypted text is
// converted by its check, whose fault is NotTextFailure.)
Failure PlainTextFailure(const CodePageError& error, const Streams& streams, std::string_view piece, bool first);
// Before a plain text that is not UTF-8 text is encrypted as it is: what it is, and
// the option that decrypts it again. piece is where the check found the fault, after
// ASCII alone when asciiBefore, and last when it reaches the end.
void WarnOfPlainText(const TextCheckResult& check, const Streams& streams, std::string_view piece, bool asciiBefore,
                     bool last);
// The message for decrypted bytes that are not text in codePage: what the check found,
// and the advice after it (NotTextAdvice, formats/report.h).
Failure NotTextFailure(const TextCheckResult& result, const std::string& codePage, const Streams& streams,
                       const OtherReading& other, bool whole, LaterFault later);
// --binary under another code page: the decrypted bytes converted to UTF-8 into utf8
// (emptied first), unchecked but for what the conversion needs.
void ConvertDecrypted(const Streams& streams, const std::string& plain, bool last, std::string& utf8);
// After a decrypt that passed its check: a warning when the other reading is also text
// and holds characters beyond ASCII (a UTF-8 text read as CP949 passes as CP949).
void WarnOfOtherReading(const TextCheckResult& own, const Streams& streams, const OtherReading& other, bool whole);
// The code page the decrypted bytes are in.
std::string DecryptedCodePage(const Streams& streams);

// The four streaming loops between the input and the output, built on the command
// module's streaming forms. None holds the whole input, nor a whole line.
#pragma once

#include <string>

class CodePageConverter;
class CodePageError;
class Failure;
class Input;
class Output;
class Progress;
class TextCheck;

struct Streams {
  Input& input;
  Output& output;
  Progress& progress;
  // Encrypting: the terminal's UTF-8 to the plain text's code page; decrypting: back
  // (the text check makes the UTF-8, from the converter's code page). Null when bytes
  // pass unchanged.
  CodePageConverter* plainText;
  // Decrypting: Base64 read as the window reads it, not strictly.
  bool lenient = false;
  // Decrypting: the bytes are written without the check that they are text.
  bool binary = false;
  // The window's line ends: encrypting a whole text, LF becomes CR LF first;
  // decrypting, CR LF becomes LF after.
  bool crlf = false;
};

void EncryptWholeTextStream(Streams& streams, const std::string& password);
void DecryptWholeTextStream(Streams& streams, const std::string& password);
void EncryptLinesStream(Streams& streams, const std::string& password);
void DecryptLinesStream(Streams& streams, const std::string& password);

// The message for a conversion that failed on the plain text being encrypted; it
// names the line. (Decrypted text is converted by its check, whose fault is
// NotTextFailure.)
Failure PlainTextFailure(const CodePageError& error, const Streams& streams);
// The message for decrypted bytes that are not text, with the hint when they are
// text in CP949.
Failure NotTextFailure(const TextCheck& check, const Streams& streams);
// The code page the decrypted bytes are in.
std::string DecryptedCodePage(const Streams& streams);

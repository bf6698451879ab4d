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

struct Streams {
  Input& input;
  Output& output;
  Progress& progress;
  // Encrypting: the terminal's UTF-8 to the plain text's code page; decrypting: back.
  // Null when bytes pass unchanged.
  CodePageConverter* plainText;
};

void EncryptWholeTextStream(Streams& streams, const std::string& password);
void DecryptWholeTextStream(Streams& streams, const std::string& password);
void EncryptLinesStream(Streams& streams, const std::string& password);
void DecryptLinesStream(Streams& streams, const std::string& password);

// The message for a conversion that failed on the plain text; it names the line and,
// when decrypting, that the password may be wrong.
Failure PlainTextFailure(const CodePageError& error, const Streams& streams, bool encrypting, bool lines);

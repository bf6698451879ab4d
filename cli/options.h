// What the command line asks for, once parsed.
#pragma once

#include <string>

#include "messages/language.h"

struct Format;

enum class Direction { Encrypt, Decrypt };

struct Options {
  // The language of every message, chosen once in main.
  Language language = Language::English;
  Direction direction = Direction::Encrypt;
  // The cipher text format, one of ToolFormats() (cli/toolformats.h); ParseArguments
  // sets it.
  const Format* format = nullptr;
  std::string in = "-";   // "-": standard input
  std::string out = "-";  // "-": standard output
  // At most one password source is set; none means asking on the terminal.
  std::string passwordFile;
  std::string passwordEnv;
  int passwordFd = -1;
  std::string encoding;  // empty: bytes pass unchanged
  bool quiet = false;
  // Decrypting: read damaged Base64 as the window does instead of refusing it.
  bool lenient = false;
  // Decrypting: write the bytes without checking that they are text.
  bool binary = false;
  // The window's CR LF line ends: LF becomes CR LF before encrypting a whole text,
  // CR LF becomes LF after decrypting.
  bool crlf = false;
  // Decrypting: an input without cipher text empties an existing -o file.
  bool force = false;
};

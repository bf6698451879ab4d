/*
 * Writes the tool's messages to standard error and words a path for use in them.
 */
#include "cli/diagnostics.h"

#include <iostream>

#include "cli/quotedname.h"

void PrintLine(const std::string& message) { std::cerr << "memocrypt-cli: " + message + "\n"; }

void Warn(Language language, const std::string& warning) {
  PrintLine(Text(language, Msg::ToolWarning, {{"warning", warning}}));
}

std::string InputName(const std::string& path, Language language) {
  // Just the exact path "-" means the stream; "./-" is quoted as a file like any other path.
  return path == "-" ? Text(language, Msg::StandardInputName) : Text(language, Msg::FileName, {{"file", QuotedName(path, language)}});
}

std::string OutputName(const std::string& path, Language language) {
  return path == "-" ? Text(language, Msg::StandardOutputName) : Text(language, Msg::FileName, {{"file", QuotedName(path, language)}});
}

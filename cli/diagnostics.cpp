#include "cli/diagnostics.h"

#include <iostream>

void PrintLine(const std::string& message) { std::cerr << "memocrypt-cli: " + message + "\n"; }

void Warn(Language language, const std::string& warning) {
  PrintLine(Text(language, Msg::ToolWarning, {{"warning", warning}}));
}

std::string InputName(const std::string& path, Language language) {
  return path == "-" ? Text(language, Msg::StandardInputName) : Text(language, Msg::FileName, {{"file", path}});
}

std::string OutputName(const std::string& path, Language language) {
  return path == "-" ? Text(language, Msg::StandardOutputName) : Text(language, Msg::FileName, {{"file", path}});
}

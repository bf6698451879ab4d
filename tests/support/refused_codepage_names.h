// Code-page names that glibc's iconv reads as more than a name, run through the shared
// check and through each front end's entry (the tool's --encoding, the window's
// "Other…", MEMOCRYPT_ENCODING and the remembered choice). Each was seen on glibc 2.36
// to change text without an error, or is a form of it: '/' starts suffixes, blanks
// and other signs are skipped ("/ /" reads as "//"), ',' splits options.
#pragma once

#include <string>
#include <vector>

struct CodePageNameCase {
  std::string name;
  std::string cannotHold;  // how the message names the first character refused
};

inline const std::vector<CodePageNameCase>& RefusedCodePageNames() {
  static const std::vector<CodePageNameCase> names = {
      {"ASCII//TRANSLIT", "'/'"},          // "Café €" -> "Cafe EUR"
      {"ASCII/ /TRANSLIT", "'/'"},         // the blank is skipped: the same suffix
      {"ASCII/\t/TRANSLIT", "'/'"},        // so is a control character
      {"ASCII/(/TRANSLIT", "'/'"},         // and any sign but "-_.:,/"
      {"CP949//IGNORE", "'/'"},            // drops characters, then a misleading error
      {"ascii//translit", "'/'"},          // suffixes are read in any case
      {"//TRANSLIT", "'/'"},               // the locale's code page, with the suffix
      {"ASCII/Y", "'/'"},                  // no suffix, but no name of a code page either
      {"ASCII,IGNORE", "','"},             // ',' splits the options of a suffix
      {"AS CII", "U+0020"},                // iconv reads "ASCII"
      {"ASCII\x01", "U+0001"},             // iconv reads "ASCII"
      {"NF_Z_62-010_(1973)", "'('"},       // iconv reads "NF_Z_62-010_1973"
      {"ASCII\xC3\xA9", "U+00E9"},         // iconv reads "ASCII"
  };
  return names;
}

// What the tool's output is checked against, made without the tool: the whole-text
// cipher text as the tool writes it, and CP949 bytes from the C library's iconv.
#pragma once

#include <iconv.h>

#include <gtest/gtest.h>

#include <string>

#include "crypto/algorithms/mcrijndael.h"
#include "formats/wholetext.h"

// The whole-text cipher text and the line break the tool ends it with.
inline std::string WholeTextOutput(const std::string& text, const std::string& password) {
  TMC_rijndael cipher;
  return EncryptWholeText(cipher, text, password) + "\n";
}

// The C library's iconv, independent of the tool's converter.
inline std::string ToCp949(const std::string& utf8) {
  iconv_t cd = iconv_open("CP949", "UTF-8");
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  EXPECT_NE(r, static_cast<std::size_t>(-1));
  out.resize(out.size() - outLeft);
  return out;
}

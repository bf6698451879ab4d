// Decrypting arbitrary text under a fixed password, in both formats: no crash, and the
// result is exactly as long as the text decodes to (a whole text without its CR and LF,
// which the whole-text reading leaves out, and without a byte-order mark at its start,
// which either reading skips).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/lines.h"
#include "crypto/mcbase64.h"
#include "crypto/utf8.h"
#include "crypto/algorithms/mcrijndael.h"
#include "formats/wholetext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string body = text.starts_with(kUtf8ByteOrderMark) ? text.substr(kUtf8ByteOrderMark.size()) : text;
  const std::size_t decoded = Base64DecodeStr(body).size();
  std::string unbroken = body;
  std::erase_if(unbroken, [](char c) { return c == '\r' || c == '\n'; });

  TMC_rijndael cipher;
  if (DecryptWholeText(cipher, text, "fuzz").size() != Base64DecodeStr(unbroken).size()) std::abort();

  LineCipher lines("fuzz");
  if (lines.DecryptLine(text).size() != decoded) std::abort();
  return 0;
}

// Arbitrary bytes under an arbitrary password come back unchanged through both formats,
// one-shot and streamed in pieces. The first byte splits the input into password and text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/lines.h"
#include "crypto/algorithms/mcrijndael.h"
#include "formats/wholetext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t split = data[0] % size;
  const std::string password(reinterpret_cast<const char*>(data + 1), split);
  const std::string text(reinterpret_cast<const char*>(data + 1 + split), size - 1 - split);

  TMC_rijndael cipher;
  const std::string whole = EncryptWholeText(cipher, text, password);
  if (DecryptWholeText(cipher, whole, password) != text) std::abort();

  // Streaming in pieces of a size taken from the input gives the same cipher text.
  const std::size_t piece = 1 + (data[0] >> 3);
  std::string streamed;
  {
    WholeTextEncryptor encryptor(cipher, password);
    for (std::size_t at = 0; at < text.size(); at += piece)
      encryptor.Update(text.data() + at, std::min(piece, text.size() - at), streamed);
    encryptor.Final(streamed);
  }
  if (streamed != whole) std::abort();

  if (!text.empty()) {
    LineCipher encrypt(password), decrypt(password);
    const std::string line = encrypt.EncryptLine(text);
    if (decrypt.DecryptLine(line) != text) std::abort();
    // A second line after it restarts the indices on the carried permutation; both
    // directions must agree on that too.
    if (decrypt.DecryptLine(encrypt.EncryptLine(text)) != text) std::abort();
  }
  return 0;
}

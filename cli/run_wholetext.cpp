#include <cstring>
#include <memory>
#include <vector>

#include "codepage.h"
#include "failure.h"
#include "input.h"
#include "mcrijndael.h"
#include "output.h"
#include "progress.h"
#include "run.h"
#include "textcheck.h"
#include "wipe.h"
#include "wholetext.h"

namespace {

constexpr std::size_t kReadSize = 256 * 1024;

}  // namespace

void EncryptWholeTextStream(Streams& s, const std::string& password) {
  TMC_rijndael cipher;
  WholeTextEncryptor encryptor(cipher, password);
  std::string plain, converted, text;
  WipeOnExit wipePlain(plain), wipeConverted(converted);
  plain.resize(kReadSize);
  try {
    for (;;) {
      const std::size_t n = s.input.Read(plain.data(), plain.size());
      s.progress.Advance(n);
      text.clear();
      if (s.plainText) {
        converted.clear();
        if (n > 0) s.plainText->Convert(plain.data(), n, converted);
        else s.plainText->Finish(converted);
        encryptor.Update(converted.data(), converted.size(), text);
      } else {
        encryptor.Update(plain.data(), n, text);
      }
      s.output.Write(text);
      if (n == 0) break;
    }
  } catch (const CodePageError& e) {
    throw PlainTextFailure(e, s, true, false);
  }
  text.clear();
  encryptor.Final(text);
  text += '\n';
  s.output.Write(text);
}

void DecryptWholeTextStream(Streams& s, const std::string& password) {
  TMC_rijndael cipher;
  WholeTextDecryptor decryptor(cipher, password, s.lenient ? Base64Reading::Lenient : Base64Reading::Strict);
  std::unique_ptr<TextCheck> check;
  if (!s.binary) check = std::make_unique<TextCheck>(DecryptedCodePage(s));
  // The last two bytes are held back until the end of the input: one LF or CR LF that
  // ends the text is the encrypt command's line end, not cipher text.
  constexpr std::size_t kHold = 2;
  std::vector<char> text(kHold + kReadSize);
  std::size_t held = 0;
  std::string plain, converted;
  WipeOnExit wipePlain(plain), wipeConverted(converted);

  auto emit = [&](const char* data, std::size_t size, bool last) {
    plain.clear();
    decryptor.Update(data, size, plain);
    if (last) decryptor.Final(plain);
    // Checked before anything of the piece is written: a wrong password writes nothing.
    if (check) {
      check->Update(plain.data(), plain.size());
      if (last) check->Finish();
      if (!check->Ok()) throw NotTextFailure(*check, s);
    }
    if (!s.plainText) {
      s.output.Write(plain);
      return;
    }
    converted.clear();
    s.plainText->Convert(plain.data(), plain.size(), converted);
    if (last) s.plainText->Finish(converted);
    s.output.Write(converted);
  };

  try {
    for (;;) {
      const std::size_t n = s.input.Read(text.data() + held, kReadSize);
      s.progress.Advance(n);
      if (n == 0) break;
      const std::size_t total = held + n;
      const std::size_t ready = total > kHold ? total - kHold : 0;
      emit(text.data(), ready, false);
      held = total - ready;
      std::memmove(text.data(), text.data() + ready, held);
    }
    if (held > 0 && text[held - 1] == '\n') {
      --held;
      if (held > 0 && text[held - 1] == '\r') --held;
    }
    emit(text.data(), held, true);
  } catch (const CodePageError& e) {
    throw PlainTextFailure(e, s, false, false);
  } catch (const Base64Error& e) {
    throw Failure("cannot decrypt " + s.input.Name() + ": " + e.what());
  }
}

// What the page's bindings share: bytes between Uint8Array and the wasm heap, the
// secret that a command is given, the page's language, the one boundary that turns a
// failure into {error}, and a report as {status, warnings}.
#pragma once

#include <emscripten/val.h>

#include <new>
#include <stdexcept>
#include <string>

#include "formats/report.h"
#include "messages/catalogue.h"
#include "messages/language.h"
#include "messages/messageerror.h"

// Copies a Uint8Array straight into the string's own bytes: no buffer of embind's
// (which nothing would wipe) holds them on the way.
std::string FromArray(const emscripten::val& array);
// A new Uint8Array holding a copy of the bytes.
emscripten::val ToArray(const std::string& bytes);

// The page's language; English for a tag we do not speak.
Language LanguageOf(const std::string& tag);

emscripten::val Failure(const std::string& message);

// The page's one boundary: runs a command and turns whatever it raises into
// {error: message in the language}, which the page shows as the window shows an
// exception, with nothing of the command's result. Every error has a message.
template <class Command>
emscripten::val Guarded(Language language, Command command) {
  try {
    return command();
  } catch (const std::bad_alloc&) {
    return Failure(Text(language, Msg::OutOfMemory));
  } catch (const std::exception& e) {
    return Failure(ErrorText(e, language));
  } catch (...) {
    return Failure(Text(language, Msg::UnexpectedError));
  }
}

// {status, warnings}: the report in the page's language, as the window shows it.
void SetReport(emscripten::val& result, const Report& report, Language language);

// A password or passphrase in the wasm heap. The page fills it from a Uint8Array that
// it then zeroes, hands it to one command and deletes it; the destructor wipes it.
class SecretBytes {
 public:
  explicit SecretBytes(const emscripten::val& array);
  ~SecretBytes();
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

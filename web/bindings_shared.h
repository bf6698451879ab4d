// What the page's bindings share: bytes between Uint8Array and the wasm heap, the
// secret and the box text that a command is given, the page's language, the one
// boundary that turns a failure into {error}, a report as {status, warnings}, and a
// decrypted text as the box shows it.
#pragma once

#include <emscripten/val.h>

#include <cstddef>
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

// {bytes, nul, pairs}: a decrypted whole text as the box shows it (AppendBoxBytes) in the
// code page (utf8 or CP949), all of it; the box shows bytes up to nul (-1: all), a NUL
// ending the text as in the window's boxes, and pairs counts the characters past U+FFFF
// in those.
emscripten::val Shown(const std::string& plain, bool utf8);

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

// A box's text in the wasm heap. The page makes one of room enough, writes the text
// into view() (TextEncoder.encodeInto), cuts it to what it wrote, hands it to one
// command and deletes it; the destructor wipes it. A view is good until the heap next
// grows: the page writes into it at once.
class HeapBytes {
 public:
  explicit HeapBytes(std::size_t size);
  ~HeapBytes();
  HeapBytes(const HeapBytes&) = delete;
  HeapBytes& operator=(const HeapBytes&) = delete;

  emscripten::val View();
  // Within the room made: no new allocation, no copy left behind.
  void Resize(std::size_t size);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

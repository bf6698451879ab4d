/*
 * Moves bytes and results between JavaScript values and wasm memory. Incoming arrays are copied
 * into strings that their holders wipe on destruction; outgoing bytes leave as copies JavaScript
 * owns. A decrypted text passes through a temporary string, wiped once its copy is made.
 */
#include "web/bindings_shared.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crypto/wipe.h"
#include "web/boxbytes.h"

using emscripten::val;

std::string FromArray(const val& array) {
  std::string bytes(array["length"].as<std::size_t>(), '\0');
  if (!bytes.empty()) {
    // The view aliases the string's buffer, so set writes straight into it; the string must
    // already have its final size.
    val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<std::uint8_t*>(bytes.data())))
        .call<void>("set", array);
  }
  return bytes;
}

val ToArray(const std::string& bytes) {
  // Without slice the page would hold a view into the heap, stale once the string is freed or
  // memory grows.
  return val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data())))
      .call<val>("slice");
}

Language LanguageOf(const std::string& tag) { return LanguageFromTag(tag).value_or(Language::English); }

val Failure(const std::string& message) {
  val result = val::object();
  result.set("error", message);
  return result;
}

void SetReport(val& result, const Report& report, Language language) {
  result.set("status", report.Summary(language));
  val warnings = val::array();
  for (const std::string& warning : report.Warnings(language)) warnings.call<void>("push", warning);
  result.set("warnings", warnings);
}

SecretBytes::SecretBytes(const val& array) : bytes_(FromArray(array)) {}
SecretBytes::~SecretBytes() { Wipe(bytes_); }

val Shown(const std::string& plain, bool utf8) {
  const std::size_t nul = plain.find('\0');
  const std::string_view text(plain);
  std::string bytes;
  WipeOnExit wipe(bytes);
  // Line-break conversion never lengthens the text, so this one reservation covers both appends
  // and no reallocation leaves an unwiped copy.
  bytes.reserve(plain.size());
  const std::uint64_t pairs = AppendBoxBytes(text.substr(0, nul), utf8, bytes);
  // Measured between the appends, after conversion: "a\r\nb\0c" gives 3, not 4.
  const double shownSize = nul == std::string::npos ? -1.0 : static_cast<double>(bytes.size());
  if (nul != std::string::npos) AppendBoxBytes(text.substr(nul), utf8, bytes);
  val result = val::object();
  result.set("bytes", ToArray(bytes));
  result.set("nul", shownSize);
  result.set("pairs", static_cast<double>(pairs));
  return result;
}

HeapBytes::HeapBytes(std::size_t size) : bytes_(size, '\0') {}
HeapBytes::~HeapBytes() { Wipe(bytes_); }
val HeapBytes::View() {
  return val(emscripten::typed_memory_view(bytes_.size(), reinterpret_cast<std::uint8_t*>(bytes_.data())));
}
// Clamped to the current size, so it only ever shrinks.
void HeapBytes::Resize(std::size_t size) { bytes_.resize(std::min(size, bytes_.size())); }

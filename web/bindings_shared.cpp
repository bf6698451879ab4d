#include "web/bindings_shared.h"

#include <cstddef>
#include <cstdint>

#include "crypto/wipe.h"

using emscripten::val;

std::string FromArray(const val& array) {
  std::string bytes(array["length"].as<std::size_t>(), '\0');
  if (!bytes.empty()) {
    val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<std::uint8_t*>(bytes.data())))
        .call<void>("set", array);
  }
  return bytes;
}

val ToArray(const std::string& bytes) {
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

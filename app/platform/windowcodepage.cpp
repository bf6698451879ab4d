#include "app/platform/windowcodepage.h"

#include <langinfo.h>

#include <cstdlib>
#include <memory>

#include "formats/codepage.h"
#include "crypto/exception.h"
#include "app/platform/secret.h"
#include "messages/messageerror.h"

namespace {

QString CharacterName(char32_t c) {
  const QString code = QString::fromStdString(CodePointName(c));
  // A lone surrogate has nothing to show; every other character is shown as well.
  if (c >= 0xD800 && c <= 0xDFFF) return code;
  return QStringLiteral("\u201C") + QString::fromUcs4(&c, 1) + QStringLiteral("\u201D (") + code + u')';
}

[[noreturn]] void Unrepresentable(char32_t c, Secret secret, const std::string& codePage) {
  if (secret == Secret::Password) throw MessageError(Msg::PasswordNotInCodePage, {{"codepage", codePage}});
  if (secret == Secret::Passphrase) throw MessageError(Msg::PassphraseNotInCodePage, {{"codepage", codePage}});
  throw MessageError(Msg::CharacterNotInCodePage,
                     {{"character", CharacterName(c).toStdString()}, {"codepage", codePage}});
}

// A lone surrogate (pasted from a broken source) is no character of any code page;
// UTF-8 conversion would quietly replace it, so it is caught here first.
void CheckSurrogates(const QString& text, Secret secret, const std::string& codePage) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      ++i;
    else if (c.isSurrogate())
      Unrepresentable(c.unicode(), secret, codePage);
  }
}

// Wrong-password output is rarely text: one byte at a time, each sequence that is no
// character becomes one U+FFFD and reading goes on at its next byte.
std::string DecodeReplacing(CodePageConverter& decoder, std::string_view bytes) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  // A byte gives at most three bytes of UTF-8; the converter asks for 64 bytes of room.
  // Reserved up front: a buffer that grew would leave a freed copy of the text.
  out.reserve(3 * bytes.size() + 64);
  std::size_t start = 0;  // first byte of the character being read
  std::size_t next = 0;
  decoder.StartLine(1);
  while (start < bytes.size()) {
    try {
      if (next < bytes.size()) {
        const std::size_t before = out.size();
        decoder.Convert(bytes.data() + next, 1, out);
        ++next;
        if (out.size() != before) start = next;
      } else {
        decoder.Finish(out);
        start = next;
      }
    } catch (const CodePageError&) {
      out += kReplacement;
      decoder.StartLine(1);
      next = ++start;
    }
  }
  return out;
}

}  // namespace

WindowCodePage::WindowCodePage() = default;

WindowCodePage::~WindowCodePage() = default;

void WindowCodePage::Select(const std::string& name) {
  CheckCodePageName(name);  // raises RefusedCodePageName
  const bool utf8 = IsUtf8Name(name);
  std::unique_ptr<CodePageConverter> encoder, decoder;
  if (!utf8) {
    try {
      encoder = std::make_unique<CodePageConverter>("UTF-8", name);
      decoder = std::make_unique<CodePageConverter>(name, "UTF-8");
    } catch (const UnknownCodePage&) {
      throw MessageError(Msg::CodePageUnknownToIconv, {{"codepage", name}});
    }
  }
  name_ = name;
  utf8_ = utf8;
  encoder_ = std::move(encoder);
  decoder_ = std::move(decoder);
}

std::string WindowCodePage::FromEnvironment() {
  const std::string chosen = EnvironmentName();
  return chosen.empty() || !CodePageNameProblem(chosen).empty() ? LocaleName() : chosen;
}

std::string WindowCodePage::EnvironmentName() {
  const char* chosen = std::getenv("MEMOCRYPT_ENCODING");
  return chosen ? chosen : "";
}

std::string WindowCodePage::LocaleName() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && *codeset ? codeset : "UTF-8";
}

std::string WindowCodePage::ToBytes(const QString& text, Secret secret) const {
  CheckSurrogates(text, secret, name_);
  QByteArray utf8 = text.toUtf8();
  WipeOnExit wipeUtf8(utf8);
  const std::string_view bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  if (utf8_) return std::string(bytes);
  try {
    return secret != Secret::None ? SecretToCodePage(*encoder_, bytes) : ConvertWhole(*encoder_, bytes);
  } catch (const CodePageError& e) {
    // A secret's error names no character (its code point is 0).
    if (e.kind == CodePageError::Kind::Unrepresentable) Unrepresentable(e.codePoint, secret, name_);
    // Not expected from UTF-8 input.
    if (secret == Secret::Password) throw MessageError(Msg::PasswordNotConverted, {{"codepage", name_}});
    if (secret == Secret::Passphrase) throw MessageError(Msg::PassphraseNotConverted, {{"codepage", name_}});
    throw;
  }
}

QString WindowCodePage::FromBytes(std::string_view bytes) const {
  if (utf8_) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // The text in UTF-8 on its way to the box: decrypted text, wiped once it is shown.
  // Either is moved in whole, never copied.
  std::string utf8;
  WipeOnExit wipeUtf8(utf8);
  try {
    utf8 = ConvertWhole(*decoder_, bytes);
  } catch (const CodePageError&) {
    utf8 = DecodeReplacing(*decoder_, bytes);
  }
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

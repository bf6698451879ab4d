// The 8-bit code page of the window's boxes: the texts the commands work on are bytes
// in it, the boxes hold Unicode. Every conversion between the two goes through here.
// The form owns one and hands it to the controls whose text it converts.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <QString>

class CodePageConverter;

// Which secret a text is, so that a message names it and never its characters.
enum class Secret { None, Password, Passphrase };

class WindowCodePage {
 public:
  // UTF-8 until another is selected.
  WindowCodePage();
  ~WindowCodePage();
  WindowCodePage(const WindowCodePage&) = delete;
  WindowCodePage& operator=(const WindowCodePage&) = delete;

  // Selects the code page by its iconv name ("UTF-8", "CP949", "ISO-8859-1", ...).
  // A name iconv does not know, or one CheckCodePageName refuses, raises Exception and
  // keeps the code page in use.
  void Select(const std::string& name);
  const std::string& Name() const { return name_; }

  // The bytes of text in the code page. A character the code page cannot represent
  // raises MessageError naming it: a text is never changed silently. For a secret, the
  // message names what it is instead ("The password"), never a character of it.
  std::string ToBytes(const QString& text, Secret secret = Secret::None) const;
  // The text of bytes in the code page. Bytes that are no character of it (what a wrong
  // password gives) are shown as U+FFFD; this never fails.
  QString FromBytes(std::string_view bytes) const;

  // The locale's character set (nl_langinfo(CODESET)), or MEMOCRYPT_ENCODING when set,
  // so texts made on a legacy Korean system can be read under a UTF-8 desktop. A name
  // CheckCodePageName refuses counts as not set; the code-page selector says so.
  static std::string FromEnvironment();
  // MEMOCRYPT_ENCODING, or empty when it is not set.
  static std::string EnvironmentName();
  // The locale's character set alone.
  static std::string LocaleName();

 private:
  std::string name_ = "UTF-8";
  bool utf8_ = true;
  // Kept open, as a line command converts every line on its own. A conversion starts
  // each afresh, so they are no part of the code page's visible state.
  std::unique_ptr<CodePageConverter> encoder_, decoder_;
};

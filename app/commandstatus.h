// What the window's commands say on the status line: a short summary of what each one
// did, and the warnings for results that are probably not what the user wanted. Neither
// format authenticates, so a wrong password shows only as decrypted bytes that are not
// text; a damaged cipher text shows as characters outside Base64.
#pragma once

#include <cstddef>
#include <string>

#include <QString>
#include <QStringView>

#include "app/platform/windowtext.h"
#include "formats/lines.h"
#include "formats/otherreading.h"
#include "formats/textcheck.h"

class WindowCodePage;

// Characters of a cipher text outside the Base64 alphabet and its pad "=", line breaks
// left out, and what the lenient decoding reads of them: an "A" for each of their
// bytes in the code page (two or three for a Hangul syllable).
struct NonBase64 {
  qsizetype characters = 0;
  qsizetype readAsA = 0;
  NonBase64& operator+=(const NonBase64& other) {
    characters += other.characters, readAsA += other.readAsA;
    return *this;
  }
};
NonBase64 NonBase64Characters(QStringView text, const WindowCodePage& codePage);
// "Cipher text held 2 characters outside Base64, read as 4 "A"s".
Said NonBase64Warning(const NonBase64& found);

// The decrypted lines of a line command on their way to the target box, each checked
// as text.
class CheckedLines : public LineSink {
 public:
  // firstLine is the number, in the target box, of the line the first one becomes.
  CheckedLines(LineSink& target, const std::string& codePage, std::uint64_t firstLine = 1);

  void Add(const std::string& line) override;

  std::size_t Added() const { return added_; }
  TextCheckResult Result() const { return check_.Result(); }
  // What the first fault is, after the lines of text before it.
  LaterFault Later() const { return later_; }

 private:
  LineSink& target_;
  TextCheck check_;
  std::string codePage_;
  std::uint64_t firstLine_;
  std::uint64_t checked_ = 0;  // the bytes of the lines before
  LaterFault later_ = LaterFault::None;
  std::size_t added_ = 0;
};

// The other reading of the last decrypt, kept while the status line offers it ("Read as
// CP949") and wiped then. Lines also remember where in the box their appended text begins.
struct KeptDecryption {
  void Clear();
  bool Empty() const { return !other.Reads(); }

  bool whole = false;
  OtherReading other;
  int from = 0;  // lines: the document position the appended text starts at
};

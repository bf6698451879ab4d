// What the window needs to show its commands' reports (formats/report.h) on the status
// line: the characters outside Base64 in the cipher lines, the decrypted lines checked
// on their way to the box, and the other reading kept while it is offered.
#pragma once

#include <cstddef>
#include <string>

#include <QString>
#include <QStringView>

#include "app/platform/windowtext.h"
#include "formats/lines.h"
#include "formats/otherreading.h"
#include "formats/report.h"
#include "formats/textcheck.h"

// The cipher lines a line command reads, with their characters outside Base64 counted
// as they are read (Base64Damage).
class DamageCountedLines : public LineSource {
 public:
  DamageCountedLines(const LineSource& source, const std::string& codePage) : source_(source), damage_(codePage) {}
  std::size_t Count() const override { return source_.Count(); }
  std::string Get(std::size_t index) const override;
  OutsideBase64Count Damaged() const { return damage_.Result(); }

 private:
  const LineSource& source_;
  mutable Base64Damage damage_;
};

// A report's texts as the status line keeps them, said again in each language.
Said SaidOf(const Phrase& phrase);
QList<Said> SaidOf(const std::vector<Phrase>& phrases);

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

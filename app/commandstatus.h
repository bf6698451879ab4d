// What the window needs to show its commands' reports (formats/report.h) on the status
// line: the count of characters outside Base64 in a cipher box, the decrypted lines
// checked on their way to the box, and the other reading kept while it is offered.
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

// Characters of a cipher text outside the Base64 alphabet and its pad "=", line breaks
// left out: the lenient decoding reads each of them as "A".
qsizetype NonBase64Characters(QStringView text);

// A report's texts as the status line keeps them, said again in each language.
Said SaidOf(const Phrase& phrase);
QList<Said> SaidOf(const std::vector<Phrase>& phrases);

// The decrypted lines of a line command on their way to the target box, each checked
// as text.
class CheckedLines : public LineSink {
 public:
  CheckedLines(LineSink& target, const std::string& codePage);

  void Add(const std::string& line) override;

  std::size_t Added() const { return added_; }
  TextCheckResult Result() const { return check_.Result(); }

 private:
  LineSink& target_;
  TextCheck check_;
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

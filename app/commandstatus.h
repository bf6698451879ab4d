// What the window's commands say on the status line: a short summary of what each one
// did, and the warnings for results that are probably not what the user wanted. Neither
// format authenticates, so a wrong password shows only as decrypted bytes that are not
// text; a damaged cipher text shows as characters outside Base64.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringView>

#include "formats/lines.h"
#include "formats/textcheck.h"

// "1 line", "14 lines", "12,345 characters": the number in the user's locale.
QString CountOf(qsizetype n, const char* one, const char* many);

// Characters of a cipher text outside the Base64 alphabet and its pad "=", line breaks
// left out: the lenient decoding reads each of them as "A".
qsizetype NonBase64Characters(QStringView text);
QString NonBase64Warning(qsizetype count);

// The warning for decrypted bytes that are not text in the code page, or empty when
// they are text.
QString NotTextWarning(const TextCheckResult& result, const std::string& codePage);
// Whether the bytes, not text in codePage, would be text in CP949.
bool OfferCp949(const TextCheckResult& result, const std::string& codePage);

// The decrypted lines of a line command on their way to the target box: each is checked
// as text, and all are kept while they might have to be shown again in CP949 (only
// while they are all valid there, and only under UTF-8).
class CheckedLines : public LineSink {
 public:
  CheckedLines(LineSink& target, const std::string& codePage);
  ~CheckedLines() override;

  void Add(const std::string& line) override;

  std::size_t Added() const { return added_; }
  TextCheckResult Result() const { return check_.Result(); }
  // The lines as decrypted; the caller takes them and wipes them.
  std::vector<std::string> TakeKept();

 private:
  void DropKept();

  LineSink& target_;
  TextCheck check_;
  std::size_t added_ = 0;
  bool keep_;
  std::vector<std::string> kept_;
};

// The bytes of the last decrypt, kept for "Read as CP949" until replaced or the window
// goes; wiped then. Lines also remember where in the box their appended text begins.
struct KeptDecryption {
  ~KeptDecryption() { Clear(); }
  void Clear();
  bool Empty() const { return !whole && lines.empty(); }

  bool whole = false;
  std::string text;                // whole: what Memo3 was given
  std::vector<std::string> lines;  // lines: each decrypted line
  int from = 0;                    // lines: the document position the appended text starts at
};

// What a command tells the user after it ran, composed once from the catalogue for the
// window, the page and the tool: its summary, its warnings in the order they are shown,
// and the advice after a decrypted text failed its check. The front ends measure what
// only they can see (the characters of their boxes) and show what comes back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/base64damage.h"
#include "formats/format.h"
#include "formats/otherreading.h"
#include "formats/textcheck.h"
#include "messages/language.h"

// A text said in whichever language it is shown in: a front end that changes language
// says it again.
using Phrase = std::function<std::string(Language)>;

struct Report {
  Phrase summary;                // null: none
  std::vector<Phrase> warnings;  // in the order shown
  // Each of them in language.
  std::string Summary(Language language) const { return summary ? summary(language) : std::string(); }
  std::vector<std::string> Warnings(Language language) const;
};

// What an encryption found.
struct EncryptedFacts {
  // Characters of a whole text (a CR LF line break counted once), lines of a line format.
  std::uint64_t count = 0;
  // A line format: the empty lines left out.
  std::uint64_t skipped = 0;
  bool emptySecret = false;
};

// What a decryption found.
struct DecryptedFacts {
  std::uint64_t count = 0;  // as EncryptedFacts::count
  // A format read through Base64: what of the cipher text is outside Base64; and,
  // where the front end looks for it, the strict reading's fault in a text without
  // such characters (empty: none).
  OutsideBase64Count outsideBase64 = {};
  std::string base64Fault = {};
  bool emptySecret = false;
  // A format that is not authenticated: the check of the decrypted bytes in codePage,
  // the other reading as tried (its bytes are not kept by the report), and what a fault
  // after a stretch of text is.
  TextCheckResult check = {};
  std::string codePage = {};
  const OtherReading* other = nullptr;
  LaterFault later = LaterFault::None;
  // An age armor read out of other text in the cipher box (FindAgeArmor): the rest was ignored.
  bool armorInText = false;
};

Report EncryptedReport(const Format& format, const EncryptedFacts& facts);
Report DecryptedReport(const Format& format, const DecryptedFacts& facts);
// After a decrypted text was encrypted again as an age text in place of its old cipher
// text, which stays one undo away: facts as the age text's encryption found them.
Report ReencryptedReport(const EncryptedFacts& facts);
// After the other reading of the last decrypt is shown in its code page: check is its
// own check there.
Report ShownOtherReport(const std::string& codePage, const TextCheckResult& check);

// The window's and the page's warning for a decrypt: what the check found in bytes
// that are not text and what reads them instead, or that a text may be UTF-8; empty
// when there is nothing to say.
// later is what a fault after a stretch of text is.
std::string DecryptedWarning(const TextCheckResult& own, const std::string& codePage, const OtherReading& other,
                             Language language = Language::English, LaterFault later = LaterFault::None);
// What a later fault is, for the end of those warnings and of the tool's message: "the
// text before it is UTF-8 text, so the password is right: the text is damaged there".
std::string LaterFaultText(LaterFault later, const TextCheckResult& own, const std::string& codePage,
                           Language language);

// A file given to a box whose bytes are not text in codePage: what the check found, and
// the code page that reads it (readsAs; empty when none does). The window and the page
// refuse such a file in these words.
Phrase FileNotTextReport(const std::string& file, const std::string& codePage, const TextCheckResult& check,
                         const std::string& readsAs);

// The empty-secret warning of a format: "The password was empty", "The passphrase was empty".
Phrase EmptySecretWarning(const Format& format);

// The tool's words for the same findings, which name its input and its options.
// The advice after decrypted bytes that are not text in codePage: what reads them
// instead (the other reading, tried on the whole input or on its start), what a fault
// after a stretch of text is (later), --binary for a text that only holds an odd
// control character, or that the password may be wrong.
std::string NotTextAdvice(const TextCheckResult& own, const std::string& codePage, const OtherReading& other,
                          bool whole, LaterFault later, Language language);
// Before a plain text that is not UTF-8 text is encrypted as it is: what it is, and the
// option that decrypts it again. piece is where the check found the fault, after ASCII
// alone when asciiBefore, and last when it reaches the end; name is the input's.
std::string PlainTextWarning(const TextCheckResult& check, const std::string& name, std::string_view piece,
                             bool asciiBefore, bool last, Language language);
// After a decrypt that passed its check, when the other reading is text too and holds
// characters beyond ASCII: the warning naming the input, or empty when there is none.
std::string AlsoValidWarning(const TextCheckResult& own, const std::string& codePage, const OtherReading& other,
                             bool whole, const std::string& name, Language language);

/*
 * Turns the facts of a finished encrypt or decrypt into phrases: closures that hold their own
 * copies of the facts and look up the catalogue when called with a language, so a report can
 * outlive the call that built it. The report builders at the bottom choose a summary and push
 * warnings. The decrypt warnings go through DecryptedWarning, which picks its advice with the
 * helpers above. The functions that return plain strings use the same tests, but their language is
 * fixed at the call and an empty string means there is nothing to say.
 */
#include "formats/report.h"

#include "formats/codepage.h"
#include "messages/catalogue.h"

namespace {

// A count in the catalogue's words: "12 lines", "12줄".
std::string Count(Language language, Msg count, std::uint64_t n) { return Text(language, count, {{"n", n}}); }

// The summary of a format's command: "{characters}" for a whole text, "{lines}" (and
// "{skipped}") for lines.
Phrase Summary(const Format& format, Msg summary, std::uint64_t count, std::uint64_t skipped) {
  const bool lines = format.traits.shape == FormatShape::Lines;
  // Captures by copy, and the shape was read out beforehand, so the closure holds no reference to
  // format.
  return [=](Language language) {
    if (!lines) return Text(language, summary, {{"characters", Count(language, Msg::CountCharacters, count)}});
    return Text(language, summary,
                {{"lines", Count(language, Msg::CountLines, count)},
                 {"skipped", Count(language, Msg::CountEmptyLines, skipped)}});
  };
}

// What the warning of a decrypt needs of the other reading: none of its bytes.
std::shared_ptr<const OtherReading> Outline(const OtherReading* other) {
  // Never null: without another reading a default one is returned, so callers can dereference the
  // result unchecked.
  auto outline = std::make_shared<OtherReading>();
  if (!other) return outline;
  outline->codePage = other->codePage;
  outline->tried = other->tried;
  // Fields are copied one by one to keep the decrypted bytes out of the closure. A field that
  // DecryptedWarning or its helpers come to read must be added here too, or the warning would see
  // its default value.
  outline->samePassword = other->samePassword;
  outline->check = other->check;
  outline->plausible = other->plausible;
  outline->thin = other->thin;
  return outline;
}

// "the password may be wrong, or it is CP949 text": an other reading on too little
// text to rule a wrong password out.
std::string MaybeOther(const OtherReading& other, Language language) {
  return Text(language, other.samePassword ? Msg::WrongPasswordOrOther : Msg::WrongPasswordOrOtherWithPassword,
              {{"wrong", Text(language, Msg::WrongPassword)}, {"other", other.codePage}});
}

// The advice in the window's warning of a decrypted text that is not text.
std::string NotTextWindowAdvice(const TextCheckResult& own, const std::string& codePage, const OtherReading& other,
                                LaterFault later, Language language) {
  // The order matters: another reading that fits explains the most, then a fault after a stretch
  // of text, then a lone control character. A wrong password is what remains when none of these
  // applies. NotTextAdvice keeps the same order.
  if (OffersOtherReading(own, codePage, other)) {
    if (other.thin) return MaybeOther(other, language);
    return Text(language, other.samePassword ? Msg::ReadsAsOther : Msg::ReadsAsOtherWithPassword,
                {{"other", other.codePage}});
  }
  if (later != LaterFault::None) return LaterFaultText(later, own, codePage, language);
  if (OnlyAControl(own))
    return Text(language, Msg::WrongPasswordOrHoldsIt, {{"wrong", Text(language, Msg::WrongPassword)}});
  return Text(language, Msg::WrongPassword);
}

// "it reads as CP949 text with the password taken as CP949: add --encoding CP949"
std::string ReadsAs(const OtherReading& other, bool whole, Language language) {
  const std::string remedy = IsUtf8Name(other.codePage)
                                 ? Text(language, Msg::RemedyLeaveOutEncoding)
                                 : Text(language, Msg::RemedyAddEncoding, {{"codepage", other.codePage}});
  // A thin reading is only a possibility, so this comes before the choice below, and whole has no
  // effect on it.
  if (other.thin) return Text(language, Msg::MayReadAs, {{"maybe", MaybeOther(other, language)}, {"remedy", remedy}});
  // Two independent choices give four messages: whether the whole input or only its start was
  // tried, and whether the password stays the same in the other reading.
  const Msg said = whole ? (other.samePassword ? Msg::ReadsAs : Msg::ReadsAsWithPassword)
                         : (other.samePassword ? Msg::StartReadsAs : Msg::StartReadsAsWithPassword);
  return Text(language, said, {{"codepage", other.codePage}, {"remedy", remedy}});
}

}  // namespace

std::vector<std::string> Report::Warnings(Language language) const {
  std::vector<std::string> out;
  for (const Phrase& warning : warnings) out.push_back(warning(language));
  return out;
}

Phrase EmptySecretWarning(const Format& format) {
  const Msg said = format.traits.secret == SecretKind::Password ? Msg::PasswordWasEmpty : Msg::PassphraseWasEmpty;
  return [said](Language language) { return Text(language, said); };
}

std::string LaterFaultText(LaterFault later, const TextCheckResult& own, const std::string& codePage,
                           Language language) {
  // Indexed by the numeric value of LaterFault, so the entries must follow the order of its
  // enumerators and a new one needs its entry here. Values 0 and 2 share the damage message; 1
  // gives the other code page and 3 the control character.
  static constexpr Msg kSaid[] = {Msg::LaterFaultDamaged, Msg::LaterFaultOtherCodePage, Msg::LaterFaultDamaged,
                                  Msg::LaterFaultControl};
  return Text(language, kSaid[static_cast<int>(later)],
              {{"codepage", codePage}, {"other", OtherCodePage(codePage)}, {"line", std::to_string(own.line)}});
}

std::string DecryptedWarning(const TextCheckResult& own, const std::string& codePage, const OtherReading& other,
                             Language language, LaterFault later) {
  // Bytes that passed the check can still earn a warning, when the other reading is on offer as
  // well; later plays no part then.
  if (own.ok) {
    if (!OffersOtherReading(own, codePage, other)) return {};
    return Text(language, Msg::AlsoValidOther, {{"other", other.codePage}});
  }
  return Text(language, Msg::NotTextWarning,
              {{"codepage", codePage},
               {"finding", TextCheckFinding(own, codePage, language)},
               {"advice", NotTextWindowAdvice(own, codePage, other, later, language)}});
}

Report EncryptedReport(const Format& format, const EncryptedFacts& facts) {
  Report report;
  // With count 12 and skipped 3 the skipping message is given both numbers; with skipped 0 the
  // plain one is used. For a whole text, Summary ignores skipped.
  report.summary = Summary(format, facts.skipped > 0 ? format.encryptedSkipping : format.encrypted, facts.count,
                           facts.skipped);
  if (facts.emptySecret) report.warnings.push_back(EmptySecretWarning(format));
  return report;
}

// The damage first: it is the cause of what the text check finds.
Report DecryptedReport(const Format& format, const DecryptedFacts& facts) {
  Report report;
  report.summary = Summary(format, format.decrypted, facts.count, 0);
  if (format.traits.base64) {
    // Characters outside Base64 take precedence: with 5 of them only their count is reported, and
    // base64Fault is looked at only when there are none.
    if (const OutsideBase64Count n = facts.outsideBase64; n.characters > 0) {
      report.warnings.push_back([n](Language language) {
        return Text(language, Msg::OutsideBase64,
                    {{"n", n.characters},
                     {"box", Text(language, Msg::CipherTextName)},
                     {"read", Count(language, Msg::CountReadAsA, n.readAsA)}});
      });
    } else if (!facts.base64Fault.empty()) {
      report.warnings.push_back([fault = facts.base64Fault](Language language) {
        return Text(language, Msg::NotWholeBase64, {{"fault", fault}, {"box", Text(language, Msg::CipherTextName)}});
      });
    }
  }
  // An authenticated format gets no text warning at all, whatever check and other hold.
  if (!format.traits.authenticated) {
    const TextCheckResult check = facts.check;
    const std::string codePage = facts.codePage;
    const LaterFault later = facts.later;
    // Shared, because copying a std::function copies its captures: all copies of the phrase use
    // one outline. The caller's reading may be gone by the time the phrase is called.
    std::shared_ptr<const OtherReading> other = Outline(facts.other);
    // A trial run in English: whether there is a warning depends on the findings, not on the
    // language. Without it an empty phrase would be listed as a warning.
    if (!DecryptedWarning(check, codePage, *other, Language::English, later).empty()) {
      report.warnings.push_back([check, codePage, other, later](Language language) {
        return DecryptedWarning(check, codePage, *other, language, later);
      });
    }
  }
  if (facts.armorInText) {
    report.warnings.push_back([](Language language) {
      return Text(language, Msg::AgeTextAroundIgnored);
    });
  }
  if (facts.emptySecret) report.warnings.push_back(EmptySecretWarning(format));
  return report;
}

Report ReencryptedReport(const EncryptedFacts& facts) {
  Report report;
  const std::uint64_t count = facts.count;
  report.summary = [count](Language language) {
    return Text(language, Msg::ReencryptedAsAge, {{"characters", Count(language, Msg::CountCharacters, count)}});
  };
  if (facts.emptySecret) report.warnings.push_back([](Language language) { return Text(language, Msg::PassphraseWasEmpty); });
  return report;
}

Report ShownOtherReport(const std::string& codePage, const TextCheckResult& check) {
  Report report;
  report.summary = [codePage](Language language) { return Text(language, Msg::ShownAsCodePage, {{"codepage", codePage}}); };
  // The text on show is already the other reading, so a default one stands in for the alternative.
  const OtherReading none;
  if (!DecryptedWarning(check, codePage, none).empty()) {
    report.warnings.push_back([check, codePage](Language language) {
      const OtherReading nothing;
      return DecryptedWarning(check, codePage, nothing, language);
    });
  }
  return report;
}

Phrase FileNotTextReport(const std::string& file, const std::string& codePage, const TextCheckResult& check,
                         const std::string& readsAs) {
  // The parameters are references, but capturing by copy stores the strings and the check
  // themselves.
  return [=](Language language) {
    return Text(language, readsAs.empty() ? Msg::FileNotText : Msg::FileNotTextReadsAs,
                {{"file", file},
                 {"codepage", codePage},
                 {"finding", TextCheckFinding(check, codePage, language)},
                 {"other", readsAs}});
  };
}

std::string NotTextAdvice(const TextCheckResult& own, const std::string& codePage, const OtherReading& other,
                          bool whole, LaterFault later, Language language) {
  if (OffersOtherReading(own, codePage, other)) return ReadsAs(other, whole, language);
  if (later != LaterFault::None)
    return Text(language, Msg::AdviceLater, {{"later", LaterFaultText(later, own, codePage, language)}});
  const std::string wrong = Text(language, Msg::WrongPassword);
  if (OnlyAControl(own))
    return Text(language, Msg::AdviceBinary, {{"holds", Text(language, Msg::WrongPasswordOrHoldsIt, {{"wrong", wrong}})}});
  return wrong;
}

std::string PlainTextWarning(const TextCheckResult& check, const std::string& name, std::string_view piece,
                             bool asciiBefore, bool last, Language language) {
  const std::string other = OtherCodePage("UTF-8");
  // The piece can speak for the whole text only if nothing but ASCII came before it. A control
  // character is excluded, as it is no sign of another encoding. ReadsAsText runs last, only when
  // both cheaper tests pass.
  const bool readsAsOther =
      check.fault != TextCheckResult::Fault::Control && asciiBefore && ReadsAsText(piece, other, last);
  const std::string advice = readsAsOther ? Text(language, Msg::AdviceEncryptedAsOther, {{"other", other}})
                                          : Text(language, Msg::AdviceEncryptedAsBytes);
  return Text(language, Msg::PlainTextNotText,
              {{"name", name},
               {"codepage", "UTF-8"},
               {"finding", TextCheckFinding(check, "UTF-8", language)},
               {"advice", advice}});
}

std::string AlsoValidWarning(const TextCheckResult& own, const std::string& codePage, const OtherReading& other,
                             bool whole, const std::string& name, Language language) {
  if (!OffersOtherReading(own, codePage, other)) return {};
  return Text(language, Msg::DecryptedAlsoValid,
              {{"name", name}, {"other", other.codePage}, {"advice", ReadsAs(other, whole, language)}});
}

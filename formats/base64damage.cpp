#include "formats/base64damage.h"

#include <algorithm>

#include "crypto/mcbase64.h"
#include "crypto/utf8.h"
#include "formats/codepage.h"

Base64Damage::Base64Damage(const std::string& codePage) : utf8_(IsUtf8Name(codePage)) {}

void Base64Damage::Update(std::string_view text) {
  if (!started_ && utf8_) {
    const std::size_t take = std::min(text.size(), kUtf8ByteOrderMark.size() - start_.size());
    start_.append(text.substr(0, take));
    text.remove_prefix(take);
    if (start_.size() < kUtf8ByteOrderMark.size() && kUtf8ByteOrderMark.starts_with(start_)) return;
    started_ = true;
    Count(start_ == kUtf8ByteOrderMark ? std::string_view() : std::string_view(start_));
    start_.clear();
  }
  Count(text);
}

OutsideBase64Count Base64Damage::Result() const {
  if (start_.empty()) return count_;
  Base64Damage rest(*this);  // a text shorter than a byte-order mark, held back
  rest.started_ = true;
  rest.start_.clear();
  rest.Count(start_);
  return rest.count_;
}

void Base64Damage::Count(std::string_view text) {
  std::size_t i = 0;
  if (trailDue_ && !text.empty()) {
    trailDue_ = false;
    ++count_.readAsA;
    i = 1;
  }
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  for (; i < text.size(); ++i) {
    // Runs of alphabet characters, the bulk of a cipher text, hold nothing to count.
    i += Base64AlphabetRun(p + i, text.size() - i);
    if (i == text.size()) break;
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      const Base64Class kind = kBase64Classes[b];
      const bool outside = !(kind == Base64Class::Alphabet || kind == Base64Class::Pad || b == '\n' || b == '\r');
      count_.characters += outside;
      count_.readAsA += outside;
    } else if (utf8_) {
      count_.characters += (b & 0xC0) != 0x80;  // a lead byte: one character, whatever follows
      ++count_.readAsA;
    } else {
      ++count_.characters;  // a lead byte and its trail, whatever the trail is
      ++count_.readAsA;
      if (++i == text.size()) trailDue_ = true;
      else ++count_.readAsA;
    }
  }
}

OutsideBase64Count OutsideBase64(std::string_view text, const std::string& codePage) {
  Base64Damage damage(codePage);
  damage.Update(text);
  return damage.Result();
}

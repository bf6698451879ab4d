// The layers of the age format that read untrusted bytes before any key is known, on
// arbitrary input: each reads the same in two pieces, cut where the first byte says, as
// in one; an armor the reader takes is the one the writer writes for its bytes (up to
// line ends and the whitespace around it); a header the reader takes is written back
// byte for byte; the payload reader under a fixed key never takes a forged chunk.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "formats/age/armor.h"
#include "formats/age/header.h"
#include "formats/age/payload.h"
#include "messages/messageerror.h"

namespace {

constexpr char kLabel[] = "AGE ENCRYPTED FILE";

struct Outcome {
  std::optional<std::string> bytes;  // none when refused
  std::string error;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

template <class Run>
Outcome Catch(Run run) {
  Outcome o;
  try {
    o.bytes = run();
  } catch (const MessageError& e) {
    o.bytes.reset();
    o.error = e.Message();
  }
  return o;
}

Outcome Armor(const std::string& text, std::size_t cut) {
  return Catch([&] {
    ArmorReader reader(kLabel);
    std::string out;
    reader.Update(text.data(), cut, out);
    reader.Update(text.data() + cut, text.size() - cut, out);
    reader.Final(out);
    return out;
  });
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The armor as the writer writes it: LF line ends, nothing around the block.
std::string Normalised(const std::string& text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsSpace(text[begin])) ++begin;
  const std::string end = std::string("-----END ") + kLabel + "-----";
  std::string block = text.substr(begin, text.rfind(end) + end.size() - begin);
  std::string out;
  for (std::size_t i = 0; i < block.size(); ++i)
    if (!(block[i] == '\r' && i + 1 < block.size() && block[i + 1] == '\n')) out += block[i];
  return out + "\n";
}

// The header's bytes when the reader takes them, and what it left.
Outcome Header(const std::string& text, std::size_t cut, AgeHeaderReader& reader) {
  return Catch([&] {
    std::size_t taken = reader.Update(text.data(), cut);
    if (taken == cut) taken += reader.Update(text.data() + cut, text.size() - cut);
    return text.substr(0, taken);
  });
}

Outcome Payload(const std::string& text, std::size_t cut) {
  static const std::uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  return Catch([&] {
    AgePayloadReader reader{std::span<const std::uint8_t, 16>(key)};
    std::string out;
    reader.Update(text.data(), cut, out);
    reader.Update(text.data() + cut, text.size() - cut, out);
    reader.Final(out);
    return out;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);

  const Outcome armor = Armor(text, 0);
  if (armor != Armor(text, cut)) std::abort();
  if (armor.bytes) {
    ArmorWriter writer(kLabel);
    std::string again;
    writer.Update(armor.bytes->data(), armor.bytes->size(), again);
    writer.Final(again);
    if (again != Normalised(text)) std::abort();
  }

  AgeHeaderReader whole, split;
  const Outcome header = Header(text, 0, whole);
  if (header != Header(text, cut, split) || whole.Done() != split.Done()) std::abort();
  if (whole.Done()) {
    const std::string written = AgeHeaderWithoutMac(whole.Stanzas());
    if (written != whole.MacInput() || written + AgeMacLineEnd(whole.Mac()) != *header.bytes) std::abort();
  }

  // Random bytes never make a chunk that proves under the key.
  const Outcome payload = Payload(text, cut);
  if (payload.bytes || payload != Payload(text, 0)) std::abort();
  return 0;
}

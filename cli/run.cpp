#include "cli/run.h"

#include <string_view>

#include "cli/input.h"

void EncryptStream(Streams& s, const std::string& password) {
  if (s.format.traits.shape == FormatShape::Lines) return EncryptLinesStream(s, password);
  EncryptTextStream(s, password);
}

void DecryptStream(Streams& s, const std::string& password) {
  if (s.format.traits.shape == FormatShape::Lines) {
    // A text with a mark of its own is no text of lines: the first line shows it.
    const std::string_view first = s.input.PeekFirstLine(RecognitionBytes(s.listed));
    for (const Format* format : s.listed)
      if (format->recognises && format->traits.shape != FormatShape::Lines && format->recognises(first))
        RefuseOptionsFor(*format, s);
    return DecryptLinesStream(s, password);
  }
  DecryptTextStream(s, password);
}

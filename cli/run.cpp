/*
 * Picks the line loop or the whole-text loop by the shape of the format asked for, encrypting or
 * decrypting.
 */
#include "cli/run.h"

void EncryptStream(Streams& s, const std::string& password) {
  if (s.format.traits.shape == FormatShape::Lines) return EncryptLinesStream(s, password);
  EncryptTextStream(s, password);
}

void DecryptStream(Streams& s, const std::string& password) {
  if (s.format.traits.shape == FormatShape::Lines) return DecryptLinesStream(s, password);
  DecryptTextStream(s, password);
}

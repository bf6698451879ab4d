// Known-answer files in the NIST form ("KEY = 00ff..." lines, one record after
// another), as Debian's python3-cryptography-vectors ships them. The directory comes
// from the build as CRYPTOGRAPHY_VECTORS.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "tests/support/testutil.h"

struct VectorRecord {
  std::string file;  // the file's name below the vectors' directory
  std::size_t index = 0;  // counted from 0 within the file
  std::map<std::string, std::string> fields;  // names in upper case

  bool Has(const std::string& name) const { return fields.count(name) > 0; }
  // A field's bytes: hex digits, or the text itself when the file quotes it.
  Bytes Hex(const std::string& name) const;
  // A field written as text (scrypt's passwords and salts).
  const std::string& Text(const std::string& name) const;
  std::uint64_t Number(const std::string& name) const;
  // "rfc7539_txt_3": a stable test name.
  std::string Name() const;
};
inline void PrintTo(const VectorRecord& r, std::ostream* os) { *os << r.Name(); }

// The records of one file. A record ends where a field it already has comes again,
// so files with and without COUNT lines or blank lines between records read alike.
// Throws when the file cannot be read.
std::vector<VectorRecord> ReadVectors(const std::string& relativePath);

template <std::size_t N>
std::span<const std::uint8_t, N> Fixed(const Bytes& bytes) {
  if (bytes.size() != N) throw std::length_error("vector field of the wrong size");
  return std::span<const std::uint8_t, N>(reinterpret_cast<const std::uint8_t*>(bytes.data()), N);
}
inline std::span<const std::uint8_t> View(const Bytes& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}
inline std::uint8_t* Data(Bytes& bytes) { return reinterpret_cast<std::uint8_t*>(bytes.data()); }

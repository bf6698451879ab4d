/*
 * Parses known-answer files into records of trimmed name and value strings, leaving conversion to
 * the accessors. A malformed number therefore surfaces in Number, not while reading. Lookups use
 * the name as given, so callers pass upper case; a missing field throws std::out_of_range.
 */
#include "tests/support/vectorfile.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

namespace {

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The size check keeps a lone quote from counting as both ends.
bool Quoted(const std::string& value) { return value.size() >= 2 && value.front() == '"' && value.back() == '"'; }

}  // namespace

Bytes VectorRecord::Hex(const std::string& name) const {
  const std::string& value = fields.at(name);
  return Quoted(value) ? value.substr(1, value.size() - 2) : FromHex(value);
}

const std::string& VectorRecord::Text(const std::string& name) const { return fields.at(name); }

std::uint64_t VectorRecord::Number(const std::string& name) const { return std::stoull(fields.at(name)); }

std::string VectorRecord::Name() const {
  std::string name;
  // The cast matters because isalnum is undefined for negative char values.
  for (char c : file) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + "_" + std::to_string(index);
}

std::vector<VectorRecord> ReadVectors(const std::string& relativePath) {
  const std::string path = std::string(CRYPTOGRAPHY_VECTORS) + "/" + relativePath;
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Without a slash, npos + 1 wraps to 0 and the whole path is kept.
  std::string file = relativePath.substr(relativePath.find_last_of('/') + 1);
  std::vector<VectorRecord> records;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line[0] == '[') continue;
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    // Splitting at the first '=' leaves later ones in the value.
    std::string name = Trim(line.substr(0, equals));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Must precede the store below, or a repeated KEY would overwrite the previous record's.
    if (records.empty() || records.back().Has(name)) records.push_back({file, records.size(), {}});
    records.back().fields[name] = Trim(line.substr(equals + 1));
  }
  return records;
}

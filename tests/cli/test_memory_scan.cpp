// What a finished run leaves in memory: the tool runs under gdb to its call of exit,
// and every writable mapping of the stopped process is searched for the password,
// the first 16 bytes of the key derived from it (SHA-256 for whole texts, SHA-1 for
// lines, computed here with OpenSSL) and a marker from the plain text. Every mode and
// password source must leave none. A string planted in the tool's environment must be
// found, which shows that the search sees the process's memory.
#include <unistd.h>

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "formats/lines.h"
#include "crypto/algorithms/mcrijndael.h"
#include "tests/cli/process.h"
#include "tests/support/sanitizer.h"
#include "tests/support/testutil.h"
#include "formats/wholetext.h"

namespace {

const std::string kMarker = "PLAIN-MARKER-5b2e91";
const std::string kProbe = "PLANTED-PROBE-0c7d44";
const std::string kShort = "Pw-7f3a9c1e";                 // held inside the string object itself
const std::string kLong = "a longer password, 41 bytes in all ok!!";  // held on the heap

std::string KeyStart(const std::string& password, bool lines) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  const auto* p = reinterpret_cast<const unsigned char*>(password.data());
  if (lines) SHA1(p, password.size(), digest);
  else SHA256(p, password.size(), digest);
  return std::string(reinterpret_cast<const char*>(digest), 16);
}

struct Mode {
  std::string name;
  bool encrypting, lines;
  const char* source;  // file, env or fd
  const std::string* password;
};

struct Counts {
  int password = -1, key = -1, marker = -1, probe = -1;
  std::string log;
};

bool HaveGdb() { return std::system("gdb --version >/dev/null 2>&1") == 0; }

Counts Scan(const Mode& m, const TempFolder& folder) {
  const std::string& tag = m.name;
  const std::string password = *m.password;
  // The input: plain text over several reads, or its cipher text.
  std::string plain;
  for (int i = 0; plain.size() < 600 * 1024; ++i) plain += kMarker + " line " + std::to_string(i) + " of the text\n";
  std::string input = plain;
  if (!m.encrypting) {
    if (m.lines) {
      LineCipher cipher(password);
      input.clear();
      std::istringstream lines(plain);
      for (std::string line; std::getline(lines, line);) input += cipher.EncryptLine(line) + "\n";
    } else {
      TMC_rijndael cipher;
      input = EncryptWholeText(cipher, plain, password) + "\n";
    }
  }
  const std::string source = m.source;
  folder.Write(tag + ".in", input);
  folder.Write(tag + ".pw", password + "\n");
  folder.Write(tag + ".patterns", ToHex(password) + "\n" + ToHex(KeyStart(password, m.lines)) + "\n" +
                                      ToHex(kMarker) + "\n" + ToHex(kProbe) + "\n");

  std::string args = m.encrypting ? "encrypt" : "decrypt";
  if (m.lines) args += " --lines";
  if (source == "file") args += " --password-file " + folder.Path(tag + ".pw");
  if (source == "env") args += " --password-env MC_SCAN_PASSWORD";
  // From descriptor 0, with the text from its file: one descriptor cannot carry both.
  if (source == "fd") args += " --password-fd 0 -i '" + folder.Path(tag + ".in") + "'";
  std::string command = "MEMSCAN_PATTERNS='" + folder.Path(tag + ".patterns") + "' MEMSCAN_STDIN='" +
                        folder.Path(tag + (source == "fd" ? ".pw" : ".in")) + "' MEMSCAN_STDOUT='" +
                        folder.Path(tag + ".out") +
                        "' PLANTED=" + kProbe;
  if (source == "env") command += " MC_SCAN_PASSWORD='" + password + "'";
  command += " gdb -nx -batch --readnever -x '" MEMORY_SCAN_SCRIPT "' --args '" MEMOCRYPT_CLI "' " + args + " 2>&1";

  Counts counts;
  FILE* gdb = popen(command.c_str(), "r");
  if (gdb == nullptr) return counts;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, gdb)) > 0;) counts.log.append(buffer, n);
  pclose(gdb);
  const std::size_t at = counts.log.find("MEMSCAN ");
  if (at != std::string::npos)
    std::istringstream(counts.log.substr(at + 8)) >> counts.password >> counts.key >> counts.marker >> counts.probe;
  return counts;
}

TEST(MemoryScan, NoSecretOrTextIsLeftAtExit) {
  if (kAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine, so the scan would only see the sanitizer's "
                    "copies";
  if (!HaveGdb()) GTEST_SKIP() << "gdb is not installed (scripts/deps.sh installs it)";
  std::vector<Mode> modes;
  const struct {
    const char* name;
    bool encrypting, lines;
  } kinds[] = {{"encrypt", true, false}, {"decrypt", false, false}, {"encrypt_lines", true, true},
               {"decrypt_lines", false, true}};
  for (const auto& k : kinds)
    for (const char* source : {"file", "env", "fd"})
      modes.push_back({std::string(k.name) + "_" + source, k.encrypting, k.lines, source, &kShort});
  modes.push_back({"decrypt_env_long", false, false, "env", &kLong});
  modes.push_back({"encrypt_lines_file_long", true, true, "file", &kLong});

  // Each run mostly waits on gdb, so they all run at once.
  TempFolder folder;
  std::vector<Counts> results(modes.size());
  std::vector<std::thread> runs;
  for (std::size_t j = 0; j < modes.size(); ++j) runs.emplace_back([&, j] { results[j] = Scan(modes[j], folder); });
  for (std::thread& t : runs) t.join();

  for (std::size_t j = 0; j < modes.size(); ++j) {
    const Counts& c = results[j];
    const std::string& name = modes[j].name;
    ASSERT_GE(c.probe, 1) << name << ": the planted probe was not found; gdb said:\n" << c.log;
    EXPECT_EQ(c.password, 0) << name;
    EXPECT_EQ(c.key, 0) << name;
    EXPECT_EQ(c.marker, 0) << name;
    std::printf("%-24s password %d  key %d  plain text %d  probe %d\n", name.c_str(), c.password, c.key, c.marker,
                c.probe);
  }
}

}  // namespace

// What a finished run leaves in memory: the tool runs under gdb to its call of exit,
// and every writable mapping of the stopped process is searched for the password,
// the first 16 bytes of the key derived from it (SHA-256 for whole texts, SHA-1 for
// lines, computed here with OpenSSL) and a marker from the plain text. Every mode and
// password source must leave none. A string planted in the tool's environment must be
// found, which shows that the search sees the process's memory.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// Mid-stream: the tool reads a text from a pipe, whose start holds a phrase that no
// later line has, and then megabytes of other lines; while it waits for the rest,
// every writable mapping of the running process is read (/proc/PID/mem) and searched
// for the phrase. A buffer that a shorter line left unwiped, or a vector register that
// a lazy binding saved on a stack, would keep it for the rest of the run.
struct Midway {
  int phrase = -1, probe = -1;
};

Midway ScanMidway(pid_t pid, const std::string& phrase, const std::string& probe) {
  Midway found;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  const int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (!maps || mem < 0) return found;
  found.phrase = found.probe = 0;
  for (std::string line; std::getline(maps, line);) {
    unsigned long start = 0, end = 0;
    char perms[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, perms) != 3 || perms[1] != 'w') continue;
    std::string memory(end - start, '\0');
    const ssize_t n = pread(mem, memory.data(), memory.size(), static_cast<off_t>(start));
    if (n <= 0) continue;
    memory.resize(static_cast<std::size_t>(n));
    for (std::size_t at = memory.find(phrase); at != std::string::npos; at = memory.find(phrase, at + 1))
      ++found.phrase;
    for (std::size_t at = memory.find(probe); at != std::string::npos; at = memory.find(probe, at + 1))
      ++found.probe;
  }
  close(mem);
  return found;
}

TEST(MemoryScan, NothingReadLongBeforeStaysWhileTheRunGoesOn) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine";
  // Each line of the start ends in the phrase; the lines after are shorter, so that a
  // buffer reused for them keeps the end of a start line unless it is wiped.
  const std::string phrase = "of the early lines";
  std::string start, rest;
  for (int i = 0; start.size() < 20000; ++i) start += kMarker + " line " + std::to_string(i) + " " + phrase + "\n";
  for (int i = 0; rest.size() < (6u << 20); ++i) rest += "row " + std::to_string(i) + "\n";
  const std::string plain = start + rest;
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    // Bytes that come alone, a moment before the rest: the first read then holds
    // only them, and the copy of their text into the output is the last one before the
    // tool first writes (a call the dynamic linker binds then, saving the vector
    // registers on the stack).
    std::size_t alone = 0;
  };
  LineCipher lineCipher(kShort);
  std::string cipherLines;
  std::istringstream lines(plain + rest);
  for (std::string line; std::getline(lines, line);) cipherLines += lineCipher.EncryptLine(line) + "\n";
  TMC_rijndael cipher;
  TempFolder folder;
  const Case cases[] = {
      // LF to CR LF runs on the C library's vector memchr and memmove.
      {"encrypt --crlf", {"encrypt", "--crlf"}, plain},
      {"decrypt -o", {"decrypt", "-o", folder.Path("whole.out")}, EncryptWholeText(cipher, plain + rest, kShort) + "\n"},
      {"decrypt --lines -o", {"decrypt", "--lines", "-o", folder.Path("lines.out")}, cipherLines},
      {"decrypt --lines -o, two lines first", {"decrypt", "--lines", "-o", folder.Path("lines2.out")}, cipherLines,
       cipherLines.find('\n', cipherLines.find('\n') + 1) + 1},
      // The plain text between the decryption and the age text, and its comparison.
      {"reencrypt -o", {"reencrypt", "--work-factor", "10", "--same-password", "-o", folder.Path("moved.age")},
       EncryptWholeText(cipher, plain + rest, kShort) + "\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--password-env", "MC_SCAN_PASSWORD"});
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid =
        SpawnCli(args, {{"MC_SCAN_PASSWORD", kShort}, {"PLANTED", kProbe}}, in[0], out, STDERR_FILENO);
    close(in[0]);
    close(out);
    // Decrypting, the scan comes when about half is in: the text's start is long gone,
    // and the run is far from its end.
    const std::size_t pause = c.name.starts_with("encrypt") ? c.input.size() : c.input.size() / 2;
    signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(write(in[1], c.input.data(), c.alone), static_cast<ssize_t>(c.alone)) << c.name;
    if (c.alone > 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(write(in[1], c.input.data() + c.alone, pause - c.alone), static_cast<ssize_t>(pause - c.alone))
        << c.name;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the tool works through it and waits
    const Midway found = ScanMidway(pid, phrase, kProbe);
    ASSERT_EQ(write(in[1], c.input.data() + pause, c.input.size() - pause),
              static_cast<ssize_t>(c.input.size() - pause)) << c.name;
    close(in[1]);
    EXPECT_EQ(WaitFor(pid), 0) << c.name;
    ASSERT_GE(found.probe, 1) << c.name << ": the planted probe was not found; the scan sees nothing";
    EXPECT_EQ(found.phrase, 0) << c.name;
  }
}

}  // namespace

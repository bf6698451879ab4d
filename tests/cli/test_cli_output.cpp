// Where -o writes: names that stand for a descriptor are written through it, a file
// that a shell's ">" would refuse is refused before any work, and a replaced file
// keeps its owner and permission bits but never setuid or setgid. A decrypt fault
// writes nothing on any output, and an input without cipher text says so. Then the
// small statuses: help into a full device, a closed standard output, a long passphrase.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/cli/expected.h"
#include "formats/lines.h"
#include "tests/cli/process.h"
#include "tests/support/sanitizer.h"

namespace {

const std::string kPassword = "output password";
const std::string kText = "some plain text\n";

ProcessResult Encrypt(std::vector<std::string> args, const std::vector<std::string>& prefix = {}) {
  ProcessSpec launch;
  launch.args = {"encrypt", "--password-env", "MC_PASSWORD"};
  launch.args.insert(launch.args.end(), args.begin(), args.end());
  launch.env["MC_PASSWORD"] = kPassword;
  launch.input = kText;
  launch.prefix = prefix;
  return RunCli(launch);
}

struct stat Stat(const std::string& path) {
  struct stat s {};
  EXPECT_EQ(lstat(path.c_str(), &s), 0) << path;
  return s;
}

// Standard output is a log file opened for appending, as ">>" opens it: a name for
// that descriptor appends there and keeps what the log held.
TEST(OutputTarget, DescriptorNamesWriteThroughTheDescriptor) {
  TempFolder folder;
  ASSERT_EQ(symlink("/dev/stdout", folder.Path("link-to-stdout").c_str()), 0);
  for (const std::string& name : std::vector<std::string>{"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1",
                                                          folder.Path("link-to-stdout")}) {
    folder.Write("log.txt", "LOG1\n");
    const int log = open(folder.Path("log.txt").c_str(), O_WRONLY | O_APPEND);
    const int in = open("/dev/null", O_RDONLY);
    ASSERT_GE(log, 0);
    const pid_t pid = SpawnCli({"encrypt", "--password-env", "MC_PASSWORD", "-o", name}, {{"MC_PASSWORD", kPassword}},
                               in, log, 2);
    EXPECT_EQ(WaitFor(pid), 0) << name;
    close(log);
    close(in);
    EXPECT_EQ(folder.Read("log.txt"), "LOG1\n" + WholeTextOutput("", kPassword)) << name;
    EXPECT_TRUE(S_ISLNK(Stat(folder.Path("link-to-stdout")).st_mode));
  }
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"link-to-stdout", "log.txt"}));
}

TEST(OutputTarget, AFifoIsWrittenInPlace) {
  TempFolder folder;
  ASSERT_EQ(mkfifo(folder.Path("fifo").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] {
    const int fd = open(folder.Path("fifo").c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(n));
    close(fd);
  });
  const ProcessResult r = Encrypt({"-o", folder.Path("fifo")});
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(received, WholeTextOutput(kText, kPassword));
  EXPECT_TRUE(S_ISFIFO(Stat(folder.Path("fifo")).st_mode));
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"fifo"});
}

// Targets that another user's tool must leave alone: refused before any work, with
// the file and the folder as they were.
TEST(OutputTarget, RefusesWhatAShellWouldRefuse) {
  // Root may write any file, as a shell's ">" may: these run as nobody then.
  const std::vector<std::string> nobody = AsNobody();
  const bool root = geteuid() == 0;
  TempFolder folder;
  ASSERT_EQ(chmod(folder.Path("").c_str(), 0755), 0);
  struct Case {
    const char* name;
    mode_t folderMode;
    mode_t fileMode;
    std::string inMessage;
  } cases[] = {
      {"read-only file", 0777, 0444, "Permission denied"},
      {"another owner's file", 0777, 0644, "Permission denied"},
      // Writable by all, but in a sticky folder only its owner may replace it.
      {"sticky folder", 01777, 0666, "sticky"},
  };
  for (const Case& k : cases) {
    if (!root && &k != cases) {
      std::printf("skipped \"%s\": needs root, to make a file of another owner\n", k.name);
      continue;
    }
    const std::string sub = std::string("f") + std::to_string(&k - cases);
    ASSERT_EQ(mkdir(folder.Path(sub).c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.Path(sub).c_str(), k.folderMode), 0);
    const std::string target = folder.Path(sub + "/out");
    folder.Write(sub + "/out", "keep me");
    ASSERT_EQ(chmod(target.c_str(), k.fileMode), 0);
    // The read-only file is the tool user's own: only its mode stands in the way.
    if (root && &k == cases) {
      ASSERT_EQ(chown(target.c_str(), NobodyUid(), NobodyGid()), 0);
    }
    const ProcessResult r = Encrypt({"-o", target}, nobody);
    EXPECT_EQ(r.status, 1) << k.name;
    EXPECT_NE(r.err.find("memocrypt-cli: cannot "), std::string::npos) << k.name << ": " << r.err;
    EXPECT_NE(r.err.find(k.inMessage), std::string::npos) << k.name << ": " << r.err;
    EXPECT_EQ(folder.Read(sub + "/out"), "keep me") << k.name;
    EXPECT_EQ(folder.Files(sub), std::vector<std::string>{"out"}) << k.name;
  }
}

TEST(OutputTarget, AReplacedFileKeepsOwnerAndPermissionsButNeverSetuid) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the file belongs to another user";
  TempFolder folder;
  folder.Write("tool", "#!/bin/sh\n");
  const std::string target = folder.Path("tool");
  ASSERT_EQ(chown(target.c_str(), NobodyUid(), NobodyGid()), 0);
  ASSERT_EQ(chmod(target.c_str(), 06755), 0);
  const ProcessResult r = Encrypt({"-o", target});
  ASSERT_EQ(r.status, 0) << r.err;
  const struct stat s = Stat(target);
  EXPECT_EQ(s.st_mode & 07777, 0755u);
  EXPECT_EQ(s.st_uid, NobodyUid());
  EXPECT_EQ(s.st_gid, NobodyGid());
  EXPECT_EQ(folder.Read("tool"), WholeTextOutput(kText, kPassword));
}

// The temporary name adds to the target's; it must fit even when the target's name
// uses the whole 255 bytes a folder entry allows.
TEST(OutputTarget, LongestNamesAreReplaced) {
  TempFolder folder;
  for (const std::size_t length : {200u, 247u, 248u, 255u}) {
    const std::string name(length, 'n');
    folder.Write(name, "old");
    const ProcessResult r = Encrypt({"-o", folder.Path(name)});
    EXPECT_EQ(r.status, 0) << length << ": " << r.err;
    EXPECT_EQ(folder.Read(name), WholeTextOutput(kText, kPassword)) << length;
    EXPECT_EQ(folder.Files(), std::vector<std::string>{name}) << length;
    unlink(folder.Path(name).c_str());
  }
}

// Without /proc the unnamed new file could not be linked in: the tool names it from
// the start, as where a file system has no O_TMPFILE. It takes the target's place on
// success and goes on a failure.
TEST(OutputTarget, WithoutProcTheNewFileIsNamedAndStillCleanedUp) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizers' runtime in the tool needs /proc";
  if (geteuid() != 0 || std::system("unshare --mount true 2>/dev/null") != 0)
    GTEST_SKIP() << "needs root and unshare, to hide /proc";
  TempFolder folder;
  folder.Write("out", "keep me");
  ProcessSpec launch;
  launch.prefix = {"unshare", "--mount", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" \"$@\""};
  launch.env["MC_PASSWORD"] = kPassword;
  launch.args = {"decrypt", "--password-env", "MC_PASSWORD", "-o", folder.Path("out")};
  launch.input = WholeTextOutput(kText, kPassword) + "!";
  ProcessResult r = RunCli(launch);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(folder.Read("out"), "keep me");
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"out"});
  launch.input.pop_back();
  r = RunCli(launch);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder.Read("out"), kText);
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"out"});
}

// ---- a decrypt fault writes nothing ----

struct Decryption {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  std::string text;  // what a run without fault writes; empty for one with a fault
};

// About 5 MB of text whose fault shows only near its end, in each of the two checks,
// whole text and line by line, and the same text without a fault.
std::vector<Decryption> LateFaults() {
  std::string text;
  while (text.size() < 5'000'000) text += "a line of the memo, kept for years\n";
  const std::string notText = text + "a control byte \x01\n";
  std::string badBase64 = WholeTextOutput(text, kPassword);
  badBase64.insert(badBase64.size() - 100, "!");
  LineCipher cipher(kPassword);
  std::string lines;
  for (std::size_t at = 0; at < notText.size();) {
    const std::size_t lf = notText.find('\n', at);
    lines += cipher.EncryptLine(notText.substr(at, lf - at)) + "\n";
    at = lf + 1;
  }
  const std::vector<std::string> whole = {"decrypt", "--password-env", "MC_PASSWORD"};
  std::vector<std::string> byLine = whole;
  byLine.push_back("--lines");
  return {
      {"not text at the end", whole, WholeTextOutput(notText, kPassword), ""},
      {"Base64 fault at the end", whole, badBase64, ""},
      {"a line not text at the end", byLine, lines, ""},
      {"no fault", whole, WholeTextOutput(text, kPassword), text},
  };
}

ProcessResult Decrypt(const Decryption& d) {
  ProcessSpec launch;
  launch.args = d.args;
  launch.env["MC_PASSWORD"] = kPassword;
  launch.input = d.input;
  return RunCli(launch);
}

TEST(DecryptFault, APipeReceivesNothing) {
  for (const Decryption& d : LateFaults()) {
    const ProcessResult r = Decrypt(d);
    EXPECT_EQ(r.status, d.text.empty() ? 1 : 0) << d.name << ": " << r.err;
    EXPECT_EQ(r.out.size(), d.text.size()) << d.name;
    EXPECT_TRUE(r.out == d.text) << d.name;
  }
}

// Standard output redirected to a file as a shell does it: ">" and ">>" are cut back
// to where they stood, with the offset back there for what the shell writes next;
// "<>" (read and write from the start) would be written over, so it gets nothing
// until the whole input has passed.
TEST(DecryptFault, ARedirectedFileIsLeftAsItWas) {
  TempFolder folder;
  const struct {
    const char* shell;
    int flags;
    std::string before;
  } redirections[] = {
      {">", O_WRONLY | O_TRUNC, ""},
      {">>", O_WRONLY | O_APPEND, "log line\n"},
      {"<>", O_RDWR, "bytes that a write from the start would replace\n"},
  };
  for (const Decryption& d : LateFaults()) {
    folder.Write("input", d.input);
    for (const auto& k : redirections) {
      folder.Write("out", k.before);
      const int in = open(folder.Path("input").c_str(), O_RDONLY);
      const int out = open(folder.Path("out").c_str(), k.flags);
      const int null = open("/dev/null", O_WRONLY);
      ASSERT_GE(out, 0);
      const off_t start = k.flags & O_APPEND ? 0 : lseek(out, 0, SEEK_CUR);
      EXPECT_EQ(WaitFor(SpawnCli(d.args, {{"MC_PASSWORD", kPassword}}, in, out, null)), d.text.empty() ? 1 : 0)
          << d.name << ", " << k.shell;
      const std::string expected = d.text.empty() ? k.before
                                   : k.flags & O_RDWR ? d.text
                                                      : k.before + d.text;
      EXPECT_TRUE(folder.Read("out") == expected) << d.name << ", " << k.shell;
      if (d.text.empty() && !(k.flags & O_APPEND)) {
        EXPECT_EQ(lseek(out, 0, SEEK_CUR), start) << d.name << ", " << k.shell;
      }
      for (int fd : {in, out, null}) close(fd);
    }
  }
}

// Past 64 MiB a pipe gets the text as it comes, whole and in order across the switch,
// and the warning says that a fault further on leaves part of it written.
TEST(DecryptFault, PastTheHoldLimitAPipeGetsTheTextAsItComes) {
  std::string text;
  while (text.size() < (66u << 20)) text += "a line of a very long memo, well past the limit\n";
  const ProcessResult r =
      Decrypt({"", {"decrypt", "--password-env", "MC_PASSWORD"}, WholeTextOutput(text + "\x01\n", kPassword), ""});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("warning: the output passes 64 MiB"), std::string::npos) << r.err;
  EXPECT_GE(r.out.size(), 64u << 20);
  EXPECT_TRUE(text.compare(0, r.out.size(), r.out) == 0) << "not the text's start, in order";
}

// ---- -o as a user of ">" expects ----

// A target that a new file would not stand for (other names, extended attributes) is
// written in place at the end, as ">" writes it; a failed run still leaves it as it was.
TEST(OutputTarget, WhatTheFileKeepsStaysWithIt) {
  TempFolder folder;
  const std::string target = folder.Path("target");
  const std::string cipher = WholeTextOutput(kText, kPassword);
  for (const char* kind : {"hard link", "extended attribute"}) {
    SCOPED_TRACE(kind);
    folder.Write("target", "old text\n");
    const bool linked = std::string(kind) == "hard link";
    if (linked) {
      ASSERT_EQ(link(target.c_str(), folder.Path("other").c_str()), 0);
    } else if (setxattr(target.c_str(), "user.tag", "kept", 4, 0) != 0) {
      std::printf("skipped: the file system keeps no user attributes\n");
      continue;
    }
    const ino_t inode = Stat(target).st_ino;
    // A decrypt that fails touches nothing.
    ProcessSpec launch;
    launch.args = {"decrypt", "--password-env", "MC_PASSWORD", "-o", target};
    launch.env["MC_PASSWORD"] = "wrong password";
    launch.input = cipher;
    EXPECT_EQ(RunCli(launch).status, 1);
    EXPECT_EQ(folder.Read("target"), "old text\n");

    const ProcessResult r = Encrypt({"-o", target});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(folder.Read("target"), cipher);
    EXPECT_EQ(Stat(target).st_ino, inode);
    if (linked) {
      EXPECT_EQ(folder.Read("other"), cipher);
      unlink(folder.Path("other").c_str());
    } else {
      char value[8] = {};
      EXPECT_EQ(getxattr(target.c_str(), "user.tag", value, sizeof value), 4);
      EXPECT_STREQ(value, "kept");
    }
    unlink(target.c_str());
  }
  // No temporary file is left beside it.
  EXPECT_EQ(folder.Files(), std::vector<std::string>{});
}

TEST(OutputTarget, FailsOrWritesWhereARedirectionWould) {
  TempFolder folder;
  // A link loop: ">" fails, and the link stays a link.
  ASSERT_EQ(symlink("loop", folder.Path("loop").c_str()), 0);
  ProcessResult r = Encrypt({"-o", folder.Path("loop")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "memocrypt-cli: cannot open '" + folder.Path("loop") + "': Too many levels of symbolic links\n");
  EXPECT_TRUE(S_ISLNK(Stat(folder.Path("loop")).st_mode));
  // A kernel's file is written in place, where no file can be made beside it.
  r = Encrypt({"-o", "/proc/self/comm"});
  EXPECT_EQ(r.status, 0) << r.err;
  ProcessSpec launch;
  launch.args = {"decrypt", "--password-env", "MC_PASSWORD", "-o", "/proc/self/comm"};
  launch.env["MC_PASSWORD"] = kPassword;
  launch.input = WholeTextOutput("renamed\n", kPassword);
  r = RunCli(launch);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"loop"});
}

// "encrypt < in.txt >> in.txt": standard output is the file standard input reads.
TEST(OutputTarget, StandardOutputThatIsStandardInputIsSaidSo) {
  TempFolder folder;
  folder.Write("in.txt", kText);
  const int in = open(folder.Path("in.txt").c_str(), O_RDONLY | O_CLOEXEC);
  const int out = open(folder.Path("in.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  int err[2];
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  const pid_t pid = SpawnCli({"encrypt", "--password-env", "MC_PASSWORD"}, {{"MC_PASSWORD", kPassword}}, in, out, err[1]);
  close(err[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  EXPECT_EQ(WaitFor(pid), 1);
  EXPECT_EQ(said, "memocrypt-cli: standard output is the same file as standard input; refusing to write to it\n");
  EXPECT_EQ(folder.Read("in.txt"), kText);
  for (const int fd : {in, out, err[0]}) close(fd);
}

// ---- names in messages ----

// A name is quoted, with its control characters escaped, so that it can neither forge a
// line of its own nor drive the terminal; in both languages.
TEST(NamesInMessages, AreQuotedAndEscaped) {
  TempFolder folder;
  const std::string dir = folder.Path("");
  struct Case {
    std::string name;
    const char* language;
    std::string shown;
  } cases[] = {
      {dir + "a\nmemocrypt-cli: forged", "en", "'" + dir + "a\\nmemocrypt-cli: forged'"},
      {dir + "\x1b[31mred\tb\x7f\xff", "en", "'" + dir + "\\033[31mred\\tb\\177\\377'"},
      {dir + "it's \\ \xc2\x9b 한글", "en", "'" + dir + "it\\'s \\\\ \\302\\233 한글'"},
      {"", "en", "'' (an empty name)"},
      {dir + "줄\n바꿈", "ko", "‘" + dir + "줄\\n바꿈’ 파일"},
      {"", "ko", "‘’(빈 이름) 파일"},
  };
  for (const Case& k : cases) {
    ProcessSpec launch;
    launch.args = {"encrypt", "--password-env", "MC_PASSWORD", "-i", k.name};
    launch.env = {{"MC_PASSWORD", kPassword}, {"MEMOCRYPT_LANGUAGE", k.language}};
    const ProcessResult r = RunCli(launch);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(k.shown), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  }
  // Other names the user gives: a variable, an argument, a value.
  for (const auto& [args, shown] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"encrypt", "--password-env", "A\nB"}, "environment variable 'A\\nB' is not set"},
           {{"encrypt", "x\ny"}, "not expected: 'x\\ny'"},
           {{"encrypt", "--lines=\x1b[2J"}, "does not take the value '\\033[2J'"},
       }) {
    ProcessSpec launch;
    launch.args = args;
    const ProcessResult r = RunCli(launch);
    EXPECT_NE(r.err.find(shown), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
}

// ---- an input without cipher text ----

TEST(NoCipherText, WarnsAndLeavesAnExistingFileUnlessForced) {
  const std::string warning = "memocrypt-cli: warning: the input holds no cipher text; the output is empty\n";
  TempFolder folder;
  for (const std::string& input : {std::string(), std::string(" \t\r\n\n  \n")}) {
    for (const bool lines : {false, true}) {
      if (lines && !input.empty()) continue;  // empty cipher lines are lines: below
      const std::string shown = std::string(lines ? "lines" : "whole text") + ", " + std::to_string(input.size()) + " bytes";
      auto run = [&](std::vector<std::string> extra) {
        ProcessSpec launch;
        launch.args = {"decrypt", "--password-env", "MC_PASSWORD"};
        if (lines) launch.args.push_back("--lines");
        launch.args.insert(launch.args.end(), extra.begin(), extra.end());
        launch.env["MC_PASSWORD"] = kPassword;
        launch.input = input;
        return RunCli(launch);
      };
      ProcessResult r = run({});
      EXPECT_EQ(r.status, 0) << shown;
      EXPECT_EQ(r.out, "") << shown;
      EXPECT_EQ(r.err, warning) << shown;

      folder.Write("out", "keep me");
      r = run({"-o", folder.Path("out")});
      EXPECT_EQ(r.status, 1) << shown;
      EXPECT_EQ(r.err, "memocrypt-cli: the input holds no cipher text; '" + folder.Path("out") +
                           "' is left as it was (--force empties it)\n") << shown;
      EXPECT_EQ(folder.Read("out"), "keep me") << shown;

      r = run({"-o", folder.Path("out"), "--force"});
      EXPECT_EQ(r.status, 0) << shown;
      EXPECT_EQ(r.err, warning) << shown;
      EXPECT_EQ(folder.Read("out"), "") << shown;

      r = run({"-o", folder.Path("new")});
      EXPECT_EQ(r.status, 0) << shown;
      EXPECT_EQ(r.err, warning) << shown;
      EXPECT_EQ(folder.Files(), (std::vector<std::string>{"new", "out"})) << shown;
      unlink(folder.Path("new").c_str());
    }
  }
  // Line by line, each empty cipher line (spaces and tabs are no Base64) is an empty
  // line, before cipher text or without any, and nothing is said.
  LineCipher cipher(kPassword);
  const struct {
    std::string input, output;
  } lines[] = {
      {"\n \r\n" + cipher.EncryptLine("first") + "\n", "\n\nfirst\n"},
      {"\n", "\n"},
      {" \t\r\n\n  \n", "\n\n\n"},
      {"\n\n\n" + LineCipher(kPassword).EncryptLine("last"), "\n\n\nlast\n"},
  };
  for (const auto& k : lines) {
    ProcessSpec launch;
    launch.args = {"decrypt", "--lines", "--password-env", "MC_PASSWORD"};
    launch.env["MC_PASSWORD"] = kPassword;
    launch.input = k.input;
    const ProcessResult r = RunCli(launch);
    EXPECT_EQ(r.status, 0) << k.input.size() << " bytes";
    EXPECT_EQ(r.out, k.output) << k.input.size() << " bytes";
    EXPECT_EQ(r.err, "") << k.input.size() << " bytes";
  }
}

// ---- statuses ----

TEST(Statuses, HelpAndVersionThatCannotBeWrittenFail) {
  const int full = open("/dev/full", O_WRONLY);
  const int null = open("/dev/null", O_RDWR);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version"}, {"encrypt", "--help"}}) {
    EXPECT_EQ(WaitFor(SpawnCli(args, {}, null, full, null)), 1) << args[0];
    EXPECT_EQ(WaitFor(SpawnCli(args, {}, null, null, null)), 0) << args[0];
  }
  close(full);
  close(null);
}

// With standard output closed, the input file opened next would take its number.
TEST(Statuses, ClosedStandardOutputIsNamed) {
  TempFolder folder;
  folder.Write("plain", kText);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(err[1], 2);
    close(1);
    setenv("MC_PASSWORD", "pw", 1);
    execl(MEMOCRYPT_CLI, MEMOCRYPT_CLI, "encrypt", "--password-env", "MC_PASSWORD", "-i", folder.Path("plain").c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
  close(err[0]);
  EXPECT_EQ(WaitFor(pid), 1);
  EXPECT_NE(message.find("standard output is closed"), std::string::npos) << message;
  EXPECT_EQ(folder.Read("plain"), kText);
}

TEST(Statuses, LongLinePassphraseIsWarnedAbout) {
  ProcessSpec launch;
  launch.args = {"encrypt", "--lines", "--password-env", "PW"};
  for (const std::size_t length : {255u, 256u}) {
    launch.env["PW"] = std::string(length, 'p');
    launch.input = "a line\n";
    const ProcessResult r = RunCli(launch);
    EXPECT_EQ(r.status, 0);
    if (length == 255) EXPECT_EQ(r.err, "");
    else EXPECT_EQ(r.err, "memocrypt-cli: warning: the passphrase has 256 bytes; texts made in the window use at most 255\n");
  }
}

}  // namespace

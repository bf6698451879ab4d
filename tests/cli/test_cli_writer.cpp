// Whole-text decryption writes its pieces on a thread of its own where two processors
// are free and on the calling thread where one is: the same output either way, across
// many pieces, for UTF-8, CP949 converted to UTF-8 and --crlf, and nothing written at
// all for a fault near the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/expected.h"
#include "tests/cli/process.h"

namespace {

const std::string kPassword = "writer password";

TEST(DecryptWriter, OneProcessorWritesWhatTwoWrite) {
  std::string text;
  while (text.size() < 3'000'000) text += "줄마다 한글과 ASCII, line of a memo\r\n";
  std::string lf = text;
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string input, out;
    int status;
  } cases[] = {
      {"UTF-8", {}, WholeTextOutput(text, kPassword), text, 0},
      {"CP949", {"--encoding", "CP949"}, WholeTextOutput(ToCp949(text), kPassword), text, 0},
      {"--crlf", {"--crlf"}, WholeTextOutput(text, kPassword), lf, 0},
      {"a control near the end", {}, WholeTextOutput(text + "\x01", kPassword), "", 1},
  };
  for (const auto& k : cases) {
    for (const bool oneProcessor : {false, true}) {
      ProcessSpec launch;
      launch.args = {"decrypt", "--password-env", "MC_PASSWORD"};
      launch.args.insert(launch.args.end(), k.options.begin(), k.options.end());
      launch.env["MC_PASSWORD"] = kPassword;
      launch.input = k.input;
      if (oneProcessor) launch.prefix = {"taskset", "-c", "0"};
      const ProcessResult r = RunCli(launch);
      EXPECT_EQ(r.status, k.status) << k.name << (oneProcessor ? ", one processor: " : ": ") << r.err;
      EXPECT_TRUE(r.out == k.out) << k.name << (oneProcessor ? ", one processor" : "");
    }
  }
}

}  // namespace

// The main of the test programs whose suites run again on other hardware paths. With
// --cpu-paths-of=<primitives> it runs only the suites that cover one of them (see
// tests/support/cpu_paths.h), on the path MEMOCRYPT_CPU stops the machine at; with
// --cpu-rung-below=<setting> it skips the run, with 77, when this machine does not
// reach the rung, as a setting that changes nothing would test the same paths twice.
#include "tests/support/cpu_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/cpu.h"

namespace {

struct Covered {
  std::string suite;
  std::vector<std::string> primitives;
};

std::vector<Covered>& Registry() {
  static std::vector<Covered> registry;
  return registry;
}

std::vector<std::string> Split(std::string_view list) {
  std::vector<std::string> items;
  std::istringstream in{std::string(list)};
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) items.push_back(item);
  return items;
}

// "Fips197/RijndaelKnownAnswer" and "Sha1/HashAlgorithmTest/0" are instances of
// RijndaelKnownAnswer and HashAlgorithmTest.
std::string BaseName(std::string_view suite) {
  std::string base;
  std::istringstream in{std::string(suite)};
  for (std::string part; std::getline(in, part, '/');)
    if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) base = part;
  return base;
}

bool Covers(const Covered& c, const std::vector<std::string>& primitives) {
  for (const std::string& p : c.primitives)
    if (p == "*" || std::find(primitives.begin(), primitives.end(), p) != primitives.end()) return true;
  return false;
}

// The gtest filter of the suites that cover one of the primitives; empty for none.
std::string FilterFor(const std::vector<std::string>& primitives) {
  std::set<std::string> bases;
  for (const Covered& c : Registry())
    if (Covers(c, primitives)) bases.insert(c.suite);
  std::string filter;
  const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
  for (int i = 0; i < tests.total_test_suite_count(); ++i) {
    const std::string name = tests.GetTestSuite(i)->name();
    if (bases.count(BaseName(name))) filter += (filter.empty() ? "" : ":") + name + ".*";
  }
  return filter;
}

// The suites said to cover a path exist, and name only primitives that have a rung
// (MEMOCRYPT_CPU_PRIMITIVES, from tests/cpu_paths.cmake): a suite renamed or a
// primitive misspelt would silently run on the machine's paths only.
TEST(CpuPaths, EveryCoveredSuiteExistsAndEachOfItsPrimitivesHasARung) {
  const std::vector<std::string> known = Split(MEMOCRYPT_CPU_PRIMITIVES);
  std::set<std::string> suites;
  const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
  for (int i = 0; i < tests.total_test_suite_count(); ++i) suites.insert(BaseName(tests.GetTestSuite(i)->name()));
  for (const Covered& c : Registry()) {
    EXPECT_TRUE(suites.count(c.suite)) << "no suite " << c.suite;
    for (const std::string& p : c.primitives)
      EXPECT_TRUE(p == "*" || std::find(known.begin(), known.end(), p) != known.end())
          << c.suite << " covers \"" << p << "\", which no rung of tests/cpu_paths.cmake lists";
  }
}

}  // namespace

bool RegisterCpuPaths(const char* suite, std::initializer_list<const char*> primitives) {
  Registry().push_back({suite, std::vector<std::string>(primitives.begin(), primitives.end())});
  return true;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  bool rung = false, reached = true;
  std::vector<std::string> primitives;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.rfind("--cpu-paths-of=", 0) == 0) {
      rung = true;
      primitives = Split(arg.substr(arg.find('=') + 1));
    } else if (arg.rfind("--cpu-rung-below=", 0) == 0) {
      CpuFeatures below = Cpu();
      MaskCpuFeatures(below, arg.substr(arg.find('=') + 1));
      reached = !(below == Cpu());
    } else {
      std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[i]);
      return 2;
    }
  }
  if (rung) {
    if (!CpuSettingError().empty()) {
      std::fprintf(stderr, "%s\n", CpuSettingError().c_str());
      return 1;
    }
    if (!reached) {
      const char* setting = std::getenv("MEMOCRYPT_CPU");
      std::printf("This machine does not reach the rung of MEMOCRYPT_CPU=%s: skipped.\n", setting ? setting : "");
      return 77;
    }
    const std::string filter = FilterFor(primitives);
    if (filter.empty()) {
      std::printf("No suite here covers a path of this rung.\n");
      return 0;
    }
    GTEST_FLAG_SET(filter, filter);
  }
  return RUN_ALL_TESTS();
}

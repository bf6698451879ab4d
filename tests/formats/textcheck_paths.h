// What the text check's tests share: the paths the check takes in this run,
// and the comparison of two results field by field.
#pragma once

#include <vector>

#include "crypto/cpu.h"
#include "formats/textcheck.h"

// The path of this run, and the portable one, which is last, when that is another. The
// other vector paths are this run's on the other rungs (tests/cpu_paths.cmake).
inline std::vector<CpuFeatures> TextCheckPaths() {
  std::vector<CpuFeatures> paths{Cpu()};
  if (!(Cpu() == CpuFeatures{})) paths.push_back(CpuFeatures{});
  return paths;
}

inline bool SameResult(const TextCheckResult& a, const TextCheckResult& b) {
  return a.ok == b.ok && a.fault == b.fault && a.line == b.line && a.byte == b.byte && a.codePoint == b.codePoint &&
         a.otherwiseText == b.otherwiseText && a.nonAscii == b.nonAscii;
}

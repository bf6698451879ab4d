// What the text check's tests share: every path the check can take on this machine,
// and the comparison of two results field by field.
#pragma once

#include <vector>

#include "crypto/cpu.h"
#include "formats/textcheck.h"

// As the machine runs, with AVX-512 off (the AVX2 path), and all features off (the
// portable path), which is last.
inline std::vector<CpuFeatures> TextCheckPaths() {
  std::vector<CpuFeatures> paths{Cpu()};
  CpuFeatures avx2 = Cpu();
  if (avx2.avx512) {
    MaskCpuFeatures(avx2, "-avx512");
    paths.push_back(avx2);
  }
  paths.push_back(CpuFeatures{});
  return paths;
}

inline bool SameResult(const TextCheckResult& a, const TextCheckResult& b) {
  return a.ok == b.ok && a.fault == b.fault && a.line == b.line && a.byte == b.byte && a.codePoint == b.codePoint &&
         a.otherwiseText == b.otherwiseText && a.nonAscii == b.nonAscii;
}

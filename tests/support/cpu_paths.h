// Which hardware paths a suite exercises. A suite that says it covers a primitive
// (MEMOCRYPT_CPU_PATHS(Base64Vectors, "base64")) runs again on every rung of
// tests/cpu_paths.cmake where that primitive takes a path of its own; "*" runs it on
// every rung. The name is the suite's as written in TEST, TEST_P or TYPED_TEST_P,
// without the name of an instantiation.
#pragma once

#include <initializer_list>

bool RegisterCpuPaths(const char* suite, std::initializer_list<const char*> primitives);

#define MEMOCRYPT_CPU_PATHS(suite, ...) \
  [[maybe_unused]] static const bool memocrypt_cpu_paths_##suite = RegisterCpuPaths(#suite, {__VA_ARGS__})

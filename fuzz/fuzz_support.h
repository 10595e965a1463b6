#pragma once

#include <cstdio>
#include <cstdlib>

#include "tests/support/files.h"

// What the fuzz targets share: a check that stops the run with the property that failed, so
// that libFuzzer keeps the input. Files are read and written with the tests' own helpers.
namespace fuzz {

inline void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

using testsupport::ReadFile;
using testsupport::WriteFile;

}  // namespace fuzz

/*
 * Turns two timings in seconds into two lines on standard output, the second being their quotient.
 */
#include "tests/support/comparison.h"

#include <cstdio>

namespace testsupport {

void PrintComparison(const std::string& name, const std::string& oursLabel, double oursSeconds,
                     const std::string& referenceLabel, double referenceSeconds,
                     const std::string& measured) {
  std::printf("%s: %s %.2f ms, %s %.2f ms (%s)\n", name.c_str(), oursLabel.c_str(), oursSeconds * 1e3,
              referenceLabel.c_str(), referenceSeconds * 1e3, measured.c_str());
  // Below 1 means ours was faster: 0.5 s against 2 s prints 0.25.
  std::printf("%s ratio: %.2f\n", name.c_str(), oursSeconds / referenceSeconds);
}

}  // namespace testsupport

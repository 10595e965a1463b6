#pragma once

#include <string>

namespace testsupport {

// Prints a benchmark's comparison of two timings: a line with both, in milliseconds, and what
// was measured, then "NAME ratio: X", ours over the reference's.
void PrintComparison(const std::string& name, const std::string& oursLabel, double oursSeconds,
                     const std::string& referenceLabel, double referenceSeconds, const std::string& measured);

}  // namespace testsupport

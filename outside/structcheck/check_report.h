#pragma once

// What the checkers print, one line at a time and flushed at once, so that the program reads the
// last file named even when the library then takes the checker down:
//   "check <file>"             before a file is parsed
//   "ok ..."                   the structure parsed; exit status 0
//   "refused <file>: <why>"    the library refused it; exit status 1

#include <sys/resource.h>

#include <cstdio>
#include <string>

namespace structcheck {

constexpr int kOk = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

inline void Line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// A damaged length field asks for gigabytes; the structures themselves are small. (The
// sanitizers reserve far more address space than this, so their builds go without.)
inline void LimitMemory() {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  constexpr rlim_t kMemoryLimitBytes = 1024ull * 1024 * 1024;
  rlimit limit{kMemoryLimitBytes, kMemoryLimitBytes};
  setrlimit(RLIMIT_AS, &limit);
#endif
}

}  // namespace structcheck

#if defined(__SANITIZE_ADDRESS__)
// A checker ends right after its parse, so what the library leaves allocated is no finding. (Each
// checker is one source file, the only one to include this header.)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

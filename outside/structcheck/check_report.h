#pragma once

// What the checkers print, one line at a time and flushed at once, so that the program reads the
// last file named even when the library then takes the checker down:
//   "check <file>"             before a file is parsed
//   "ok ..."                   the structure parsed; exit status 0
//   "refused <file>: <why>"    the library refused it; exit status 1

#include <sys/resource.h>

#include <cstdio>
#include <string>

// GCC names the sanitizers by macros, clang by __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define STRUCTCHECK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STRUCTCHECK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define STRUCTCHECK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define STRUCTCHECK_TSAN 1
#endif
#endif

namespace structcheck {

constexpr int kOk = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

inline void Line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// A damaged length field asks for gigabytes; the structures themselves are small. (The
// sanitizers reserve far more address space than this, so their builds limit each allocation
// instead, below.)
inline void LimitMemory() {
#if !defined(STRUCTCHECK_ASAN) && !defined(STRUCTCHECK_TSAN)
  constexpr rlim_t kMemoryLimitBytes = 1024ull * 1024 * 1024;
  rlimit limit{kMemoryLimitBytes, kMemoryLimitBytes};
  setrlimit(RLIMIT_AS, &limit);
#endif
}

}  // namespace structcheck

#if defined(STRUCTCHECK_ASAN)
// A checker ends right after its parse, so what the library leaves allocated is no finding; an
// allocation beyond the limit above ends it as the limit does. (Each checker is one source file,
// the only one to include this header.)
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0:max_allocation_size_mb=1024:abort_on_error=1";
}
#endif

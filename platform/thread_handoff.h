#pragma once

// Hand-offs between threads that ThreadSanitizer cannot see. Qt's event queue orders a posted
// call after its post through locks and atomics inside Qt, which is not instrumented; without
// these marks every queued call onto another thread would look like a race.
//
// Post a callable to another thread's event loop as HandOff(fn): what the poster did before
// the post then happens before the call. Outside a ThreadSanitizer build both are no-ops and
// HandOff returns fn unchanged.

#include <utility>

#ifdef SUITE_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace platform {

#ifdef SUITE_TSAN

inline void HandOffRelease(const void* token) { __tsan_release(const_cast<void*>(token)); }
inline void HandOffAcquire(const void* token) { __tsan_acquire(const_cast<void*>(token)); }

// Each move into Qt's storage releases on the callable's new address; the call acquires on its
// own address before it reads a member, and the destructor, on whichever thread Qt runs it,
// acquires what the call released.
template <class F>
class HandedOff {
 public:
  explicit HandedOff(F fn) : fn_(std::move(fn)) { HandOffRelease(this); }
  HandedOff(HandedOff&& other) : fn_(std::move(other.fn_)) { HandOffRelease(this); }
  HandedOff(const HandedOff& other) : fn_(other.fn_) { HandOffRelease(this); }
  HandedOff& operator=(const HandedOff&) = delete;
  HandedOff& operator=(HandedOff&&) = delete;
  ~HandedOff() { HandOffAcquire(this); }

  void operator()() {
    HandOffAcquire(this);
    fn_();
    HandOffRelease(this);
  }

 private:
  F fn_;
};

template <class F>
HandedOff<F> HandOff(F fn) {
  return HandedOff<F>(std::move(fn));
}

#else

inline void HandOffRelease(const void*) {}
inline void HandOffAcquire(const void*) {}

template <class F>
F HandOff(F fn) {
  return fn;
}

#endif

}  // namespace platform

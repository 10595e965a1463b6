#include "handset/base_thread.h"

#include <chrono>
#include <system_error>

CBaseThread::~CBaseThread() { StopAndJoin(); }

bool CBaseThread::StartThread() {
  if (IsThreadAlive()) return true;
  try {
    thread_ = std::thread([this] { Execute(); });
  } catch (const std::system_error&) {
    return false;  // no thread: watching does not happen
  }
  return true;
}

bool CBaseThread::IsThreadAlive() { return thread_.joinable() && !stop_.Raised(); }

bool CBaseThread::ShouldStop(int seconds) {
  if (stop_.Raised()) return true;
  for (int i = 0; i < seconds; ++i)
    if (CurrentClock().IdleStep(stop_, std::chrono::milliseconds(1000))) return true;
  return false;
}

void CBaseThread::StopAndJoin() {
  stop_.Raise();
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();  // destroyed from its own body: nothing left to wait for
  else
    thread_.join();
}

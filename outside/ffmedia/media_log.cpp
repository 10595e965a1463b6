#include "outside/ffmedia/media_log.h"

#include <cstdio>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "outside/ffmedia/av_handles.h"

extern "C" {
#include <libavutil/log.h>
}

namespace ffmedia {
namespace {

// Each thread's sink, kept in a table rather than in thread-local storage: the plug-in is
// unloaded at run time, and thread-local blocks of unloaded libraries trip leak checkers.
struct ThreadLog {
  LogSink* sink = nullptr;
  int printPrefix = 1;
};
std::mutex logMutex;  // guards threadLogs
std::unordered_map<std::thread::id, ThreadLog> threadLogs;

LogSink* SwapSink(LogSink* sink) {
  std::lock_guard lock(logMutex);
  auto found = threadLogs.find(std::this_thread::get_id());
  LogSink* previous = found == threadLogs.end() ? nullptr : found->second.sink;
  if (sink) {
    threadLogs[std::this_thread::get_id()].sink = sink;
  } else if (found != threadLogs.end()) {
    threadLogs.erase(found);
  }
  return previous;
}

void OnAvLog(void* object, int level, const char* format, va_list args) {
  if (level > AV_LOG_WARNING) return;
  char line[1024];
  LogSink* sink = nullptr;
  {
    std::lock_guard lock(logMutex);
    auto found = threadLogs.find(std::this_thread::get_id());
    if (found != threadLogs.end()) {
      sink = found->second.sink;
      av_log_format_line2(object, level, format, args, line, sizeof(line), &found->second.printPrefix);
    }
  }
  if (!sink) {
    if (level <= AV_LOG_ERROR) av_log_default_callback(object, level, format, args);
    return;
  }
  (*sink)(line);
}

// Installed while the plug-in is loaded; the default comes back when it unloads.
struct AvLogInstaller {
  AvLogInstaller() { av_log_set_callback(OnAvLog); }
  ~AvLogInstaller() { av_log_set_callback(av_log_default_callback); }
};
AvLogInstaller installer;

}  // namespace

LogScope::LogScope(LogSink sink) : sink_(std::move(sink)) { previous_ = SwapSink(&sink_); }
LogScope::~LogScope() { SwapSink(previous_); }

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return text;
}

}  // namespace ffmedia

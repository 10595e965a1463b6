#include "outside/ffmedia/media_log.h"

#include <cstdio>

#include "outside/ffmedia/av_handles.h"

extern "C" {
#include <libavutil/log.h>
}

namespace ffmedia {
namespace {

thread_local LogSink* currentSink = nullptr;
thread_local int printPrefix = 1;

void OnAvLog(void* object, int level, const char* format, va_list args) {
  if (level > AV_LOG_WARNING) return;
  if (!currentSink) {
    if (level <= AV_LOG_ERROR) av_log_default_callback(object, level, format, args);
    return;
  }
  char line[1024];
  av_log_format_line2(object, level, format, args, line, sizeof(line), &printPrefix);
  (*currentSink)(line);
}

// Installed while the plug-in is loaded; the default comes back when it unloads.
struct AvLogInstaller {
  AvLogInstaller() { av_log_set_callback(OnAvLog); }
  ~AvLogInstaller() { av_log_set_callback(av_log_default_callback); }
};
AvLogInstaller installer;

}  // namespace

LogScope::LogScope(LogSink sink) : previous_(currentSink), sink_(std::move(sink)) { currentSink = &sink_; }
LogScope::~LogScope() { currentSink = previous_; }

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return text;
}

}  // namespace ffmedia

#pragma once

#include <functional>
#include <string>

namespace ffmedia {

using LogSink = std::function<void(const std::string& line)>;

// Routes FFmpeg's messages (warnings and worse) logged on this thread to `sink` while the
// scope lives. Messages of threads without a scope are dropped below errors.
class LogScope {
 public:
  explicit LogScope(LogSink sink);
  ~LogScope();
  LogScope(const LogScope&) = delete;
  LogScope& operator=(const LogScope&) = delete;

 private:
  LogSink* previous_;
  LogSink sink_;
};

}  // namespace ffmedia

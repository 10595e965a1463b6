// Reads a user's media file with FFmpeg's demuxers as the program's probe does (the container,
// then the streams' parameters, which decodes a few frames), in a process of its own with a
// memory limit: a file of a few bytes whose header claims thousands of channels or a huge block
// makes FFmpeg ask for gigabytes. The program probes the file itself only after this one
// answered "ok" (check_report.h).
//
//   mediacheck <file>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "outside/structcheck/check_report.h"

namespace {

using structcheck::Line;

// Larger single allocations fail inside FFmpeg, as a read error; the process is alone here, so
// the library-wide setting touches no other work.
constexpr std::size_t kLargestAllocation = 256u << 20;

std::string Reason(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

int CheckMedia(const std::string& path) {
  Line("check " + path);
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    Line("refused " + path + ": not a readable file");
    return structcheck::kRefused;
  }
  av_log_set_level(AV_LOG_QUIET);
  av_max_alloc(kLargestAllocation);
  AVFormatContext* format = nullptr;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  int result = avformat_open_input(&format, ("file:" + path).c_str(), nullptr, &options);
  av_dict_free(&options);
  if (result < 0) {
    Line("refused " + path + ": " + Reason(result));
    return structcheck::kRefused;
  }
  result = avformat_find_stream_info(format, nullptr);
  avformat_close_input(&format);
  if (result < 0) {
    Line("refused " + path + ": " + Reason(result));
    return structcheck::kRefused;
  }
  Line("ok");
  return structcheck::kOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mediacheck FILE\n");
    return structcheck::kUsage;
  }
  structcheck::LimitMemory();
  return CheckMedia(argv[1]);
}

// The same conversions through "FfConverter" and through the ffmpeg command, side by side:
// wall time and peak memory of each, every run in a child process of its own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/library_loader.h"
#include "platform/temp_folder.h"
#include "plug/i_ff_converter.h"
#include "plug/i_ff_preview.h"
#include "plug/plug_auto_ptr.h"

// Makes a song and a test video with the ffmpeg command, then times two jobs on both sides: a cut
// of the song and a re-encode of the video. Each job describes the same work twice, as a
// TaskOutput for the plug-in and as an argument list for the command. The plug-in side forks and
// the command side spawns, but both end in WaitChild, so time and memory are read the same way. A
// failed run ends its job and makes the exit code 1, while runs measured before it are still
// reported.
extern char** environ;

namespace {

// A default value means failure: the early returns below hand one back, and ok turns true only for
// a child that exited with 0.
struct Measure {
  bool ok = false;
  double seconds = 0;
  long peakKiB = 0;
};

// Waits for a child and reads its time and peak resident memory.
Measure WaitChild(pid_t pid, std::chrono::steady_clock::time_point start) {
  Measure m;
  int status = 0;
  struct rusage usage {};
  // wait4 gives the usage of this one child. getrusage with RUSAGE_CHILDREN would give the largest
  // peak of all children waited for so far, so one large run would hide every smaller one after
  // it.
  if (wait4(pid, &status, 0, &usage) != pid) return m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Linux reports ru_maxrss in KiB, so no conversion is needed.
  m.peakKiB = usage.ru_maxrss;
  // A child killed by a signal fails WIFEXITED, so a crash counts as a failed run although its
  // time and memory are filled in.
  m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return m;
}

Measure RunCommand(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers borrow the strings' own storage, so the arguments must stay unchanged until the
  // spawn returns.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output is silenced; errors still reach the terminal.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The clock starts before the spawn, as it does before the fork in MeasureOurs, so both sides
  // pay for starting their process.
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) return {};
  return WaitChild(pid, start);
}

// N is deduced from the array, so a plain pointer does not compile. Text is cut to N - 1 bytes and
// the rest stays zero, which guarantees a terminator: "ipod" in an 8-byte field gives four letters
// and four zeros.
template <std::size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The iPod profiles: the "ipod" format with AAC ("libfaac") sound in stereo at 44100 Hz, "-async 1".
void SetIpodFormat(TaskFormatHeader* format, int audioBitRate) {
  Put(format->formatName, "ipod");
  Put(format->audioCodecName, "libfaac");
  format->sampleRate = 44100;
  format->channels = 2;
  format->audioBitRate = audioBitRate;
  Put(format->extraParam, " -async 1 ");
}

// The output and the reference must ask for the same work: a rate or size changed in one needs the
// same change in the other, or the ratios compare different conversions.
struct Job {
  std::string name;
  std::string source;
  double start = 0, length = 0;
  TaskOutput output{};
  std::vector<std::string> reference;  // the ffmpeg command, output path last
  int repeats = 1;                     // short jobs run more often: noise weighs more on them
};

// In the child: load the plug-in as the applications do, run one task to its end.
int RunOurs(const Job& job, const std::string& outputPath) {
  // Each failing step returns its own code, from 2 for the load to 6 for the conversion, but
  // WaitChild reduces them all to ok being false.
  if (!platform::LoadLibrary(SUITE_BUNDLE_DIR "/dll/ffmedia.so")) return 2;
  PlugPtr<I_FfPreview> preview;
  PlugPtr<I_FfConverter> converter;
  if (!preview.Create("FfPreview") || !converter.Create("FfConverter")) return 3;
  CIInput input{};
  Put(input.path, job.source);
  // The probe must come before the stream choice below, which reads the counts and ids it fills
  // in.
  if (!preview->Probe(input.path, &input.probe)) return 4;
  input.rangeStart = job.start;
  input.rangeLength = job.length;
  // -1 selects no stream: the song has no video, so its videoCount of 0 gives -1 here. Of several
  // audio streams the first is taken.
  input.videoStreamId = input.probe.videoCount ? input.probe.videoId : -1;
  input.audioStreamId = input.probe.audioCount ? input.probe.audio[0].id : -1;
  input.subtitleStreamId = -1;
  // The job is const and shared by its repeats, so the path of this run goes into a copy.
  TaskOutput output = job.output;
  Put(output.outputPath, outputPath);
  ConverterSetup setup{};
  converter->SetUp(&setup);
  converter->AddTask(&output, &input);
  if (!converter->Start()) return 5;
  double seconds = 0;
  std::int32_t task = 0, end = 0;
  // Any state other than running ends the loop, and only finished counts as success. An end that
  // falls within a sleep is noticed up to about 5 ms late, which adds to our time.
  while ((end = converter->Poll(&seconds, &task)) == kConvertRunning)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the dialogs' poll timer
  return end == kConvertFinished ? 0 : 6;
}

Measure MeasureOurs(const Job& job, const std::string& outputPath) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) return {};
  // _exit leaves the stdio buffers copied by the fork unflushed; a normal exit could print the
  // parent's pending lines a second time.
  if (pid == 0) _exit(RunOurs(job, outputPath));
  return WaitChild(pid, start);
}

bool Make(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
  return RunCommand(arguments).ok;
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  // The cut has to lie inside the song: 60 + 30 of 240 seconds, or 5 + 5 of 20 in quick mode.
  const int audioSeconds = quick ? 20 : 240, cutStart = quick ? 5 : 60, cutLength = quick ? 5 : 30;
  const int videoSeconds = quick ? 3 : 60;

  platform::TempFolder temp("convert-bench");
  const std::string f = temp.path();
  const std::string mp3 = f + "song.mp3", video = f + "clip.mp4";
  if (!Make({"-f", "lavfi", "-i",
             "anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:duration=" + std::to_string(audioSeconds),
             "-f", "lavfi", "-i",
             "sine=frequency=523:sample_rate=44100:duration=" + std::to_string(audioSeconds),
             "-filter_complex", "amix=inputs=2,aformat=channel_layouts=stereo", "-c:a", "libmp3lame", "-b:a",
             "192k", mp3}) ||
      !Make({"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25:duration=" + std::to_string(videoSeconds),
             "-f", "lavfi", "-i",
             "anoisesrc=color=pink:amplitude=0.2:sample_rate=44100:duration=" + std::to_string(videoSeconds),
             "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", "-ac", "2", "-shortest", video})) {
    std::fprintf(stderr, "cannot make the sources with the ffmpeg command\n");
    return 1;
  }

  std::vector<Job> jobs;
  {
    Job ring;
    ring.name = "ringtone";
    ring.repeats = quick ? 1 : 9;
    ring.source = mp3;
    ring.start = cutStart;
    ring.length = cutLength;
    SetIpodFormat(&ring.output.format, 64000);
    ring.output.format.audioFormat = 1;
    // Placed before -i, -ss and -t apply to the input, so ffmpeg seeks to the cut instead of
    // decoding everything ahead of it.
    ring.reference = {"ffmpeg",
                      "-nostdin",
                      "-v",
                      "error",
                      "-y",
                      "-ss",
                      std::to_string(cutStart),
                      "-t",
                      std::to_string(cutLength),
                      "-i",
                      mp3,
                      "-vn",
                      "-c:a",
                      "aac",
                      "-b:a",
                      "64k",
                      "-ar",
                      "44100",
                      "-ac",
                      "2",
                      "-f",
                      "ipod"};
    jobs.push_back(ring);
  }
  {
    Job ipod;
    ipod.name = "ipod_video";
    ipod.repeats = quick ? 1 : 5;
    ipod.source = video;
    ipod.length = videoSeconds;
    SetIpodFormat(&ipod.output.format, 128000);
    Put(ipod.output.format.videoCodecName, "libx264");
    ipod.output.format.width = 640;
    ipod.output.format.height = 480;
    ipod.output.format.frameRate = 25;
    // This field counts in thousands, unlike the audio rate: 1500 matches the reference's 1500k,
    // while 128000 matches its 128k.
    ipod.output.format.videoBitRate = 1500;
    // Ours encodes Baseline level 3.0, the iPod's video profile: the reference is told the same.
    ipod.reference = {"ffmpeg",  "-nostdin",   "-v",       "error",  "-y",  "-i",   video,   "-c:v",
                      "libx264", "-profile:v", "baseline", "-level", "3.0", "-b:v", "1500k", "-s",
                      "640x480", "-r",         "25",       "-c:a",   "aac", "-b:a", "128k",  "-ar",
                      "44100",   "-ac",        "2",        "-f",     "ipod"};
    jobs.push_back(ipod);
  }

  bool allOk = true;
  for (const Job& job : jobs) {
    std::vector<double> ours, theirs;
    long oursPeak = 0, theirsPeak = 0;
    for (int r = 0; r < job.repeats; ++r) {
      std::string ourPath = f + job.name + "_ours.m4v", theirPath = f + job.name + "_ffmpeg.m4v";
      // The output path is added to a copy, since the job's own list is used again in the next
      // round.
      std::vector<std::string> command = job.reference;
      command.push_back(theirPath);
      // Alternating the order spreads the machine's other load over both sides.
      Measure a, b;
      if (r % 2 == 0) {
        a = MeasureOurs(job, ourPath);
        b = RunCommand(command);
      } else {
        b = RunCommand(command);
        a = MeasureOurs(job, ourPath);
      }
      // Leaving the loop here keeps the rounds already stored, so a job that fails in its third
      // round still reports two.
      if (!a.ok || !b.ok) {
        std::fprintf(stderr, "%s: a run failed (ours %d, ffmpeg %d)\n", job.name.c_str(), a.ok, b.ok);
        allOk = false;
        break;
      }
      ours.push_back(a.seconds);
      theirs.push_back(b.seconds);
      // Memory keeps the largest peak of the runs, while time keeps the smallest.
      oursPeak = std::max(oursPeak, a.peakKiB);
      theirsPeak = std::max(theirsPeak, b.peakKiB);
      unlink(ourPath.c_str());
      unlink(theirPath.c_str());
    }
    // Empty only when the very first round failed; min_element would then return the end, which
    // must not be dereferenced.
    if (ours.empty()) continue;
    // The fastest of the runs: other load on the machine only ever adds time.
    double oursTime = *std::min_element(ours.begin(), ours.end());
    double theirsTime = *std::min_element(theirs.begin(), theirs.end());
    std::printf(
        "%s compares: our converter plug-in in a child process against the ffmpeg command with the"
        " same codecs, profile, sizes and rates (wall time of the fastest run, peak resident memory)\n",
        job.name.c_str());
    std::printf("%s: ours %.3f s, %ld KiB; ffmpeg %.3f s, %ld KiB\n", job.name.c_str(), oursTime, oursPeak,
                theirsTime, theirsPeak);
    // Below 1 means ours was faster: 1.5 s against 2.0 s prints 0.750.
    std::printf("%s_time ratio: %.3f\n", job.name.c_str(), oursTime / theirsTime);
    std::printf("%s_memory ratio: %.3f\n", job.name.c_str(), double(oursPeak) / double(theirsPeak));
  }
  return allOk ? 0 : 1;
}

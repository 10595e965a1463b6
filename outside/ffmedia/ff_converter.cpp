/*
 * Runs a list of conversion tasks on a worker thread and reports to a polling caller. Setup and
 * tasks are taken until Start, which freezes them and launches Work. The worker leaves log text,
 * the newest preview frame and its results behind mutex_, and Poll collects them and calls the
 * event handler on the caller's own thread. Once finished_ is set, Poll gives the end code and
 * GetResults the outcome of each task.
 */
#include "outside/ffmedia/ff_converter.h"

#include <algorithm>
#include <cstring>

namespace ffmedia {
namespace {

// A log that nobody polls must not grow without bound.
constexpr std::size_t kMaxPendingLog = 1 << 20;

}  // namespace

// The worker uses this object's members, so it must have ended before they go; destroying a
// joinable std::thread would also end the program.
FfConverter::~FfConverter() {
  control_.Stop();
  Join();
}

void FfConverter::Join() {
  if (worker_.joinable()) worker_.join();
}

void FfConverter::SetUp(const ConverterSetup* setup) {
  if (!setup || started_) return;
  events_ = setup->events;
  control_.preview = setup->preview != 0;
  control_.previewWidth = std::clamp(setup->previewWidth, 0, 4096);
  control_.previewHeight = std::clamp(setup->previewHeight, 0, 4096);
}

void FfConverter::AddTask(const TaskOutput* output, const CIInput* input) {
  // The worker walks tasks_ without the lock, so the list must not change once it has started.
  if (!output || !input || started_) return;
  tasks_.push_back({*output, {*input}});
}

void FfConverter::AddMultiTask(const TaskOutput* output, std::int32_t count, const CIInput* inputs) {
  if (!output || started_) return;
  TaskRequest request{*output, {}};
  if (inputs && count > 0) request.inputs.assign(inputs, inputs + count);
  tasks_.push_back(std::move(request));  // with no input it fails, keeping the numbering
}

bool FfConverter::Start() {
  if (started_) return false;
  started_ = true;
  // Results and callbacks are in place before the thread starts, since Work uses them at once.
  results_.assign(tasks_.size(), 0);
  control_.log = [this](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The limit is tested before adding, so the last line may pass it; further lines are dropped
    // until a poll empties the log.
    if (pendingLog_.size() < kMaxPendingLog) pendingLog_ += line;
  };
  control_.frame = [this](std::vector<std::uint8_t>&& pixels) {
    std::lock_guard<std::mutex> lock(mutex_);
    pendingFrame_ = std::move(pixels);  // only the newest frame is worth showing
  };
  try {
    worker_ = std::thread(&FfConverter::Work, this);
  } catch (...) {
    // Start still returns true when no thread can be made; the failure reaches the caller as the
    // end code from Poll.
    std::lock_guard<std::mutex> lock(mutex_);
    endCode_ = kConvertFailed;
    finished_ = true;
  }
  return true;
}

void FfConverter::Work() {
  bool allDone = true;
  for (std::size_t i = 0; i < tasks_.size() && !control_.stop; ++i) {
    currentTask_ = static_cast<int>(i);
    control_.seconds = 0;
    control_.log(
        "Task " + std::to_string(i) + ": " +
        std::string(tasks_[i].output.outputPath, strnlen(tasks_[i].output.outputPath, kMediaPathSize)) +
        "\n");
    bool ok = false;
    try {
      ok = RunTask(tasks_[i], control_);
    } catch (...) {
      control_.log("Error: the task failed\n");
    }
    // Taken after the task has run, because the log and frame callbacks lock the same mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    results_[i] = ok ? 1 : 0;
    allDone = allDone && ok;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // A stop outranks the results; tasks not reached keep their 0.
  endCode_ = control_.stop ? kConvertStopped : allDone ? kConvertFinished : kConvertFailed;
  finished_ = true;
}

void FfConverter::Stop() {
  control_.Stop();
  Join();
  // Stopping before Start uses the object up: a later Start returns false, and all results are 0.
  if (!started_) {
    started_ = true;
    results_.assign(tasks_.size(), 0);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!finished_) endCode_ = kConvertStopped;  // a run that had already ended keeps its end
  finished_ = true;
}

void FfConverter::DeliverEvents() {
  std::string log;
  std::vector<std::uint8_t> frame;
  {
    // The lock covers just the swaps, so a slow handler does not hold up the worker.
    std::lock_guard<std::mutex> lock(mutex_);
    log.swap(pendingLog_);
    frame.swap(pendingFrame_);
  }
  if (!events_) return;
  if (!frame.empty() && control_.preview)
    events_->OnFrame(frame.data(), static_cast<std::int32_t>(frame.size()));
  if (!log.empty()) events_->OnLog(log.c_str());
}

std::int32_t FfConverter::Poll(double* seconds, std::int32_t* task) {
  if (!started_) return kConvertFailed;
  // Read once, before the delivery: a run that ends during it has logged lines the delivery
  // missed, so the end is reported by the next poll, after them.
  const bool finished = finished_;
  if (finished) Join();
  DeliverEvents();
  if (finished) {
    std::lock_guard<std::mutex> lock(mutex_);
    return endCode_;
  }
  if (seconds) *seconds = control_.seconds;
  if (task) *task = currentTask_;
  return kConvertRunning;
}

void FfConverter::Pause() { control_.SetPaused(true); }
void FfConverter::Resume() { control_.SetPaused(false); }
void FfConverter::TogglePreview() { control_.preview = !control_.preview; }

// Works once the run has ended. Entries beyond the tasks are filled with 0: a count of 5 for 3
// tasks gets two zeros at the end. A count of 0 with null `results` just asks whether the run is
// over.
bool FfConverter::GetResults(std::int32_t count, std::int32_t* results) {
  if (!finished_ || count < 0 || (!results && count > 0)) return false;
  Join();
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t n = std::min(static_cast<std::size_t>(count), results_.size());
  if (count > 0) {
    std::copy_n(results_.begin(), n, results);
    std::fill(results + n, results + count, 0);
  }
  return true;
}

}  // namespace ffmedia

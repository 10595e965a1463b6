#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outside/ffmedia/transcoder.h"
#include "plug/i_ff_converter.h"
#include "plug/plug_module.h"

namespace ffmedia {

// "FfConverter": the tasks run one after another on one worker thread. Events are queued by
// the worker and delivered inside Poll, on the polling thread.
class FfConverter : public PlugModule<I_FfConverter> {
 public:
  FfConverter() = default;
  ~FfConverter() override;

  void Reserved3() override {}
  void SetUp(const ConverterSetup* setup) override;
  void AddTask(const TaskOutput* output, const CIInput* input) override;
  void AddMultiTask(const TaskOutput* output, std::int32_t count, const CIInput* inputs) override;
  bool Start() override;
  void Stop() override;
  std::int32_t Poll(double* seconds, std::int32_t* task) override;
  void Pause() override;
  void Resume() override;
  void TogglePreview() override;
  bool GetResults(std::int32_t count, std::int32_t* results) override;

 private:
  void Work();
  void Join();
  void DeliverEvents();

  FfConvertEvent* events_ = nullptr;
  std::vector<TaskRequest> tasks_;  // fixed once started
  std::thread worker_;
  bool started_ = false;
  TaskControl control_;
  std::atomic<int> currentTask_{0};
  std::atomic<bool> finished_{false};

  std::mutex mutex_;  // guards the fields below: written by the worker, read by the poller
  std::vector<std::int32_t> results_;
  std::int32_t endCode_ = kConvertRunning;
  std::string pendingLog_;
  std::vector<std::uint8_t> pendingFrame_;
};

}  // namespace ffmedia

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "courier/jobs/transfer/progress_task.h"

class IProgress;
class IPodContainer;
class IPodDevice;
class IPodMedium;

namespace platform {
class TempFolder;
}

// The transfer worker: works off a job's items one by one on a thread of its own and reports
// to its IProgress. Jobs that change a device's database (tasks 1 to 4) run as one batch of
// that device: committed at the end, rolled back when an item fails fatally or the commit
// fails. Made suspended; the window's show resumes it (TProgressForm1::CreateWorker).
//
// Use, on the main thread: make the window, CreateWorker, one starter, free the window. Each
// starter runs the job under the window and answers how many items were done (0 after a
// rollback).
class DoProgress {
 public:
  enum Task : std::uint8_t {
    kCopyToPC = 0,
    kAddFiles = 1,
    kCopyToiPod = 2,
    kDeleteTracks = 3,
    kAddTracksToPlaylist = 4,
    kImportToITunes = 5,
  };
  // The worker's own result codes, beside TrackVault's.
  static constexpr std::uint8_t kUnknownTask = 6;
  static constexpr std::uint8_t kUnsupportedFile = 7;
  static constexpr std::uint8_t kEmptyFile = 8;
  static constexpr std::uint8_t kNoVideoOnModel = 10;  // a video for a model that plays none

  // Why items failed, where a reason is known: the first one met.
  enum FailureReason : std::uint8_t { kNoReason = 0, kDeviceFull = 1, kPlaysNoVideo = 2 };

  // Runs fn on the main thread and returns after it ran.
  using Synchronizer = std::function<void(const std::function<void()>& fn)>;

  DoProgress();
  // Waits for the thread. It must have no main-thread call pending, which holds once OnEnd ran.
  ~DoProgress();
  DoProgress(const DoProgress&) = delete;
  DoProgress& operator=(const DoProgress&) = delete;

  void SetProgress(IProgress* progress) { progress_ = progress; }

  // The task starters. The items stay the caller's and must outlive the call.
  std::int32_t CopyToPC(IPodDevice* device, IPodContainer* container, const std::u16string& folder,
                        const ProgressTaskList& items);
  std::int32_t AddFiles(IPodDevice* device, IPodContainer* container, const ProgressTaskList& items);
  // `container` may be null (dropped onto a device node): each track then goes to the target's
  // category of its own kind, or its first category.
  std::int32_t CopyToiPod(IPodDevice* device, IPodContainer* container, const ProgressTaskList& items,
                          IPodMedium* medium, IPodDevice* sourceDevice);
  std::int32_t DeleteTracks(IPodDevice* device, IPodContainer* container, const ProgressTaskList& items);
  std::int32_t AddTracksToPlaylist(IPodDevice* device, IPodContainer* playlist,
                                   const ProgressTaskList& items);
  std::int32_t ImportToITunes(IPodDevice* device, const std::u16string& folder,
                              const ProgressTaskList& items);

  std::uint8_t TaskKind() const { return task_; }
  // The number of items of the job, kept after the starter returned.
  std::int32_t ItemCount() const { return itemCount_; }
  // The reason of the job's failed items (FailureReason); read once the job has ended.
  std::uint8_t Reason() const { return reason_.load(); }
  // The item being worked, for OnItem; null before the first.
  const ProgressTask* Current() const { return current_; }
  std::int32_t DoneCount() const { return doneCount_.load(); }

  // Starts the thread; later calls do nothing. False when no thread could be started.
  bool Resume();
  bool Started() const { return started_; }
  bool Finished() const { return finished_.load(); }
  // Waits for the thread to end; never call it from the worker or while it waits for this thread.
  void WaitFor();

  // Injected for tests: how notifications reach the main thread (ui::CallOnMainThread by
  // default) and how the worker waits while paused (100 ms by default).
  void SetSynchronizer(Synchronizer synchronizer) { synchronize_ = std::move(synchronizer); }
  void SetPauseWait(std::function<void()> wait) { pauseWait_ = std::move(wait); }

 private:
  std::int32_t Start(std::uint8_t task, IPodDevice* device, IPodContainer* container,
                     const std::u16string& folder, const ProgressTaskList& items);
  void Execute();
  void RunJob();
  bool Open();
  void Close(bool error);
  bool WorkItem(const ProgressTask& task);
  std::uint8_t WorkCode(const ProgressTask& task);
  std::uint8_t AddOneFile(const std::u16string& path);
  std::uint8_t CopyTrackToDevice(std::uint32_t key);
  IPodContainer* SourceCategoryOf(std::uint32_t key) const;
  IPodContainer* TargetCategoryFor(std::uint32_t kind) const;
  // Runs a notification on the main thread; false when it failed.
  bool Notify(void (IProgress::*notification)());

  IProgress* progress_ = nullptr;
  std::atomic<std::int32_t> doneCount_{0};
  std::atomic<std::uint8_t> reason_{kNoReason};
  std::uint8_t task_ = kCopyToPC;
  IPodDevice* device_ = nullptr;
  IPodContainer* container_ = nullptr;
  std::u16string folder_;
  const ProgressTaskList* tasks_ = nullptr;
  std::int32_t itemCount_ = 0;
  IPodMedium* medium_ = nullptr;
  IPodDevice* sourceDevice_ = nullptr;
  const ProgressTask* current_ = nullptr;

  // Task 2 passes each track through this private folder; it goes with the job.
  std::unique_ptr<platform::TempFolder> passFolder_;
  std::uint32_t passCount_ = 0;

  Synchronizer synchronize_;
  std::function<void()> pauseWait_;
  std::thread thread_;
  bool started_ = false;  // main thread only
  std::atomic<bool> finished_{false};
};

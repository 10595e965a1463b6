/*
 * Runs one transfer job on a worker thread while the main thread stays in the progress window's
 * modal loop. A starter stores the job in the fields and calls RunModal; showing the window calls
 * Resume, and the new thread goes through Open, one WorkItem per list entry, and Close. The job
 * fields are written before the thread starts, so they need no lock, while the counters and the
 * failure reason are atomic. Window updates go through the synchronizer, which holds the worker
 * until the main thread has run them.
 */
#include "courier/jobs/transfer/do_progress.h"

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <system_error>

#include "courier/jobs/helpers/file_size.h"
#include "courier/jobs/transfer/i_progress.h"
#include "platform/com.h"
#include "platform/folder_search.h"
#include "platform/temp_folder.h"
#include "platform/text.h"
#include "plug/track_vault.h"
#include "ui/main_thread.h"

namespace {

// How long the worker waits before asking again whether the pause is over.
constexpr auto kPauseWait = std::chrono::milliseconds(100);

}  // namespace

// Both functions are called from the worker without a lock, so a replacement has to be set before
// Resume.
DoProgress::DoProgress()
    : synchronize_([](const std::function<void()>& fn) { ui::CallOnMainThread(fn); }),
      pauseWait_([] { std::this_thread::sleep_for(kPauseWait); }) {}

// Destroying a std::thread that is still joinable would terminate the program, hence the join
// first.
DoProgress::~DoProgress() { WaitFor(); }

bool DoProgress::Resume() {
  if (started_) return true;
  try {
    thread_ = std::thread([this] { Execute(); });
  } catch (const std::system_error&) {
    return false;
  }
  // Set only after the thread exists, so a failed start can be tried again. It is never cleared:
  // one object runs one job.
  started_ = true;
  return true;
}

void DoProgress::WaitFor() {
  // A thread that was never started or is already joined is not joinable, and a thread cannot join
  // itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::int32_t DoProgress::Start(std::uint8_t task, IPodDevice* device, IPodContainer* container,
                               const std::u16string& folder, const ProgressTaskList& items) {
  // Without a window nothing would call Resume, and a second job would overwrite fields the thread
  // may be reading.
  if (progress_ == nullptr || started_) return 0;
  task_ = task;
  device_ = device;
  container_ = container;
  folder_ = folder;
  tasks_ = &items;
  itemCount_ = static_cast<std::int32_t>(items.size());
  doneCount_ = 0;
  // Blocks until the window has closed. The thread starts from inside this call, so every job
  // field must be set above it.
  progress_->RunModal();
  return doneCount_.load();
}

std::int32_t DoProgress::CopyToPC(IPodDevice* device, IPodContainer* container, const std::u16string& folder,
                                  const ProgressTaskList& items) {
  return Start(kCopyToPC, device, container, folder, items);
}

std::int32_t DoProgress::AddFiles(IPodDevice* device, IPodContainer* container,
                                  const ProgressTaskList& items) {
  return Start(kAddFiles, device, container, std::u16string(), items);
}

std::int32_t DoProgress::CopyToiPod(IPodDevice* device, IPodContainer* container,
                                    const ProgressTaskList& items, IPodMedium* medium,
                                    IPodDevice* sourceDevice) {
  // Stored before Start, because Start comes back only when the job is over.
  medium_ = medium;
  sourceDevice_ = sourceDevice;
  return Start(kCopyToiPod, device, container, std::u16string(), items);
}

std::int32_t DoProgress::DeleteTracks(IPodDevice* device, IPodContainer* container,
                                      const ProgressTaskList& items) {
  return Start(kDeleteTracks, device, container, std::u16string(), items);
}

std::int32_t DoProgress::AddTracksToPlaylist(IPodDevice* device, IPodContainer* playlist,
                                             const ProgressTaskList& items) {
  return Start(kAddTracksToPlaylist, device, playlist, std::u16string(), items);
}

std::int32_t DoProgress::ImportToITunes(IPodDevice* device, const std::u16string& folder,
                                        const ProgressTaskList& items) {
  return Start(kImportToITunes, device, nullptr, folder, items);
}

// Turns an exception from the window or the synchronizer into false. Only Close acts on the
// result, for OnSync.
bool DoProgress::Notify(void (IProgress::*notification)()) {
  try {
    synchronize_([this, notification] { (progress_->*notification)(); });
    return true;
  } catch (...) {
    return false;
  }
}

void DoProgress::Execute() {
  platform::CoInitialize();
  try {
    RunJob();
  } catch (...) {
    // Nothing may leave the thread; the job's own faults are handled inside RunJob.
  }
  passFolder_.reset();
  platform::CoUninitialize();
  // Set before the wake-up call is posted: a main thread woken earlier could still read false and
  // go back to waiting.
  finished_ = true;
  // Wakes a main thread that waits for the end in its own event loop.
  ui::PostToMainThread([] {});
}

void DoProgress::RunJob() {
  static const ProgressTaskList kNoItems;
  const ProgressTaskList& tasks = tasks_ ? *tasks_ : kNoItems;
  Notify(&IProgress::OnBegin);
  // When Open fails, no item is tried and Close is skipped. A list of 5 then ends with 0 done and
  // 0 failed, which the window shows as 5 canceled.
  const bool ok = Open();
  if (ok) {
    bool error = false;
    try {
      for (const ProgressTask& task : tasks) {
        while (progress_->IsPaused()) pauseWait_();
        // Checked after the pause, so the user's answer to the stop question is known by now.
        // Stopping is no error: after 3 of 10 items, Close still commits those 3.
        if (progress_->IsStopped()) break;
        if (!WorkItem(task)) {
          error = true;
          break;
        }
      }
    } catch (...) {
      error = true;
    }
    Close(error);
  }
  // Sent even when Open failed, because the window refuses to close until OnEnd has run.
  Notify(&IProgress::OnEnd);
}

bool DoProgress::Open() {
  switch (task_) {
    case kCopyToPC:
      return true;
    case kImportToITunes:
      return device_ != nullptr && device_->BeginITunesExport();
    case kCopyToiPod:
      // Made before BeginUpdate, so a missing folder ends the job with no batch open on the
      // device.
      passFolder_ = std::make_unique<platform::TempFolder>("copytodevice");
      if (passFolder_->path().empty()) return false;
      [[fallthrough]];
    case kAddFiles:
    case kDeleteTracks:
    case kAddTracksToPlaylist:
      return device_ != nullptr && device_->BeginUpdate();
    default:
      // An unknown task gets through here; WorkCode then fails each of its items with
      // kUnknownTask.
      return true;
  }
}

void DoProgress::Close(bool error) {
  switch (task_) {
    case kImportToITunes:
      // The export ends the same way with or without an error, and the counts stay as they are.
      device_->EndITunesExport();
      return;
    case kAddFiles:
    case kCopyToiPod:
    case kDeleteTracks:
    case kAddTracksToPlaylist:
      break;
    default:
      return;
  }
  // A failing notification must not leave the batch open.
  if (!error) error = !Notify(&IProgress::OnSync) || !device_->CommitUpdate();
  if (error) {
    Notify(&IProgress::OnRollback);
    device_->RollbackUpdate();
    // Items done before the rollback are moved to the failed count. With 5 done and a fatal sixth,
    // the window goes from 5 and 1 to 0 and 6, and the starter returns 0.
    const std::int32_t done = doneCount_.load();
    progress_->AddSucceeded(-done);
    progress_->AddFailed(done);
    doneCount_ = 0;
  }
}

// Returns false only for kIPodRollback, which ends the loop and undoes the batch. Any other
// failure is counted and the next item follows.
bool DoProgress::WorkItem(const ProgressTask& task) {
  current_ = &task;
  // Starts as the fatal code, so an exception below leaves it in place.
  std::uint8_t code = kIPodRollback;
  try {
    synchronize_([this, &task] { progress_->OnItem(task); });
    code = WorkCode(task);
  } catch (...) {
    // A fault inside the item breaks the batch, and the item counts as failed with it.
  }
  if (code == kIPodOk) {
    ++doneCount_;
    progress_->AddSucceeded(1);
    return true;
  }
  // The fatal item failed as well: it counts as failed, not as cancelled.
  progress_->AddFailed(1);
  const std::uint8_t reason = code == kIPodNoSpace      ? kDeviceFull
                              : code == kNoVideoOnModel ? kPlaysNoVideo
                                                        : kNoReason;
  std::uint8_t none = kNoReason;
  // Stores the reason only while none is set: if the device is full first and a video is refused
  // later, kDeviceFull stays.
  if (reason != kNoReason) reason_.compare_exchange_strong(none, reason);
  return code != kIPodRollback;
}

std::uint8_t DoProgress::WorkCode(const ProgressTask& task) {
  const std::uint32_t key = task.item;
  switch (task_) {
    case kCopyToPC:
      if (container_ == nullptr) return kIPodBadArgument;
      return container_->ExportTrack(folder_.c_str(), key);
    case kAddFiles:
      return AddOneFile(task.text);
    case kCopyToiPod:
      return CopyTrackToDevice(key);
    case kDeleteTracks:
      if (container_ == nullptr) return kIPodBadArgument;
      return container_->RemoveTrack(key);
    case kAddTracksToPlaylist:
      // Open has already turned down a null device for this task, so it is not checked again.
      return device_->AddTrackToPlaylist(key, container_, 0);
    case kImportToITunes:
      return device_->ExportForITunes(folder_.c_str(), key);
    default:
      return kUnknownTask;
  }
}

// Missing paths, folders and zero-length files all give kEmptyFile. stat follows symbolic links,
// so a link to a regular file passes.
std::uint8_t DoProgress::AddOneFile(const std::u16string& path) {
  // Only a regular file is opened: opening a named pipe or a device would hang the job.
  struct stat info {};
  if (stat(platform::Utf16ToUtf8(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return kEmptyFile;
  if (FileSizeOf(path) == 0) return kEmptyFile;
  if (container_ == nullptr) return kIPodBadArgument;
  if (!container_->IsSupportedFile(path.c_str())) return kUnsupportedFile;
  return container_->AddFile(path.c_str());
}

// The key does not tell which category holds the track, so each is asked in turn and the first
// match wins.
IPodContainer* DoProgress::SourceCategoryOf(std::uint32_t key) const {
  if (sourceDevice_ == nullptr) return nullptr;
  const std::uint32_t count = sourceDevice_->GetCategoryCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    IPodListEntry* entry = sourceDevice_->GetCategory(i);
    IPodContainer* category = entry ? sourceDevice_->GetContainer(entry->GetId(), true) : nullptr;
    if (category != nullptr && category->GetTrack(key) != nullptr) return category;
  }
  return nullptr;
}

// Falls back to the first category when the device has none of this kind; null when it has no
// category at all.
IPodContainer* DoProgress::TargetCategoryFor(std::uint32_t kind) const {
  if (IPodContainer* same = device_->GetContainer(kind, true)) return same;
  IPodListEntry* first = device_->GetCategoryCount() > 0 ? device_->GetCategory(0) : nullptr;
  return first ? device_->GetContainer(first->GetId(), true) : nullptr;
}

// The track leaves the source device as a file in a folder of its own inside the job's private
// folder, goes into the target's list from there, and the file is removed again.
std::uint8_t DoProgress::CopyTrackToDevice(std::uint32_t key) {
  IPodContainer* source = SourceCategoryOf(key);
  if (source == nullptr) return kIPodNotFound;
  // A device chosen as a whole stands for its first category; a track of another kind goes into
  // the category of its own kind there, as the list it came from was.
  IPodContainer* target = container_;
  if (target == nullptr || (target->IsMaster() && target->GetKind() != source->GetKind()))
    target = TargetCategoryFor(source->GetKind());
  if (target == nullptr) return kIPodRefused;
  // Asked before the export, so a refused video costs no copying. When the device gives no info,
  // the video is let through.
  if (source->GetKind() == kIPodKindVideo) {
    IPodDeviceInfo* info = device_->GetInfo();
    if (info != nullptr && !info->PlaysVideo()) return kNoVideoOnModel;
  }
  // A numbered folder per track, 1 for the first, lets the search below meet only this track's
  // file.
  const std::string folder = passFolder_->path() + std::to_string(++passCount_) + "/";
  if (mkdir(folder.c_str(), 0700) != 0) return kIPodFileError;
  std::uint8_t code = source->ExportTrack(platform::Utf8ToUtf16(folder).c_str(), key);
  // A fault of the source device says nothing about the target's batch.
  if (code == kIPodRollback) code = kIPodFileError;
  if (code == kIPodOk) {
    std::string file;
    // ExportTrack returns only a code, so the name of the file it wrote has to be looked up.
    for (const platform::FoundFile& found : platform::FindFiles(folder, "*"))
      if ((found.attributes & platform::kAttributeDirectory) == 0) file = folder + found.name;
    // Unlike the export's code, a kIPodRollback from the target is passed on and ends the batch.
    code = file.empty() ? std::uint8_t{kIPodFileError} : target->AddFile(platform::Utf8ToUtf16(file).c_str());
  }
  // Reached after a failed export too, so partial files do not pile up during a long job.
  platform::RemoveTree(folder);
  return code;
}

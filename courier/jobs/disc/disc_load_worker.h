#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "courier/jobs/profiles/profile_setting.h"

class DiscLoadDialog;
class TVirtualStringTreeHelper;

// One disc load: the model it fills, the disc's IFO files, the profile its items get, the
// loader's value, and the loader's parse, which fills the model's titles and DVD module.
struct DiscLoadRequest {
  TVirtualStringTreeHelper* model = nullptr;
  std::vector<std::u16string> ifoFiles;
  ProfileSetting profile;
  std::int32_t value = 0;
  std::function<void(const DiscLoadRequest& request)> parse;
};

// Before a load: false when there is nothing to load or the load mode question cancels it;
// otherwise the previous disc's rows and items are gone and the disc name is empty.
bool BeginDiscLoad(TVirtualStringTreeHelper& model, const std::vector<std::u16string>& ifoFiles);
// After the wait dialog closed: the loaded titles go under a header of the disc.
void FinishDiscLoad(TVirtualStringTreeHelper& model);

// Runs the parse of one request on a thread of its own while the wait dialog shows. The
// DVD module's callbacks reach this load's model; the end of the load is handed to the
// dialog on the main thread. The destructor waits for the thread.
class DiscLoadWorker {
 public:
  DiscLoadWorker() = default;
  ~DiscLoadWorker();
  DiscLoadWorker(const DiscLoadWorker&) = delete;
  DiscLoadWorker& operator=(const DiscLoadWorker&) = delete;

  // Called when the dialog opens. When no thread can be started the dialog is told at once
  // that the load has finished.
  void StartDiscLoadThread(DiscLoadDialog* dialog, DiscLoadRequest request);
  void Wait();

 private:
  std::thread thread_;
};

// The plain callbacks handed to the DVD module: whether the running load was cancelled
// (0 without a load), and the menu progress (0 stops: no load, or cancelled).
std::int32_t DiscLoadCancelled();
std::int32_t DiscMenuProgress(std::int32_t index, std::int32_t count);

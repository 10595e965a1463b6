/*
 * Runs a disc parse on its own thread and links it to the wait dialog. BeginDiscLoad clears the
 * old disc from the model, the worker parses, and FinishDiscLoad moves the found titles into the
 * list. Progress and cancel calls carry no context, so they find the dialog through
 * g_loadingModel.
 */
#include "courier/jobs/disc/disc_load_worker.h"

#include <atomic>
#include <cstdio>
#include <system_error>

#include "courier/jobs/disc/disc_load_dialog.h"
#include "courier/jobs/medialist/virtual_string_tree_helper.h"
#include "ui/main_thread.h"

namespace {

// The model of the load that runs now. It belongs to the load, not to whichever model was
// made or destroyed last, so two lists open at once never answer for each other.
std::atomic<TVirtualStringTreeHelper*> g_loadingModel{nullptr};

DiscLoadDialog* RunningDialog() {
  TVirtualStringTreeHelper* model = g_loadingModel.load();
  return model ? model->LoadForm() : nullptr;
}

void DiscLoadThread(DiscLoadDialog* dialog, const DiscLoadRequest& request) {
  g_loadingModel.store(request.model);
  try {
    if (request.parse) request.parse(request);
  } catch (...) {
    // A failing parse ends the load with what it found.
  }
  // Cleared before the end is posted, so no later callback finds a dialog that is closing.
  g_loadingModel.store(nullptr);
  ui::PostToMainThread([dialog] { dialog->LoadFinished(); });
}

}  // namespace

bool BeginDiscLoad(TVirtualStringTreeHelper& model, const std::vector<std::u16string>& ifoFiles) {
  if (ifoFiles.empty()) return false;
  std::int32_t mode = 1;
  if (model.onAskLoadMode) mode = model.onAskLoadMode();
  // Tested before anything is removed, so backing out keeps the list.
  if (mode == -1) return false;
  model.SetDvdLoadMode(mode);
  // Needs the old disc name, which is reset below.
  model.RemoveDiscItemsOf(model.DiscName());
  model.ClearTitles(model.Titles());
  model.SetDiscName(std::u16string());
  return true;
}

void FinishDiscLoad(TVirtualStringTreeHelper& model) {
  model.SetLoadForm(nullptr);
  if (!model.Titles().empty()) model.AddTitles(model.Titles(), model.AddDiscHeader(model.DiscName()));
}

DiscLoadWorker::~DiscLoadWorker() { Wait(); }

void DiscLoadWorker::Wait() {
  if (thread_.joinable()) thread_.join();
}

void DiscLoadWorker::StartDiscLoadThread(DiscLoadDialog* dialog, DiscLoadRequest request) {
  // Assigning to a joinable std::thread would terminate the program.
  Wait();
  try {
    thread_ = std::thread(DiscLoadThread, dialog, std::move(request));
  } catch (const std::system_error&) {
    // Without a thread the end is still posted, or the dialog would stay open.
    ui::PostToMainThread([dialog] { dialog->LoadFinished(); });
  }
}

std::int32_t DiscLoadCancelled() {
  DiscLoadDialog* dialog = RunningDialog();
  return dialog && dialog->CancelRequested() ? 1 : 0;
}

std::int32_t DiscMenuProgress(std::int32_t index, std::int32_t count) {
  DiscLoadDialog* dialog = RunningDialog();
  if (dialog == nullptr) return 0;
  char text[96];
  // Index 2 of 10 shows as (3/10).
  std::snprintf(text, sizeof text, "Parsing menu item...    (%d/%d)", index + 1, count);
  const QString status = QString::fromUtf8(text);
  ui::PostToMainThread([dialog, status] { dialog->ShowStatus(status); });
  // 0 means cancelled, the reverse of DiscLoadCancelled.
  return dialog->CancelRequested() ? 0 : 1;
}

#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "courier/jobs/transfer/do_progress.h"
#include "courier/jobs/transfer/progress_task.h"

class QWidget;
class TProgressForm1;

// One job of the transfer worker as the main window asks for it.
struct TransferJob {
  DoProgress::Task task = DoProgress::kCopyToPC;
  IPodDevice* device = nullptr;
  IPodContainer* container = nullptr;  // none for the iTunes export, or a drop onto a device node
  std::u16string folder;               // the PC folder of the exports
  ProgressTaskList items;
  IPodMedium* medium = nullptr;        // copies between devices only
  IPodDevice* sourceDevice = nullptr;  // copies between devices only
};

// Runs the job under a new progress window owned by `owner` and answers how many items were
// done. `prepare` sees the window before it is shown (tests answer it this way).
std::int32_t RunTransferJob(QWidget* owner, const TransferJob& job,
                            const std::function<void(TProgressForm1& window)>& prepare = {});

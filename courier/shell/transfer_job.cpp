/*
 * Runs one transfer job from start to end: a progress window is made, its worker is created, the
 * caller may prepare the window, and the task picks the worker method that gets the job's fields.
 * The window is a local, so it lives until the worker has answered.
 */
#include "courier/shell/transfer_job.h"

#include "courier/jobs/transfer/progress_form.h"

std::int32_t RunTransferJob(QWidget* owner, const TransferJob& job,
                            const std::function<void(TProgressForm1& window)>& prepare) {
  TProgressForm1 window(owner);  // the window takes its folders from the job environment
  DoProgress* worker = window.CreateWorker();
  if (prepare) prepare(window);
  switch (job.task) {
    case DoProgress::kCopyToPC:
      return worker->CopyToPC(job.device, job.container, job.folder, job.items);
    case DoProgress::kAddFiles:
      return worker->AddFiles(job.device, job.container, job.items);
    case DoProgress::kCopyToiPod:
      return worker->CopyToiPod(job.device, job.container, job.items, job.medium, job.sourceDevice);
    case DoProgress::kDeleteTracks:
      return worker->DeleteTracks(job.device, job.container, job.items);
    case DoProgress::kAddTracksToPlaylist:
      return worker->AddTracksToPlaylist(job.device, job.container, job.items);
    case DoProgress::kImportToITunes:
      return worker->ImportToITunes(job.device, job.folder, job.items);
  }
  // A task value outside the cases starts no work and counts as zero items.
  return 0;
}

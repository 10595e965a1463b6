#pragma once

#include <QString>
#include <atomic>

// What a disc load needs of its wait dialog. The load's thread only reads the cancel flag;
// the status and the end of the load reach the dialog on the main thread.
class DiscLoadDialog {
 public:
  virtual ~DiscLoadDialog() = default;

  // Set on the main thread when the user asks to cancel; read by the loading thread.
  bool CancelRequested() const { return cancelled_.load(); }
  void RequestCancel() { cancelled_.store(true); }

  // Main thread: the new status text ("Parsing menu item...    (n/m)").
  virtual void ShowStatus(const QString& text) = 0;
  // Main thread: the load has finished; the dialog closes.
  virtual void LoadFinished() = 0;

 private:
  std::atomic<bool> cancelled_{false};
};

#pragma once

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "courier/shell/device_node.h"
#include "courier/shell/filter_listener.h"
#include "courier/shell/transfer_job.h"
#include "plug/track_vault.h"
#include "ui/file_dialog.h"
#include "ui/form.h"

class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QWidget;
struct MuiContext;
class TChooserForm;
class TFilterForm1;
class TssSkinButton;
class TssSkinForm;

namespace ui {
class TAction;
class TActionList;
class TTimer;
class VirtualTreeView;
}  // namespace ui

// The transfer application's main window: the device tree of the medium (devices, then their
// categories and playlists), the device information panel, the track list with its filters,
// the database backup, the menus and the about box. It is the only user of the medium and
// must receive TrackVault's events on the main thread.
class TTransferForm1 : public ui::TForm, public IPodListener2, public FilterListener {
 public:
  explicit TTransferForm1(QWidget* owner = nullptr);
  ~TTransferForm1() override;

  // Called once, right after construction.
  void SetMedium(IPodMedium* medium);
  void RefreshDevices();
  void OnDeviceEvent(std::int8_t kind, void* param) override;
  void OnFilterChanged(const char16_t* genre, const char16_t* artist, const char16_t* album) override;
  void ApplyViewMode();
  void ShowDeviceInfo();
  void RebuildTrackList();
  // True when the device may be changed; otherwise, with `report`, says so in the status line.
  bool CheckDeviceSupported(IPodDevice* device, bool report);

  ui::PVirtualNode SelectedNode() const;
  IPodDevice* SelectedDevice() const;
  // The selection's container: level-one nodes only, or a device node standing for its first child.
  IPodContainer* SelectedContainer(bool levelOneOnly) const;

  ViewMode viewMode() const { return viewMode_; }
  std::int32_t busyCount() const { return busyCount_; }
  const QString& genreFilter() const { return genreFilter_; }
  const QString& artistFilter() const { return artistFilter_; }
  const QString& albumFilter() const { return albumFilter_; }
  TFilterForm1* filterForm() const { return filterForm_; }
  ui::TActionList* actions() const { return actionList_.get(); }
  ui::TAction* action(const char* name) const;
  // Runs every action's Update handler, as idle time does.
  void UpdateActions();

  // The device load-wait dialog, shown modally with the address of busyCount while devices
  // load; it returns once the count has fallen to 0. Tests may replace it; when empty the
  // window only shows the loading status and keeps polling.
  std::function<void(QWidget* owner, const std::int32_t* busyCount)> ShowDeviceLoadWait;

  // Runs task 1 on the items, then refreshes the selection's lists; true when an item was added.
  bool RunAddFiles(const ProgressTaskList& items, IPodDevice* device, IPodContainer* container);
  // The playlist rename over the tree: commits an open edit (EdtTreeExit), or drops it unsaved.
  void CommitTreeEdit();
  void HideTreeEditor();
  // The node the open editor renames (the editor's tag), or null.
  ui::PVirtualNode TreeEditNode() const { return editNode_; }
  // Shows what the device has to tell, if anything.
  void ShowDeviceMessage(IPodDevice* device);
  void ShowInfoBox(const std::u16string& text);
  // Rows of the track list dragged over the tree; `source` is the tree the drag came from.
  bool TntTreeDeviceDragOver(const void* source, ui::PVirtualNode target);
  void TntTreeDeviceDragDrop(const void* source, ui::PVirtualNode target);
  // The node of the device tree under a point of the track list's viewport, or null.
  ui::PVirtualNode TreeNodeUnderListPoint(QPoint point) const;

  // What the transfer actions call out to; tests replace them. RunJob runs one worker job
  // under the progress window and answers the items done. The two dialogs fill the import and
  // the clean-up list and answer whether to import. RunChooser, when set, shows a chooser
  // modally in place of its own run. ITunesRunning tells whether the music library program
  // runs; it has no window on this platform, so by default it never does.
  std::function<std::int32_t(const TransferJob& job)> RunJob;
  std::function<bool(std::vector<std::u16string>& importList, std::vector<std::u16string>& cleanupList,
                     bool videoAllowed)>
      RunConvertDialog;
  std::function<bool(std::vector<std::u16string>& importList, std::vector<std::u16string>& cleanupList)>
      RunRingtoneDialog;
  std::function<int(TChooserForm& chooser)> RunChooser;
  std::function<bool()> ITunesRunning;
  // What a device has to tell the user about its last refused change; empty when nothing.
  std::function<std::u16string(IPodDevice* device)> TakeDeviceMessage;

  // Widgets of the window.
  ui::VirtualTreeView* TntTreeDevice;
  ui::VirtualTreeView* TntListDetail;
  QLabel* ImgStart;
  QLabel* lblStatus;
  QLabel* lblTitle;
  QLineEdit* EdtTree;
  QWidget* PanelState;
  QLabel* lblDevice;
  QLabel* lblType;
  QLabel* lblVersion;
  QLabel* lblSerial;
  QLabel* lblFormat;
  QLabel* lblCapacity;
  QLabel* lblTotal;
  QLabel* lblAudio;
  QLabel* lblVideo;
  QLabel* lblPhoto;
  QLabel* lblOthers;
  QLabel* lblAvailable;
  QLabel* lblReadOnly;  // why the device may not be changed; hidden when it may
  QLabel* ImgDevice;
  QLabel* ImgAudio;
  QLabel* ImgVideo;
  QLabel* ImgPhoto;
  QLabel* ImgOthers;
  QLabel* ImgAvailable;
  QToolBar* TntToolBar1;
  QMenu* TntPopupMenu1;
  QMenu* TntPopupMenu2;
  TssSkinForm* ssSkinForm1;
  TssSkinButton* ssSBAdd;
  TssSkinButton* ssSBtoPC;
  TssSkinButton* ssSBITunes;
  TssSkinButton* ssSBBrowse;
  TssSkinButton* ssSBMin;
  TssSkinButton* ssSBClose;
  std::unique_ptr<ui::TTimer> DeviceLoadTimer2;

 protected:
  void moveEvent(QMoveEvent* event) override;
  // Escape does not close the main window, as it would a dialog.
  void keyPressEvent(QKeyEvent* event) override;
  // The rename editor's keys and focus.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const MuiContext& Environment() const;
  QString SkinPath(const std::u16string& name) const;
  // The face of the form (empty component) or one of its buttons' strips.
  QString FormSkinPath(const QString& component) const;
  void CreateActions();
  void CreateMenus();
  void DockFilterForm();
  void SetStatus(const std::u16string& text);
  bool ListVisible() const;

  void TntTreeDeviceChange(ui::PVirtualNode node);
  void TntTreeDeviceGetImageIndex(ui::PVirtualNode node, int& imageIndex);
  void TntListDetailGetImageIndex(ui::PVirtualNode node, int& imageIndex);
  void DeviceLoadTimer2Timer();
  void FormDestroy();
  void TntTreeDeviceEditing(ui::PVirtualNode node, bool& allowed);
  void TntTreeDeviceDblClick();
  void TntTreeDeviceMouseDown(QPoint point);
  void EdtTreeEnter();
  // True when the key was the editor's.
  bool EdtTreeKeyPress(int key);
  std::int32_t Run(const TransferJob& job);

  void ActAddFileExecute();
  void ActAddFolderExecute();
  void ActToPCExecute();
  void ActToiPodExecute();
  void ActDeleteTrackExecute();
  void ActITunesExecute();
  void ActNewPlExecute();
  void ActRenamePlExecute();
  void ActDeletePlExecute();
  void ActAddtoPlaylistExecute();
  bool AnyRowChecked() const;

  void ActShowFilterExecute();
  void ActBackupItunesDBExecute();
  // Where the backup choosers start (made when missing), and the folder choosers of a category.
  QString BackupFolder() const;
  static ui::FileDialogStart FolderStartFor(IPodContainer* container);
  void ActRestoreItunesDBExecute();
  // While an import dialog runs: when its device is no longer listed, the dialog is abandoned.
  void AbandonImportOfGoneDevice();
  void ActSetAutoBackupExecute(ui::TAction* sender);
  void ActHelpExecute();
  void ActHomeExecute();
  void ActAboutExecute();

  IPodMedium* medium_ = nullptr;
  TFilterForm1* filterForm_ = nullptr;
  ViewMode viewMode_ = kViewNoDevice;
  QString genreFilter_, artistFilter_, albumFilter_;
  QPixmap devicePicture_;
  std::int32_t busyCount_ = 0;
  std::unique_ptr<ui::TActionList> actionList_;
  std::vector<QPixmap> imageListDetail_;  // the thumbnails of the photo list
  bool wroteThumbnailFile_ = false;
  // Every device given the window's listener, also those that left the medium since.
  std::vector<IPodDevice*> listenedDevices_;
  // The device an import dialog works for while it runs, and whether it went meanwhile.
  IPodDevice* importDevice_ = nullptr;
  bool importDeviceGone_ = false;
  bool destroyed_ = false;
  std::vector<QPixmap> treeImages_;  // the device tree's, lent to the choosers
  ui::PVirtualNode editNode_ = nullptr;
};

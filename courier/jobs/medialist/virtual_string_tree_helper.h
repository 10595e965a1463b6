#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "courier/jobs/medialist/mui_item_info.h"
#include "courier/jobs/medialist/output_name_index.h"
#include "courier/jobs/medialist/title_data.h"
#include "courier/jobs/profiles/profile_setting.h"
#include "plug/ff_media_records.h"
#include "plug/i_ff_dvd_info.h"
#include "plug/plug_auto_ptr.h"
#include "ui/virtual_string_tree.h"

class DiscLoadDialog;

// The model behind every list of source media: files probed through "FfPreview", disc
// titles and chapters, their output names, the tree's display and drag events and the list
// operations of the windows. Each node's data is one MuiItemInfo pointer. Main thread only,
// except the disc load worker.
class TVirtualStringTreeHelper {
 public:
  // A callback counts as set when it holds a target; unset ones are skipped.
  std::function<bool(const std::u16string& sourcePath, const MediaProbeInfo& probe)> onAcceptFile;
  std::function<void(MuiItemInfo* item)> onItemCreated;
  std::function<bool(const ProfileSetting& profile, MuiItemInfo* item)> onProfileFits;
  std::function<std::int32_t()> onAskLoadMode;

  TVirtualStringTreeHelper();
  ~TVirtualStringTreeHelper();
  TVirtualStringTreeHelper(const TVirtualStringTreeHelper&) = delete;
  TVirtualStringTreeHelper& operator=(const TVirtualStringTreeHelper&) = delete;

  void Attach(ui::TVirtualStringTree* tree, int nameColumn);
  ui::TVirtualStringTree* Tree() const { return tree; }
  int NameColumn() const { return nameColumn; }

  MuiItemInfo* ItemOfNode(ui::PVirtualNode node) const;
  MuiItemInfo* CurrentItem() const;
  static bool IsDiscItem(const MuiItemInfo* item);
  // The first root row, or the first child of a leading disc header.
  ui::PVirtualNode FirstItemNode() const;

  // Adding files. AddFile answers 0 (added), -1 (not a usable media file) or 1 (refused by
  // onAcceptFile).
  bool AddFiles(const std::vector<std::u16string>& paths, bool report, const ProfileSetting& profile);
  std::int32_t AddFile(const std::u16string& path, const ProfileSetting& profile);
  // A new item, owned by the caller until it goes into a node or the title list.
  MuiItemInfo* BuildItem(const std::u16string& fileName, const std::u16string& sourcePath,
                         const MediaProbeInfo& probe, std::int32_t source, const ProfileSetting& profile,
                         bool unique);

  // Output names.
  void MakeUniqueName(MuiItemInfo* self, std::u16string& name);
  void RebuildOutputName(MuiItemInfo* item, bool replace);
  void EditName();
  void ApplyToAll();

  // List operations.
  void SetChecks(ui::PVirtualNode node, bool checked);
  void RemoveSelected();
  void RemoveDiscItems(bool byDrive, std::uint32_t driveMask, const std::u16string& discName);
  void RemoveDiscItemsOf(const std::u16string& discName) { RemoveDiscItems(false, 0, discName); }
  static bool DriveInMask(std::uint32_t mask, char16_t drive);
  // Drops the disc rows whose disc lies on the volume mounted at `mountPoint`.
  void RemoveDiscItemsOnVolume(const std::u16string& mountPoint);
  // Whether a root disc row lies on that volume.
  bool HasDiscItemsOnVolume(const std::u16string& mountPoint) const;
  // Whether `path` is the mount point or lies below it, by whole path components.
  static bool PathOnVolume(const std::u16string& path, const std::u16string& mountPoint);
  ui::PVirtualNode AddDiscHeader(const std::u16string& discName);
  void AddTitles(std::vector<TitleData>& list, ui::PVirtualNode parent);
  void ClearTitles(std::vector<TitleData>& list);
  void CollectChecked(ui::PVirtualNode node, std::vector<ui::PVirtualNode>& out) const;
  static bool TitleLonger(const TitleData& a, const TitleData& b);

  // Disc state the DVD loader works with.
  std::vector<TitleData>& Titles() { return titles; }
  const std::u16string& DiscName() const { return discName; }
  void SetDiscName(const std::u16string& name) { discName = name; }
  PlugPtr<I_FfDVDInfo>& DvdModule() { return dvdModule; }
  std::int32_t DvdLoadMode() const { return dvdLoadMode; }
  void SetDvdLoadMode(std::int32_t mode) { dvdLoadMode = mode; }
  DiscLoadDialog* LoadForm() const { return loadForm.load(); }
  void SetLoadForm(DiscLoadDialog* form) { loadForm.store(form); }

  // The text of the forbidden-character message, and the characters it lists.
  static const char16_t* ForbiddenNameCharacters();

  // The tree handlers that Attach installs.
  void OnGetText(ui::TVirtualStringTree* sender, ui::PVirtualNode node, int column, ui::TVSTTextType type,
                 QString& text);
  void OnGetHint(ui::TVirtualStringTree* sender, ui::PVirtualNode node, int column,
                 ui::TVTTooltipLineBreakStyle& style, QString& hint);
  void OnGetImageIndex(ui::TVirtualStringTree* sender, ui::PVirtualNode node, ui::TVTImageKind kind,
                       int column, bool& ghosted, int& index);
  void OnFocusChanging(ui::TVirtualStringTree* sender, ui::PVirtualNode oldNode, ui::PVirtualNode newNode,
                       int oldColumn, int newColumn, bool& allowed);
  void OnFreeNode(ui::TVirtualStringTree* sender, ui::PVirtualNode node);
  void OnEditing(ui::TVirtualStringTree* sender, ui::PVirtualNode node, int column, bool& allowed);
  void OnNewText(ui::TVirtualStringTree* sender, ui::PVirtualNode node, int column, const QString& text);
  void OnStartDrag(ui::TVirtualStringTree* sender, void*& dragObject);
  void OnDragOver(ui::TVirtualStringTree* sender, const void* source, ui::TShiftState shift,
                  ui::TDragState state, QPoint point, ui::TDropMode mode, int& effect, bool& accept);
  void OnDragDrop(ui::TVirtualStringTree* sender, const void* source, const QMimeData* data,
                  const QStringList& formats, ui::TShiftState shift, QPoint point, int& effect,
                  ui::TDropMode mode);

 protected:
  // Whether a plain-file row of the list has exactly this source path.
  bool HasPlainFileSource(const std::u16string& path) const;
  // Puts an item into a new child node of `parent` (the root when null), checked.
  ui::PVirtualNode AppendItemNode(ui::PVirtualNode parent, MuiItemInfo* item);
  void FocusAndSelect(ui::PVirtualNode node, bool clearSelection);

 private:
  // Gives a listed row a new output name and keeps the index in step.
  void SetOutputName(MuiItemInfo* item, const std::u16string& name);
  // Deletes the root disc rows whose item matches, then moves the focus as a removal does.
  void RemoveDiscItemsWhere(const std::function<bool(const MuiItemInfo& item)>& matches);
  void Listed(MuiItemInfo* item, ui::PVirtualNode node);
  void Unlisted(MuiItemInfo* item);

  ui::TVirtualStringTree* tree = nullptr;
  PlugPtr<I_FfDVDInfo> dvdModule;
  std::int32_t dvdLoadMode = 1;
  std::int32_t dragStartY = 2147483647;  // none yet
  ui::TVTFocusChangingEvent savedFocusChanging;
  int nameColumn = 0;
  std::u16string discName;
  std::vector<TitleData> titles;
  std::atomic<DiscLoadDialog*> loadForm{nullptr};

  // The rows the tree shows (disc headers aside), their output names and the source paths
  // of the plain files: uniqueness and duplicate tests without walking the tree.
  std::unordered_map<const MuiItemInfo*, ui::PVirtualNode> listed_;
  ui::PVirtualNode pendingFocus_ = nullptr;  // RemoveSelected's next focus; cleared if freed
  OutputNameIndex names_;
  mutable std::unordered_map<std::u16string, std::size_t> fileSources_;
  mutable bool sourcesIndexed_ = false;
};

// The model constructed last and not yet destroyed, or null.
TVirtualStringTreeHelper* CurrentListModel();

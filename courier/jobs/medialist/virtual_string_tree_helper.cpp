/*
 * Keeps the rows of a media list and answers the tree control's callbacks for them. A node's data
 * is a pointer to its item; listed_ maps items to nodes and names_ counts output names, and
 * AppendItemNode and OnFreeNode keep both in step with the tree. File rows and disc headers are
 * deleted with their nodes, while titles and chapters belong to the title list and outlive theirs.
 * Attach must come before calls that touch the tree. Names of listed rows change through
 * SetOutputName, so that the counts follow.
 */
#include "courier/jobs/medialist/virtual_string_tree_helper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "courier/jobs/helpers/file_size.h"
#include "courier/jobs/helpers/time_text.h"
#include "platform/text.h"
#include "plug/i_ff_preview.h"
#include "ui/application.h"
#include "ui/message_box.h"
#include "ui/temp_cursor.h"

namespace {

// Marks a drag whose first y position is not known yet; OnDragOver replaces it.
constexpr std::int32_t kNoDragPosition = 2147483647;
constexpr const char16_t* kForbiddenCharacters = u"\\/:*?\"<>|";
constexpr const char16_t* kForbiddenShown = u"\\ / : * ? \" < > |";
constexpr const char* kInvalidFileFormat =
    "File '%s' is not a valid media file or its format is not supported.";
constexpr const char* kForbiddenFormat = "The file name can not contain the following characters:\n%s";

// The model constructed last; reset only by that model's own destruction.
TVirtualStringTreeHelper* g_currentListModel = nullptr;

// Whole seconds of a length, as the list shows it; nonsense lengths show as 0.
std::int64_t WholeSeconds(double seconds) {
  // Written as !(seconds >= 0) so that NaN fails too; the upper bound keeps the cast within 64
  // bits.
  if (!(seconds >= 0) || seconds > 9.0e15) return 0;
  return static_cast<std::int64_t>(seconds);
}

// Blanks and control characters off both ends.
std::u16string TrimmedText(const std::u16string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && text[first] <= u' ') ++first;
  while (last > first && text[last - 1] <= u' ') --last;
  return text.substr(first, last - first);
}

std::u16string Stem(const std::u16string& name) {
  const std::size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos ? name : name.substr(0, dot);
}

}  // namespace

TVirtualStringTreeHelper* CurrentListModel() { return g_currentListModel; }

TVirtualStringTreeHelper::TVirtualStringTreeHelper() { g_currentListModel = this; }

TVirtualStringTreeHelper::~TVirtualStringTreeHelper() {
  // Another model may have been made since; it stays current.
  if (g_currentListModel == this) g_currentListModel = nullptr;
  if (tree) {
    // Cleared while OnFreeNode is still attached, since that handler deletes the file rows and
    // disc headers and takes rows out of the index.
    if (tree->RootNodeCount() > 0) tree->Clear();
    // The tree may outlive the model: none of its handlers may reach this object any more.
    tree->OnGetImageIndex = nullptr;
    tree->OnStartDrag = nullptr;
    tree->OnDragOver = nullptr;
    tree->OnDragDrop = nullptr;
    tree->OnGetHint = nullptr;
    tree->OnFreeNode = nullptr;
    tree->OnEditing = nullptr;
    tree->OnNewText = nullptr;
    tree->OnGetText = nullptr;
    // Gives the window back the handler that Attach replaced.
    tree->OnFocusChanging = savedFocusChanging;
  }
  // Comes after the clearing: the rows are gone by now, so title and chapter items can be freed
  // without a node pointing at them.
  ClearTitles(titles);
}

void TVirtualStringTreeHelper::Attach(ui::TVirtualStringTree* newTree, int column) {
  nameColumn = column;
  tree = newTree;
  // A node's data is one item pointer, not the item itself.
  tree->SetNodeDataSize(static_cast<int>(sizeof(void*)));
  using namespace std::placeholders;
  tree->OnGetImageIndex = std::bind(&TVirtualStringTreeHelper::OnGetImageIndex, this, _1, _2, _3, _4, _5, _6);
  tree->OnStartDrag = std::bind(&TVirtualStringTreeHelper::OnStartDrag, this, _1, _2);
  tree->OnDragOver = std::bind(&TVirtualStringTreeHelper::OnDragOver, this, _1, _2, _3, _4, _5, _6, _7, _8);
  tree->OnDragDrop = std::bind(&TVirtualStringTreeHelper::OnDragDrop, this, _1, _2, _3, _4, _5, _6, _7, _8);
  tree->OnGetHint = std::bind(&TVirtualStringTreeHelper::OnGetHint, this, _1, _2, _3, _4, _5);
  tree->OnFreeNode = std::bind(&TVirtualStringTreeHelper::OnFreeNode, this, _1, _2);
  tree->OnEditing = std::bind(&TVirtualStringTreeHelper::OnEditing, this, _1, _2, _3, _4);
  tree->OnNewText = std::bind(&TVirtualStringTreeHelper::OnNewText, this, _1, _2, _3, _4);
  tree->OnGetText = std::bind(&TVirtualStringTreeHelper::OnGetText, this, _1, _2, _3, _4, _5);
  // Saved before it is overwritten, because OnFocusChanging forwards to it. Attach must not run
  // twice on one tree: the saved handler would then be this model's own and would call itself.
  savedFocusChanging = tree->OnFocusChanging;
  tree->OnFocusChanging = std::bind(&TVirtualStringTreeHelper::OnFocusChanging, this, _1, _2, _3, _4, _5, _6);
}

MuiItemInfo* TVirtualStringTreeHelper::ItemOfNode(ui::PVirtualNode node) const {
  if (node == nullptr) return nullptr;
  // Null as well for a node whose item OnFreeNode has already cleared.
  return static_cast<MuiItemInfo*>(ui::TVirtualStringTree::GetNodeData(node));
}

MuiItemInfo* TVirtualStringTreeHelper::CurrentItem() const {
  return tree ? ItemOfNode(tree->FocusedNode()) : nullptr;
}

bool TVirtualStringTreeHelper::IsDiscItem(const MuiItemInfo* item) {
  return item != nullptr && (item->source == kSourceDvdTitle || item->source == kSourceDvdChapter ||
                             item->source == kSourceDiscHeader);
}

ui::PVirtualNode TVirtualStringTreeHelper::FirstItemNode() const {
  ui::PVirtualNode node = tree->GetFirst();
  const MuiItemInfo* item = ItemOfNode(node);
  // A header can't take the focus, so its first child stands in, or null when it has none.
  if (item && item->source == kSourceDiscHeader) return tree->GetFirstChild(node);
  return node;
}

// --- The index of listed rows ---

void TVirtualStringTreeHelper::Listed(MuiItemInfo* item, ui::PVirtualNode node) {
  // emplace fails for an item that is listed already, so it is counted once however often this
  // runs.
  if (item == nullptr || !listed_.emplace(item, node).second) return;
  // Headers have no output name to write to and stay out of the name counts; MakeUniqueName and
  // SetOutputName test for them in the same way.
  if (item->source != kSourceDiscHeader) names_.Add(item->outputName);
  if (item->source == kSourceFile && sourcesIndexed_) ++fileSources_[item->sourcePath];
}

// Undoes Listed using the item's present name and path, so it must run before the item is deleted,
// and a listed row's path must not change in between.
void TVirtualStringTreeHelper::Unlisted(MuiItemInfo* item) {
  if (item == nullptr || listed_.erase(item) == 0) return;
  if (item->source != kSourceDiscHeader) names_.Remove(item->outputName);
  if (item->source == kSourceFile && sourcesIndexed_) {
    auto found = fileSources_.find(item->sourcePath);
    if (found != fileSources_.end() && --found->second == 0) fileSources_.erase(found);
  }
}

// Swaps the old name for the new in the counts. Writing outputName of a listed row directly would
// leave the old name marked as taken and the new one as free.
void TVirtualStringTreeHelper::SetOutputName(MuiItemInfo* item, const std::u16string& name) {
  const bool indexed = item->source != kSourceDiscHeader && listed_.count(item) != 0;
  if (indexed) names_.Remove(item->outputName);
  item->outputName = name;
  if (indexed) names_.Add(item->outputName);
}

bool TVirtualStringTreeHelper::HasPlainFileSource(const std::u16string& path) const {
  // Built on first use: lists that never ask pay nothing for it.
  if (!sourcesIndexed_) {
    for (const auto& [item, node] : listed_) {
      if (item->source == kSourceFile) ++fileSources_[item->sourcePath];
    }
    sourcesIndexed_ = true;
  }
  return fileSources_.count(path) != 0;
}

// Shows a finished item as a checked row and enters it in the index. Its output name must be
// unique by now, as it is counted here as it stands.
ui::PVirtualNode TVirtualStringTreeHelper::AppendItemNode(ui::PVirtualNode parent, MuiItemInfo* item) {
  ui::PVirtualNode node = tree->AddChild(parent, item);
  tree->SetCheckType(node, ui::ctTriStateCheckBox);
  node->checkState = ui::csCheckedNormal;
  Listed(item, node);
  return node;
}

void TVirtualStringTreeHelper::FocusAndSelect(ui::PVirtualNode node, bool clearSelection) {
  tree->ScrollIntoView(node, false);
  if (clearSelection) tree->ClearSelection();
  tree->SetFocusedNode(node);
  tree->SetSelected(node, true);
}

// --- Adding files ---

bool TVirtualStringTreeHelper::AddFiles(const std::vector<std::u16string>& paths, bool report,
                                        const ProfileSetting& profile) {
  ui::TTempCursor cursor;
  listed_.reserve(listed_.size() + paths.size());
  names_.Reserve(listed_.size() + paths.size());
  bool added = false;
  for (const std::u16string& path : paths) {
    // Pending events run between files, so handlers may change the list here; `paths` is held by
    // reference and must stay unchanged until the loop ends.
    ui::Application::ProcessMessages();
    // 0 is an added row, -1 a file that can't be used and 1 a file turned down by onAcceptFile,
    // which is not reported.
    const std::int32_t result = AddFile(path, profile);
    if (result == 0) {
      added = true;
    } else if (result == -1 && report) {
      const std::string narrow = platform::Utf16ToUtf8(path);
      std::vector<char> text(narrow.size() + 128);
      std::snprintf(text.data(), text.size(), kInvalidFileFormat, narrow.c_str());
      ui::MessageBox(QString::fromUtf8(text.data()), QString(), ui::MB_OK, ui::Application::MainForm());
    }
  }
  if (added) {
    if (ui::PVirtualNode last = tree->GetLastChild(tree->RootNode())) FocusAndSelect(last, true);
  }
  return added;
}

// Tests the cheap things first, an empty file and the path's length, and opens the probe only
// after them. The item is built once the file has passed, so an early return leaves no item to
// free.
std::int32_t TVirtualStringTreeHelper::AddFile(const std::u16string& path, const ProfileSetting& profile) {
  if (FileSizeOf(path) == 0) return -1;
  // The conversion input holds the path in a fixed field: a path that does not fit is
  // refused rather than cut to another file's name.
  const std::string narrow = platform::Utf16ToUtf8(path);
  // A path of exactly kMediaPathSize bytes is refused too, leaving room for the terminator.
  if (narrow.size() >= kMediaPathSize) return -1;
  PlugPtr<I_FfPreview> preview;
  if (!preview.Create("FfPreview")) return -1;
  MediaProbeInfo probe{};
  const bool ok = preview->Probe(narrow.c_str(), &probe);
  // A length of 0.9 seconds gives 0 whole seconds and is refused, as is NaN.
  if (!ok || WholeSeconds(probe.duration) < 1 || (probe.videoCount == 0 && probe.audioCount == 0)) return -1;
  if (onAcceptFile && !onAcceptFile(path, probe)) return 1;
  const std::size_t slash = path.rfind(u'/');
  const std::u16string fileName = slash == std::u16string::npos ? path : path.substr(slash + 1);
  MuiItemInfo* item = BuildItem(fileName, path, probe, kSourceFile, profile, true);
  AppendItemNode(nullptr, item);
  return 0;
}

// Makes an item with its stream choices and conversion input but does not list it; the caller owns
// it until a row or the title list takes it over.
MuiItemInfo* TVirtualStringTreeHelper::BuildItem(const std::u16string& fileName,
                                                 const std::u16string& sourcePath,
                                                 const MediaProbeInfo& probe, std::int32_t source,
                                                 const ProfileSetting& profile, bool unique) {
  auto* item = new MuiItemInfo;
  item->fileName = fileName;
  item->sourcePath = sourcePath;
  CIInput& input = item->taskView.input;
  input.probe = probe;
  item->source = source;
  item->profile = profile;
  // Runs before the output name and the reference size are worked out: both read the item, so a
  // file name or profile changed by the callback takes effect.
  if (onItemCreated) onItemCreated(item);

  std::u16string name = Stem(item->fileName) + item->profile.FormatExt;
  if (unique) MakeUniqueName(nullptr, name);
  item->outputName = name;

  // Held to the array's size, so a larger count from the probe cannot index past it.
  const int audioCount = std::clamp(probe.audioCount, 0, kMaxProbeAudioStreams);
  for (int i = 0; i < audioCount; ++i) {
    const ProbeAudioEntry& entry = probe.audio[i];
    char text[160];
    std::snprintf(text, sizeof text, "0x%x %s %s %s", static_cast<unsigned>(entry.id),
                  platform::ReadFixed(entry.codecName).c_str(), platform::ReadFixed(entry.language).c_str(),
                  platform::ReadFixed(entry.layout).c_str());
    item->audioStreams.push_back({entry.id, text});
  }
  item->audioIndex = item->audioStreams.empty() ? -1 : 0;
  // Entry 0 is "No Subtitle", which agrees with subtitleStreamId = -1 below.
  item->subtitleIndex = 0;
  item->subtitles.push_back({-1, "No Subtitle"});
  const int subtitleCount = std::clamp(probe.subtitleCount, 0, kMaxProbeSubtitles);
  for (int i = 0; i < subtitleCount; ++i) {
    const ProbeSubtitleEntry& entry = probe.subtitles[i];
    char text[64];
    std::snprintf(text, sizeof text, "0x%x %s", static_cast<unsigned>(entry.id),
                  platform::ReadFixed(entry.text).c_str());
    item->subtitles.push_back({entry.id, text});
  }

  WatermarkInfo& watermark = item->taskView.watermark;
  watermark = WatermarkInfo{};
  watermark.refWidth = item->profile.Width;
  watermark.refHeight = item->profile.Height;

  platform::WriteFixed(input.path, platform::Utf16ToUtf8(sourcePath));
  input.recordVersion = 256;
  input.mediaFlags = probe.mediaFlags;
  input.rangeStart = 0;
  input.rangeLength = probe.duration;
  input.videoWidth = probe.width;
  input.videoHeight = probe.height;
  input.pictureFit = 1;
  input.videoStreamId = probe.videoCount != 0 ? probe.videoId : -1;
  input.audioStreamId = probe.audioCount != 0 ? probe.audio[0].id : -1;
  input.subtitleStreamId = -1;
  return item;
}

// --- Output names ---

void TVirtualStringTreeHelper::MakeUniqueName(MuiItemInfo* self, std::u16string& name) {
  // The row's own name never clashes with itself.
  const bool indexed = self != nullptr && self->source != kSourceDiscHeader && listed_.count(self) != 0;
  // A row holding "film.mp4" that asks for "film.mp4" again keeps it instead of getting
  // "film-1.mp4".
  if (indexed) names_.Remove(self->outputName);
  name = names_.Unique(name);
  // Put back because the item still carries the old name; SetOutputName makes the actual change.
  if (indexed) names_.Add(self->outputName);
}

// Fits the output name to the profile's extension. For ".mp4", `replace` turns "film.avi" into
// "film.mp4"; without it the result is "film.avi.mp4", so a dot in a typed name is kept. A name
// that already ends in the extension changes only when it clashes.
void TVirtualStringTreeHelper::RebuildOutputName(MuiItemInfo* item, bool replace) {
  if (item == nullptr || item->source == kSourceDiscHeader) return;
  std::u16string name = item->outputName;
  const std::size_t dot = name.rfind(u'.');
  // A dot at the very start belongs to the name, so ".mp4" is not cut down to nothing.
  const bool hasExtension = dot != std::u16string::npos && dot > 0;
  if (replace) {
    if (hasExtension) name.resize(dot);
    name += item->profile.FormatExt;
  } else {
    const std::u16string current = hasExtension ? name.substr(dot) : std::u16string();
    if (current != item->profile.FormatExt) name += item->profile.FormatExt;
  }
  MakeUniqueName(item, name);
  SetOutputName(item, name);
  if (tree) tree->Repaint();
}

void TVirtualStringTreeHelper::EditName() {
  if (CurrentItem() == nullptr) return;
  tree->SetFocusedColumn(nameColumn);
  tree->EditNode(tree->FocusedNode(), nameColumn);
}

void TVirtualStringTreeHelper::ApplyToAll() {
  ui::PVirtualNode focused = tree->FocusedNode();
  MuiItemInfo* model = ItemOfNode(focused);
  if (model == nullptr) return;
  // Copied first: the loop copies it into every row, the focused one included.
  const ProfileSetting profile = model->profile;
  tree->BeginUpdate();
  for (ui::PVirtualNode node = tree->GetFirst(); node; node = tree->GetNext(node)) {
    MuiItemInfo* item = ItemOfNode(node);
    if (item == nullptr || item->source == kSourceDiscHeader) continue;
    if (onProfileFits && !onProfileFits(profile, item)) continue;
    const bool changed = item->profile.FormatExt != profile.FormatExt;
    item->profile = profile;
    // Needs the new profile in place, as it reads FormatExt from the item. When the extension is
    // the same, names the user typed stay untouched.
    if (changed) RebuildOutputName(item, true);
  }
  tree->EndUpdate();
}

const char16_t* TVirtualStringTreeHelper::ForbiddenNameCharacters() { return kForbiddenCharacters; }

// --- List operations ---

void TVirtualStringTreeHelper::SetChecks(ui::PVirtualNode node, bool checked) {
  if (node == nullptr) return;
  // Children first, then the node itself, so a whole branch gets the same state; nodes above it
  // are not changed.
  for (ui::PVirtualNode child = node->firstChild; child; child = child->nextSibling)
    SetChecks(child, checked);
  node->checkState = checked ? ui::csCheckedNormal : ui::csUncheckedNormal;
  tree->Repaint();
}

void TVirtualStringTreeHelper::RemoveSelected() {
  // An open name editor is closed before its node can be deleted.
  tree->EndEditNode();
  tree->BeginUpdate();
  pendingFocus_ = nullptr;
  // Asks for the first selected node anew each time, since deleting a node also removes selected
  // rows under it and a list taken beforehand would go stale.
  while (ui::PVirtualNode selected = tree->GetFirstSelected()) {
    if (pendingFocus_ == nullptr) {
      // Looks for an unselected neighbour to focus afterwards: next sibling, then previous, then
      // parent. It is kept for later rounds unless OnFreeNode clears it because that node was
      // deleted.
      ui::PVirtualNode next = ui::TVirtualStringTree::GetNextSibling(selected);
      if (next == nullptr || next->selected) next = ui::TVirtualStringTree::GetPreviousSibling(selected);
      if (next == nullptr || next->selected) next = tree->NodeParent(selected);
      if (next != nullptr && !next->selected) pendingFocus_ = next;
    }
    ui::PVirtualNode parent = tree->NodeParent(selected);
    tree->DeleteNode(selected);
    const MuiItemInfo* parentItem = ItemOfNode(parent);
    if (parentItem && parentItem->source == kSourceDiscHeader && !tree->HasChildren(parent)) {
      tree->DeleteNode(parent);  // OnFreeNode forgets it as the next focus
    }
  }
  tree->EndUpdate();
  ui::PVirtualNode next = pendingFocus_;
  pendingFocus_ = nullptr;
  const MuiItemInfo* nextItem = ItemOfNode(next);
  // A header refuses the focus, so the first row that can take it is used instead.
  if (next == nullptr || (nextItem && nextItem->source == kSourceDiscHeader)) next = FirstItemNode();
  if (next) FocusAndSelect(next, true);
}

bool TVirtualStringTreeHelper::DriveInMask(std::uint32_t mask, char16_t drive) {
  // 'd' becomes 'D', bit 3, so a mask of 0x8 matches; a character such as '/' matches no drive.
  const char16_t letter =
      (drive >= u'a' && drive <= u'z') ? static_cast<char16_t>(drive - u'a' + u'A') : drive;
  if (letter < u'A' || letter > u'Z') return false;
  return (mask >> (letter - u'A')) & 1u;
}

void TVirtualStringTreeHelper::RemoveDiscItems(bool byDrive, std::uint32_t driveMask,
                                               const std::u16string& name) {
  RemoveDiscItemsWhere([&](const MuiItemInfo& item) {
    return byDrive ? (!item.discName.empty() && DriveInMask(driveMask, item.discName[0]))
                   : item.discName == name;
  });
}

bool TVirtualStringTreeHelper::PathOnVolume(const std::u16string& path, const std::u16string& mountPoint) {
  std::u16string_view point = mountPoint;
  while (!point.empty() && point.back() == u'/') point.remove_suffix(1);
  if (point.empty())
    return !mountPoint.empty() && !path.empty() && path[0] == u'/';  // the root holds every path
  if (path.size() < point.size() || std::u16string_view(path).substr(0, point.size()) != point) return false;
  // "/media/disc" holds "/media/disc/a" but not "/media/disc2", which shares the prefix and is
  // ruled out by the test for a following "/".
  return path.size() == point.size() || path[point.size()] == u'/';
}

void TVirtualStringTreeHelper::RemoveDiscItemsOnVolume(const std::u16string& mountPoint) {
  RemoveDiscItemsWhere([&](const MuiItemInfo& item) { return PathOnVolume(item.discName, mountPoint); });
}

bool TVirtualStringTreeHelper::HasDiscItemsOnVolume(const std::u16string& mountPoint) const {
  for (ui::PVirtualNode node = tree->GetFirst(); node; node = ui::TVirtualStringTree::GetNextSibling(node)) {
    const MuiItemInfo* item = ItemOfNode(node);
    if (IsDiscItem(item) && PathOnVolume(item->discName, mountPoint)) return true;
  }
  return false;
}

void TVirtualStringTreeHelper::RemoveDiscItemsWhere(
    const std::function<bool(const MuiItemInfo& item)>& matches) {
  tree->EndEditNode();
  tree->BeginUpdate();
  for (ui::PVirtualNode node = tree->GetFirst(); node;) {
    // Read before the deletion, after which `node` can't be asked for its sibling.
    ui::PVirtualNode next = ui::TVirtualStringTree::GetNextSibling(node);
    const MuiItemInfo* item = ItemOfNode(node);
    // Deleting a header takes its title and chapter rows along; their items stay in the title
    // list.
    if (IsDiscItem(item) && matches(*item)) tree->DeleteNode(node);
    node = next;
  }
  tree->EndUpdate();
  if (tree->SelectedCount() == 0) {
    if (ui::PVirtualNode first = FirstItemNode()) FocusAndSelect(first, false);
  }
}

// The header item is owned by its node and freed in OnFreeNode. The returned node can serve as the
// parent for AddTitles.
ui::PVirtualNode TVirtualStringTreeHelper::AddDiscHeader(const std::u16string& name) {
  auto* item = new MuiItemInfo;
  item->fileName = name;
  item->discName = name;
  item->source = kSourceDiscHeader;
  return AppendItemNode(nullptr, item);
}

bool TVirtualStringTreeHelper::TitleLonger(const TitleData& a, const TitleData& b) {
  // A length that is no number sorts as 0, so the order stays a strict one.
  const auto length = [](const TitleData& t) {
    const double seconds = t.titleItem ? t.titleItem->SourceLength() : 0;
    return std::isnan(seconds) ? 0.0 : seconds;
  };
  return length(a) > length(b);
}

void TVirtualStringTreeHelper::AddTitles(std::vector<TitleData>& list, ui::PVirtualNode parent) {
  // Sorts the caller's list itself; titles of equal length keep their order.
  std::stable_sort(list.begin(), list.end(), TitleLonger);
  for (TitleData& title : list) {
    if (title.titleItem == nullptr) continue;
    // Made unique right before the row is added, so the next title or chapter already sees this
    // name as taken.
    MakeUniqueName(nullptr, title.titleItem->outputName);
    ui::PVirtualNode titleNode = AppendItemNode(parent, title.titleItem);
    for (MuiItemInfo* chapter : title.chapters) {
      if (chapter == nullptr) continue;
      MakeUniqueName(nullptr, chapter->outputName);
      AppendItemNode(titleNode, chapter);
    }
  }
  if (ui::PVirtualNode last = tree->GetLastChild(parent)) FocusAndSelect(last, true);
}

void TVirtualStringTreeHelper::ClearTitles(std::vector<TitleData>& list) {
  const auto release = [this](MuiItemInfo* item) {
    if (item == nullptr) return;
    // A row still showing the item goes first: no node may point at a freed item.
    auto found = listed_.find(item);
    // Must come before the delete: OnFreeNode still reads the item's source, name and path. It
    // also erases the entry from listed_, so `found` can't be used afterwards.
    if (found != listed_.end() && tree) tree->DeleteNode(found->second);
    delete item;
  };
  for (TitleData& title : list) {
    for (MuiItemInfo* chapter : title.chapters) release(chapter);
    release(title.titleItem);
  }
  list.clear();
}

void TVirtualStringTreeHelper::CollectChecked(ui::PVirtualNode node,
                                              std::vector<ui::PVirtualNode>& out) const {
  // Goes on through the node's siblings, so a whole level is covered from its first node. A header
  // is entered whatever its own state; a checked title is taken as one node, without its chapters,
  // and a mixed one gives its checked chapters.
  for (; node; node = node->nextSibling) {
    const MuiItemInfo* item = ItemOfNode(node);
    if (item && item->source == kSourceDiscHeader) {
      CollectChecked(node->firstChild, out);
    } else if (node->checkState == ui::csCheckedNormal) {
      out.push_back(node);
    } else if (node->checkState == ui::csMixedNormal) {
      CollectChecked(node->firstChild, out);
    }
  }
}

// --- Tree handlers ---

void TVirtualStringTreeHelper::OnGetText(ui::TVirtualStringTree* sender, ui::PVirtualNode node, int column,
                                         ui::TVSTTextType, QString& text) {
  text.clear();
  const MuiItemInfo* item = ItemOfNode(node);
  if (item == nullptr) return;
  const bool header = item->source == kSourceDiscHeader;
  if (column == 0) {
    text = QString::fromStdU16String(item->fileName);
  } else if (column == 1) {
    if (!header) text = QString::fromStdString(FormatDuration(WholeSeconds(item->SourceLength())));
  } else if (column == nameColumn) {
    // Tested before column 2: a list whose name column is 2 shows the name there and not the
    // trimmed length.
    if (!header) text = QString::fromStdU16String(item->outputName);
  } else if (column == 2 && sender->HeaderColumnCount() == 4) {
    if (!header) text = QString::fromStdString(FormatDuration(WholeSeconds(item->TrimmedLength())));
  }
}

void TVirtualStringTreeHelper::OnGetHint(ui::TVirtualStringTree*, ui::PVirtualNode node, int column,
                                         ui::TVTTooltipLineBreakStyle&, QString& hint) {
  hint.clear();
  const MuiItemInfo* item = ItemOfNode(node);
  if (item == nullptr) return;
  if (column == 0) {
    // A header has no source path and a title's is a "dvd:" address, so disc rows show the disc's
    // name instead.
    hint = QString::fromStdU16String(IsDiscItem(item) ? item->discName : item->sourcePath);
  } else if (column == nameColumn && item->source != kSourceDiscHeader) {
    hint = QString::fromStdU16String(item->outputName);
  }
}

void TVirtualStringTreeHelper::OnGetImageIndex(ui::TVirtualStringTree*, ui::PVirtualNode node,
                                               ui::TVTImageKind kind, int column, bool&, int& index) {
  if (column != 0 || (kind != ui::ikNormal && kind != ui::ikSelected)) return;
  const MuiItemInfo* item = ItemOfNode(node);
  if (item == nullptr) return;
  switch (item->source) {
    case kSourceDvdTitle:
      index = 3;
      break;
    case kSourceDvdChapter:
      index = 4;
      break;
    case kSourceDiscHeader:
      index = 2;
      break;
    default:
      index = item->taskView.input.probe.videoCount > 0 ? 1 : 0;
      break;
  }
}

void TVirtualStringTreeHelper::OnFocusChanging(ui::TVirtualStringTree* sender, ui::PVirtualNode oldNode,
                                               ui::PVirtualNode newNode, int oldColumn, int newColumn,
                                               bool& allowed) {
  const MuiItemInfo* item = ItemOfNode(newNode);
  allowed = item != nullptr && item->source != kSourceDiscHeader;
  // The window's handler hears of a new row, not of a column change within the same row, and may
  // still refuse through `allowed`.
  if (allowed && newNode != oldNode && savedFocusChanging)
    savedFocusChanging(sender, oldNode, newNode, oldColumn, newColumn, allowed);
}

void TVirtualStringTreeHelper::OnFreeNode(ui::TVirtualStringTree*, ui::PVirtualNode node) {
  // RemoveSelected must not focus a node that is being freed.
  if (node == pendingFocus_) pendingFocus_ = nullptr;
  MuiItemInfo* item = ItemOfNode(node);
  if (item == nullptr) return;
  Unlisted(item);
  // Titles and chapters stay: the title list owns them.
  if (item->source == kSourceFile || item->source == kSourceDiscHeader) delete item;
  // ItemOfNode then gives null instead of a freed item.
  ui::TVirtualStringTree::SetNodeData(node, nullptr);
}

void TVirtualStringTreeHelper::OnEditing(ui::TVirtualStringTree*, ui::PVirtualNode node, int column,
                                         bool& allowed) {
  allowed = column == nameColumn && ItemOfNode(node) != nullptr;
}

void TVirtualStringTreeHelper::OnNewText(ui::TVirtualStringTree*, ui::PVirtualNode node, int,
                                         const QString& newText) {
  MuiItemInfo* item = ItemOfNode(node);
  const std::u16string text = TrimmedText(newText.toStdU16String());
  if (item == nullptr || text.empty()) return;
  if (text.find_first_of(kForbiddenCharacters) == std::u16string::npos) {
    // Stored first because RebuildOutputName starts from the item's name. With the extension
    // ".mp4", typing "b" beside a row named "b.mp4" gives "b", then "b.mp4", then "b-1.mp4".
    SetOutputName(item, text);
    RebuildOutputName(item, false);
    return;
  }
  char message[160];
  std::snprintf(message, sizeof message, kForbiddenFormat, platform::Utf16ToUtf8(kForbiddenShown).c_str());
  ui::MessageBoxA(message, ui::Application::Title().toUtf8().constData(), ui::MB_OK);
}

void TVirtualStringTreeHelper::OnStartDrag(ui::TVirtualStringTree*, void*&) { dragStartY = kNoDragPosition; }

void TVirtualStringTreeHelper::OnDragOver(ui::TVirtualStringTree* sender, const void* source, ui::TShiftState,
                                          ui::TDragState, QPoint point, ui::TDropMode, int&, bool& accept) {
  accept = false;
  if (source != sender) return;
  // The first position seen in a drag; OnDragDrop compares the drop with it to tell up from down.
  if (dragStartY == kNoDragPosition) dragStartY = point.y();
  accept = true;
}

void TVirtualStringTreeHelper::OnDragDrop(ui::TVirtualStringTree* sender, const void* source,
                                          const QMimeData*, const QStringList& formats, ui::TShiftState,
                                          QPoint point, int&, ui::TDropMode mode) {
  // Moves rows within this tree; a drop that comes from elsewhere or carries data formats is left
  // alone.
  if (source != sender || !formats.isEmpty()) return;
  std::vector<ui::PVirtualNode> nodes = tree->GetSelectedNodes();
  if (mode == ui::dmNowhere) {
    const bool toFirst = point.y() <= 0;
    ui::PVirtualNode target = toFirst ? tree->GetFirst() : tree->GetLastChild(tree->RootNode());
    if (target == nullptr || target->selected) return;
    // Inserting after one fixed target turns the order round, so the list is reversed first: for
    // A, B after T, B goes in and then A, giving T, A, B.
    if (!toFirst) std::reverse(nodes.begin(), nodes.end());
    for (ui::PVirtualNode node : nodes) {
      if (tree->GetNodeLevel(node) == 0)
        tree->MoveTo(node, target, toFirst ? ui::amInsertBefore : ui::amInsertAfter);
    }
  } else if (mode == ui::dmOnNode) {
    ui::PVirtualNode target = tree->DropTargetNode();
    if (target == nullptr || target->selected) return;
    // A drag downwards lands after the target, one upwards before it.
    const bool after = dragStartY < point.y();
    if (after) std::reverse(nodes.begin(), nodes.end());
    const int level = tree->GetNodeLevel(target);
    for (ui::PVirtualNode node : nodes) {
      // Rows move among their own level, so a chapter dropped on a title stays where it was.
      if (tree->GetNodeLevel(node) == level)
        tree->MoveTo(node, target, after ? ui::amInsertAfter : ui::amInsertBefore);
    }
  }
}

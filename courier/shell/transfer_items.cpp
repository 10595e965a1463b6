/*
 * Builds the item lists that transfer jobs run on, from track rows or from PC files. TrackItem
 * turns one row into an item, and the two list walks add its results in the order they meet the
 * rows. PC files carry key 0 and their path instead. A folder is first listed into plain paths,
 * which then pass the same container filter as files given one by one.
 */
#include "courier/shell/transfer_items.h"

#include <filesystem>
#include <system_error>

#include "courier/shell/track_rows.h"
#include "platform/folder_search.h"
#include "platform/text.h"

namespace {

constexpr const char* kAllFiles = "*.*";
// What the worker shows for a track without a title.
constexpr const char16_t* kEmptyCaption = u" ";

}  // namespace

ProgressTask TrackItem(ui::PVirtualNode row) {
  const TrackRow* track = RowOf(row);
  // A row without a track record still yields an item, with key 0, so each gathered row counts
  // once.
  if (!track) return {0, kEmptyCaption};
  return {track->key, track->title.empty() ? std::u16string(kEmptyCaption) : track->title};
}

ProgressTaskList CheckedTrackItems(const ui::TVirtualStringTree& list) {
  ProgressTaskList items;
  for (ui::PVirtualNode row = list.GetFirst(); row; row = ui::TVirtualStringTree::GetNextSibling(row))
    if (row->checkState == ui::csCheckedNormal) items.push_back(TrackItem(row));
  return items;
}

ProgressTaskList SelectedTrackItems(const ui::TVirtualStringTree& list) {
  ProgressTaskList items;
  for (ui::PVirtualNode row = list.GetFirstSelected(); row; row = list.GetNextSelected(row))
    items.push_back(TrackItem(row));
  return items;
}

ProgressTaskList FileItems(const std::vector<std::u16string>& paths) {
  ProgressTaskList items;
  for (const std::u16string& path : paths) items.push_back({0, path});
  return items;
}

ProgressTaskList SupportedFileItems(const std::vector<std::u16string>& paths, IPodContainer* container) {
  ProgressTaskList items;
  // Without a container nothing can be judged supported, so the list stays empty.
  if (!container) return items;
  for (const std::u16string& path : paths)
    if (container->IsSupportedFile(path.c_str())) items.push_back({0, path});
  return items;
}

std::u16string JoinPath(const std::u16string& folder, const std::u16string& name) {
  if (!folder.empty() && folder.back() == u'/') return folder + name;
  return folder + u"/" + name;
}

ProgressTaskList FolderFileItems(const std::u16string& folder, IPodContainer* container) {
  std::vector<std::u16string> paths;
  for (const platform::FoundFile& entry : platform::FindFiles(platform::Utf16ToUtf8(folder), kAllFiles)) {
    if (entry.attributes & platform::kAttributeDirectory) continue;
    paths.push_back(JoinPath(folder, platform::Utf8ToUtf16(entry.name)));
  }
  return SupportedFileItems(paths, container);
}

void DeleteCleanupFiles(const std::vector<std::u16string>& paths) {
  namespace fs = std::filesystem;
  for (const std::u16string& path : paths) {
    if (path.empty()) continue;
    const fs::path file(platform::Utf16ToUtf8(path));
    std::error_code error;
    // The status is that of a link itself, not of its target, so a link to a folder counts as a
    // file and only the link goes. Folders must be skipped here because fs::remove would delete an
    // empty one. Errors land in the error code, so one failure does not stop the loop.
    const fs::file_status status = fs::symlink_status(file, error);
    if (error || fs::is_directory(status) || !fs::exists(status)) continue;
    fs::remove(file, error);
  }
}

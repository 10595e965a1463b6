#pragma once

#include <string>
#include <vector>

#include "courier/jobs/transfer/progress_task.h"
#include "plug/track_vault.h"
#include "ui/virtual_string_tree.h"

// The items of the main window's transfer jobs, gathered from the track list or from the PC.

// A row's item: its track key and its caption, or a single space for an empty caption.
ProgressTask TrackItem(ui::PVirtualNode row);
// The checked rows, in list order.
ProgressTaskList CheckedTrackItems(const ui::TVirtualStringTree& list);
// The selected rows, in list order.
ProgressTaskList SelectedTrackItems(const ui::TVirtualStringTree& list);
// PC files as items {0, path}, in order.
ProgressTaskList FileItems(const std::vector<std::u16string>& paths);
// The files the container takes as they are, in order; the others are left out silently.
ProgressTaskList SupportedFileItems(const std::vector<std::u16string>& paths, IPodContainer* container);
// The files (not the folders, nor what lies below them) of one folder that the container
// takes, sorted by name.
ProgressTaskList FolderFileItems(const std::u16string& folder, IPodContainer* container);
// The path of an entry of a folder, with exactly one separator between them.
std::u16string JoinPath(const std::u16string& folder, const std::u16string& name);
// Removes the temporary files a conversion left for the import. Only files are removed:
// a folder, or whatever a link points to, stays.
void DeleteCleanupFiles(const std::vector<std::u16string>& paths);

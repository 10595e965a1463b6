#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plug/track_vault.h"
#include "ui/virtual_string_tree.h"

// The rows of the main window's track list and the rules that choose them.

// One row: caption, then time, size, artist, album and genre; the track key as row data.
struct TrackRow {
  std::u16string title, time, size, artist, album, genre;
  std::uint32_t key = 0;
  int image = -1;  // none until a thumbnail is loaded
};

// Empty texts mean no filter; the others compare exactly, unit by unit.
struct TrackFilter {
  std::u16string genre, artist, album;
};

struct TrackColumn {
  const char16_t* caption;
  int width;
};

// The column set of a list kind; photos (kind 3) show icons and keep the columns they had.
struct TrackColumnSet {
  bool iconView = false;
  std::vector<TrackColumn> columns;
};
TrackColumnSet TrackColumnsForKind(std::uint32_t kind);

// "%.2d:%.2d:%.2d" of a length in milliseconds.
std::u16string FormatTrackTime(std::uint32_t milliseconds);
// "%.2f MB" of a size in bytes.
std::u16string FormatTrackSize(std::uint32_t bytes);

// Reads a track's row; false for a null track.
bool ReadTrackRow(IPodTrack* track, TrackRow& row);
bool PassesFilter(const TrackFilter& filter, const TrackRow& row);

TrackRow* RowOf(ui::PVirtualNode node);
// Rows are owned by the list; its deletion event frees them, and it shows them by column.
void InstallTrackRows(ui::TVirtualStringTree& list);
// Replaces the rows by the tracks of the container that pass the filter, in the container's
// order, each with a check box; the first row is selected. Returns the container's track count.
std::uint32_t FillTrackList(ui::TVirtualStringTree& list, IPodContainer* container,
                            const TrackFilter& filter);

// What the check actions look at.
struct CheckSummary {
  bool anyChecked = false, anyUnchecked = false;
  bool anySelectedChecked = false, anySelectedUnchecked = false;
};
CheckSummary SummarizeChecks(const ui::TVirtualStringTree& list);
// Checks or unchecks every row, or only the selected ones.
void SetAllChecks(ui::TVirtualStringTree& list, bool checked, bool selectedOnly);

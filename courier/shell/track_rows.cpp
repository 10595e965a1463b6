/*
 * Turns the tracks of a container into TrackRow objects that hang on the nodes of a list, and sums
 * up or changes the check marks of those rows. FillTrackList reads each track, filters it and
 * gives the row to the list; the handlers set by InstallTrackRows show and free it, so they have
 * to be installed before the first fill. Times and sizes become text once, while the row is read.
 */
#include "courier/shell/track_rows.h"

#include <QString>
#include <cstdio>

#include "courier/shell/case_folding.h"
#include "courier/shell/device_node.h"

namespace {

constexpr std::uint32_t kMsPerHour = 3600000;
constexpr std::uint32_t kMsPerMinute = 60000;
constexpr std::uint32_t kMsPerSecond = 1000;
constexpr double kBytesPerMB = 1048576.0;

std::u16string Widen(const char* text) {
  std::u16string out;
  // The cast keeps a byte of 0x80 or more from being sign-extended into another code unit.
  for (const char* p = text; *p; ++p) out.push_back(static_cast<unsigned char>(*p));
  return out;
}

}  // namespace

// The column order is tied to the fields array in InstallTrackRows: ringtones use its first three
// entries, the default set uses all six. A column inserted here needs its field at the same place
// there.
TrackColumnSet TrackColumnsForKind(std::uint32_t kind) {
  switch (kind) {
    case kIPodKindPhoto:
      return {true, {}};
    case kIPodKindRingtone:
      return {false, {{u"Name", 280}, {u"Time", 120}, {u"Size", 200}}};
    default:
      return {
          false,
          {{u"Name", 100}, {u"Time", 100}, {u"Size", 80}, {u"Artist", 120}, {u"Album", 120}, {u"Genre", 85}}};
  }
}

std::u16string FormatTrackTime(std::uint32_t milliseconds) {
  std::uint32_t hours = milliseconds / kMsPerHour;
  std::uint32_t rest = milliseconds % kMsPerHour;
  char buffer[32];
  // 3725000 ms is 1 hour with 125000 ms left, then 2 minutes with 5000 ms left, which gives
  // "01:02:05". Parts of a second are dropped, and the hours may take more than two digits.
  std::snprintf(buffer, sizeof buffer, "%.2u:%.2u:%.2u", hours, rest / kMsPerMinute,
                (rest % kMsPerMinute) / kMsPerSecond);
  return Widen(buffer);
}

std::u16string FormatTrackSize(std::uint32_t bytes) {
  char buffer[32];
  // The divisor is a double, so the fraction survives: 1572864 bytes give "1.50 MB".
  std::snprintf(buffer, sizeof buffer, "%.2f MB", bytes / kBytesPerMB);
  return Widen(buffer);
}

bool ReadTrackRow(IPodTrack* track, TrackRow& row) {
  if (!track) return false;
  row.artist = ReadVaultText(track, &IPodTrack::GetArtist);
  row.album = ReadVaultText(track, &IPodTrack::GetAlbum);
  row.genre = ReadVaultText(track, &IPodTrack::GetGenre);
  row.title = ReadVaultText(track, &IPodTrack::GetTitle);
  row.time = FormatTrackTime(track->GetDuration());
  row.size = FormatTrackSize(track->GetSize());
  row.key = track->GetKey();
  // In a photo list, -1 makes the form export a thumbnail when the row's image is asked for.
  row.image = -1;
  return true;
}

bool PassesFilter(const TrackFilter& filter, const TrackRow& row) {
  // The filter's lists fold case ("Rock" and "rock" are one entry): a choice matches the same way.
  if (!filter.genre.empty() && !SameFolded(filter.genre, row.genre)) return false;
  if (!filter.artist.empty() && !SameFolded(filter.artist, row.artist)) return false;
  if (!filter.album.empty() && !SameFolded(filter.album, row.album)) return false;
  return true;
}

TrackRow* RowOf(ui::PVirtualNode node) {
  return static_cast<TrackRow*>(ui::TVirtualStringTree::GetNodeData(node));
}

void InstallTrackRows(ui::TVirtualStringTree& list) {
  list.OnFreeNode = [](ui::TVirtualStringTree*, ui::PVirtualNode node) {
    delete RowOf(node);
    ui::TVirtualStringTree::SetNodeData(node, nullptr);
  };
  list.OnGetText = [](ui::TVirtualStringTree*, ui::PVirtualNode node, int column, ui::TVSTTextType,
                      QString& text) {
    const TrackRow* row = RowOf(node);
    if (!row) return;
    const std::u16string* fields[] = {&row->title,  &row->time,  &row->size,
                                      &row->artist, &row->album, &row->genre};
    if (column >= 0 && column < static_cast<int>(std::size(fields)))
      text = QString::fromStdU16String(*fields[column]);
  };
}

std::uint32_t FillTrackList(ui::TVirtualStringTree& list, IPodContainer* container,
                            const TrackFilter& filter) {
  list.BeginUpdate();
  list.Clear();
  std::uint32_t count = container ? container->GetTrackCount() : 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    TrackRow row;
    // A key without a track is skipped but still counts in the result: of 120 tracks with 30
    // matches, 30 rows are shown and 120 is returned.
    if (!ReadTrackRow(container->GetTrack(container->GetTrackKey(i)), row)) continue;
    if (!PassesFilter(filter, row)) continue;
    ui::PVirtualNode node = list.AddChild(nullptr, new TrackRow(std::move(row)));
    list.SetCheckType(node, ui::ctCheckBox);
    // True for the first row that passed the filter, which need not be the first track.
    if (list.RootNodeCount() == 1) {
      list.SetFocusedNode(node);
      list.SetSelected(node, true);
    }
  }
  list.EndUpdate();
  return count;
}

CheckSummary SummarizeChecks(const ui::TVirtualStringTree& list) {
  CheckSummary summary;
  // Walking the root nodes reaches each row, since FillTrackList adds its rows without a parent.
  for (ui::PVirtualNode node = list.GetFirst(); node; node = ui::TVirtualStringTree::GetNextSibling(node)) {
    bool checked = node->checkState == ui::csCheckedNormal;
    (checked ? summary.anyChecked : summary.anyUnchecked) = true;
    if (node->selected) (checked ? summary.anySelectedChecked : summary.anySelectedUnchecked) = true;
  }
  return summary;
}

void SetAllChecks(ui::TVirtualStringTree& list, bool checked, bool selectedOnly) {
  list.BeginUpdate();
  for (ui::PVirtualNode node = list.GetFirst(); node; node = ui::TVirtualStringTree::GetNextSibling(node))
    if (!selectedOnly || node->selected)
      list.SetCheckState(node, checked ? ui::csCheckedNormal : ui::csUncheckedNormal);
  list.EndUpdate();
}

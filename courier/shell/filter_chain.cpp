#include "courier/shell/filter_chain.h"

#include <QString>

#include "courier/shell/device_node.h"

namespace {

constexpr const char16_t* kAllGenres = u"All Genres";
constexpr const char16_t* kAllArtists = u"All Artists";
constexpr const char16_t* kAllAlbums = u"All Albums";

bool SameIgnoringCase(const std::u16string& a, const std::u16string& b) {
  return QString::fromStdU16String(a).compare(QString::fromStdU16String(b), Qt::CaseInsensitive) == 0;
}

void AddUnique(std::vector<std::u16string>& rows, const std::u16string& text) {
  if (text.empty()) return;
  for (const std::u16string& row : rows)
    if (SameIgnoringCase(row, text)) return;
  rows.push_back(text);
}

}  // namespace

int FindChoiceRow(const std::vector<std::u16string>& rows, const std::u16string& text) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (SameIgnoringCase(rows[i], text)) return static_cast<int>(i);
  return 0;
}

void FilterChain::SetSource(IPodDevice* device, IPodContainer* container) {
  tracks_.clear();
  if (!device || !container) {
    device_ = nullptr;
    container_ = nullptr;
    genres_.clear();
    artists_.clear();
    albums_.clear();
    genreRow_ = artistRow_ = albumRow_ = -1;
    Changed();
    return;
  }
  device_ = device;
  container_ = container;
  for (std::uint32_t i = 0, n = container->GetTrackCount(); i < n; ++i) {
    IPodTrack* track = container->GetTrack(container->GetTrackKey(i));
    if (!track) continue;
    tracks_.push_back({ReadVaultText(track, &IPodTrack::GetGenre),
                       ReadVaultText(track, &IPodTrack::GetArtist),
                       ReadVaultText(track, &IPodTrack::GetAlbum)});
  }
  RebuildGenres();
  SelectGenre(FindChoiceRow(genres_, genre_));
}

void FilterChain::SelectGenre(int row) {
  if (row < 0 || row >= static_cast<int>(genres_.size())) return;
  genreRow_ = row;
  genre_ = row == 0 ? std::u16string() : genres_[static_cast<std::size_t>(row)];
  RebuildArtists();
  SelectArtist(FindChoiceRow(artists_, artist_));
}

void FilterChain::SelectArtist(int row) {
  if (row < 0 || row >= static_cast<int>(artists_.size())) return;
  artistRow_ = row;
  artist_ = row == 0 ? std::u16string() : artists_[static_cast<std::size_t>(row)];
  RebuildAlbums();
  SelectAlbum(FindChoiceRow(albums_, album_));
}

void FilterChain::SelectAlbum(int row) {
  if (row < 0 || row >= static_cast<int>(albums_.size())) return;
  albumRow_ = row;
  album_ = row == 0 ? std::u16string() : albums_[static_cast<std::size_t>(row)];
  Changed();
  if (listener_) listener_->OnFilterChanged(genre_.c_str(), artist_.c_str(), album_.c_str());
}

void FilterChain::RebuildGenres() {
  genres_.assign(1, kAllGenres);
  for (const Fields& track : tracks_) AddUnique(genres_, track.genre);
}

void FilterChain::RebuildArtists() {
  artists_.assign(1, kAllArtists);
  for (const Fields& track : tracks_) {
    if (!genre_.empty() && genre_ != track.genre) continue;
    AddUnique(artists_, track.artist);
  }
}

void FilterChain::RebuildAlbums() {
  albums_.assign(1, kAllAlbums);
  for (const Fields& track : tracks_) {
    if (!genre_.empty() && genre_ != track.genre) continue;
    if (!artist_.empty() && artist_ != track.artist) continue;
    AddUnique(albums_, track.album);
  }
}

void FilterChain::Changed() {
  if (OnChanged) OnChanged();
}

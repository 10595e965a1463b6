/*
 * Keeps three dependent choice lists, genre, artist and album, over copied track texts.
 * SelectGenre rebuilds the artists and calls SelectArtist, which rebuilds the albums and calls
 * SelectAlbum, where the change is announced once. The chosen texts survive a change of source, so
 * each level looks for its former choice in the new list.
 */
#include "courier/shell/filter_chain.h"

#include <QString>
#include <unordered_set>

#include "courier/shell/case_folding.h"
#include "courier/shell/device_node.h"

namespace {

constexpr const char16_t* kAllGenres = u"All Genres";
constexpr const char16_t* kAllArtists = u"All Artists";
constexpr const char16_t* kAllAlbums = u"All Albums";

// A list of choices headed by its "All ..." row, each text once without regard to case. With
// thousands of tracks and albums, comparing each text with every row listed would take seconds.
class ChoiceList {
 public:
  // Empties the caller's rows and holds on to them by reference. Seeding seen_ with the heading
  // keeps a track whose genre reads "all genres" from adding a second such row.
  ChoiceList(std::vector<std::u16string>& rows, const char16_t* allRow) : rows_(rows) {
    rows_.assign(1, allRow);
    seen_.insert(FoldCase(rows_.front()));
  }
  void Add(const std::u16string& text) {
    // The first spelling wins: "Rock" followed by "ROCK" leaves only "Rock".
    if (!text.empty() && seen_.insert(FoldCase(text)).second) rows_.push_back(text);
  }

 private:
  std::vector<std::u16string>& rows_;
  std::unordered_set<std::u16string> seen_;
};

}  // namespace

int FindChoiceRow(const std::vector<std::u16string>& rows, const std::u16string& text) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (SameFolded(rows[i], text)) return static_cast<int>(i);
  // Not found means the "All" row. An empty text also ends here, since no row is ever empty.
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
    // -1 marks that no row exists. The chosen texts stay, ready for the next source, and only
    // OnChanged is told, not the listener.
    genreRow_ = artistRow_ = albumRow_ = -1;
    Changed();
    return;
  }
  device_ = device;
  container_ = container;
  for (std::uint32_t i = 0, n = container->GetTrackCount(); i < n; ++i) {
    IPodTrack* track = container->GetTrack(container->GetTrackKey(i));
    if (!track) continue;
    // Copying the texts lets later selections rebuild the lists without asking the library again.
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
  // If the former artist has no track in the new genre, this selects row 0, which clears artist_,
  // and the albums are then filtered by genre alone.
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
  // All three rows and texts are settled by now, so a handler sees a consistent state.
  Changed();
  if (listener_) listener_->OnFilterChanged(genre_.c_str(), artist_.c_str(), album_.c_str());
}

void FilterChain::RebuildGenres() {
  ChoiceList genres(genres_, kAllGenres);
  for (const Fields& track : tracks_) genres.Add(track.genre);
}

void FilterChain::RebuildArtists() {
  ChoiceList artists(artists_, kAllArtists);
  for (const Fields& track : tracks_) {
    // The lists fold case, so the choices they offer match the same way.
    if (!genre_.empty() && !SameFolded(genre_, track.genre)) continue;
    artists.Add(track.artist);
  }
}

void FilterChain::RebuildAlbums() {
  ChoiceList albums(albums_, kAllAlbums);
  for (const Fields& track : tracks_) {
    // An empty choice lets every track pass; otherwise a track has to match both the genre and the
    // artist.
    if (!genre_.empty() && !SameFolded(genre_, track.genre)) continue;
    if (!artist_.empty() && !SameFolded(artist_, track.artist)) continue;
    albums.Add(track.album);
  }
}

void FilterChain::Changed() {
  if (OnChanged) OnChanged();
}

#pragma once

#include <functional>
#include <string>
#include <vector>

#include "courier/shell/filter_listener.h"
#include "plug/track_vault.h"

// The choices of the filter form: the genres of a track list, the artists of the chosen genre
// and the albums of the chosen genre and artist, each list headed by its "All ..." row. A
// choice stays in force across sources while the new list offers it (compared without regard
// to case); otherwise it falls back to the "All ..." row. Every completed choice tells the
// listener, so a new source always ends in OnFilterChanged.
class FilterChain {
 public:
  void SetListener(FilterListener* listener) { listener_ = listener; }
  // With a device and a container: lists their tracks and runs the chain genre, artist,
  // album, listener. With either null: empties the three lists and tells nobody.
  void SetSource(IPodDevice* device, IPodContainer* container);

  // A row of a list became selected: row 0 means all.
  void SelectGenre(int row);
  void SelectArtist(int row);
  void SelectAlbum(int row);

  const std::vector<std::u16string>& Genres() const { return genres_; }
  const std::vector<std::u16string>& Artists() const { return artists_; }
  const std::vector<std::u16string>& Albums() const { return albums_; }
  int GenreRow() const { return genreRow_; }
  int ArtistRow() const { return artistRow_; }
  int AlbumRow() const { return albumRow_; }
  const std::u16string& Genre() const { return genre_; }
  const std::u16string& Artist() const { return artist_; }
  const std::u16string& Album() const { return album_; }
  IPodDevice* Device() const { return device_; }
  IPodContainer* Container() const { return container_; }

  // Runs after the lists or their selected rows changed, for the form to show them.
  std::function<void()> OnChanged;

 private:
  struct Fields {
    std::u16string genre, artist, album;
  };
  void RebuildGenres();
  void RebuildArtists();
  void RebuildAlbums();
  void Changed();

  FilterListener* listener_ = nullptr;
  IPodDevice* device_ = nullptr;
  IPodContainer* container_ = nullptr;
  std::vector<Fields> tracks_;  // of the current source, read once per SetSource
  std::vector<std::u16string> genres_, artists_, albums_;
  int genreRow_ = -1, artistRow_ = -1, albumRow_ = -1;
  std::u16string genre_, artist_, album_;
};

// The row whose text equals `text` without regard to case, or 0 (the "All ..." row).
int FindChoiceRow(const std::vector<std::u16string>& rows, const std::u16string& text);

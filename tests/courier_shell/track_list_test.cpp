/*
 * Tests how tracks become list rows and filter choices: the pure formatting functions first, then
 * a list filled from an iPod built on disk, then the filter chain on its own. The fixture makes
 * five tracks whose genres, artists and albums overlap, so that each filter leaves a different set
 * of rows. A filter chain takes its texts from a container and reports the chosen genre, artist
 * and album to a listener, which records them here as one string. The last tests compare the
 * chain's case folding with Qt's own.
 */
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "courier/shell/device_node.h"
#include "courier/shell/filter_chain.h"
#include "courier/shell/track_rows.h"
#include "tests/courier_shell/shell_fixture.h"

namespace {

// The second argument 1 goes with a kind as the first one; the playlist look-up further down
// passes a playlist's id with 0 instead.
IPodContainer* Music(IPodDevice* device) { return device->GetContainer(kIPodKindMusic, 1); }

// Follows siblings from the first node, so the result holds the top-level rows in display order,
// with "" for a track without a title.
std::vector<std::string> Titles(const ui::TVirtualStringTree& list) {
  std::vector<std::string> titles;
  for (ui::PVirtualNode n = list.GetFirst(); n; n = ui::TVirtualStringTree::GetNextSibling(n))
    titles.push_back(U8(RowOf(n)->title));
  return titles;
}

std::vector<std::string> Narrow(const std::vector<std::u16string>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(U8(row));
  return out;
}

struct RecordingFilterListener : FilterListener {
  void OnFilterChanged(const char16_t* genre, const char16_t* artist, const char16_t* album) override {
    // The separators stay when a choice is empty, so a call with nothing chosen reads "||" and
    // differs from no call.
    calls.push_back(U8(genre) + "|" + U8(artist) + "|" + U8(album));
  }
  std::vector<std::string> calls;
};

TEST(TrackRows, TimeSizeAndColumnSets) {
  struct TimeCase {
    std::uint32_t ms;
    const char* text;
  };
  // Part seconds are cut, not rounded: 3725999 ms is 3725 s, thus 1 h, 2 min and 5 s. The hours
  // have at least two digits but no upper limit, so 360000000 ms gives "100:00:00".
  const TimeCase times[] = {{0, "00:00:00"},       {999, "00:00:00"},       {3725000, "01:02:05"},
                            {3725999, "01:02:05"}, {359999000, "99:59:59"}, {360000000, "100:00:00"}};
  for (const TimeCase& c : times) EXPECT_EQ(U8(FormatTrackTime(c.ms)), c.text) << c.ms << " ms";
  EXPECT_EQ(U8(FormatTrackSize(1048576)), "1.00 MB");
  EXPECT_EQ(U8(FormatTrackSize(0)), "0.00 MB");
  // A megabyte is 1048576 bytes here: 5767168 / 1048576 = 5.5.
  EXPECT_EQ(U8(FormatTrackSize(5767168)), "5.50 MB");

  TrackColumnSet photo = TrackColumnsForKind(kIPodKindPhoto);
  EXPECT_TRUE(photo.iconView);
  EXPECT_TRUE(photo.columns.empty());
  TrackColumnSet ringtone = TrackColumnsForKind(kIPodKindRingtone);
  ASSERT_EQ(ringtone.columns.size(), 3u);
  EXPECT_EQ(ringtone.columns[0].width, 280);
  EXPECT_EQ(ringtone.columns[2].width, 200);
  for (std::uint32_t kind : {1u, 2u, 5u, 6u, 7u}) {
    TrackColumnSet set = TrackColumnsForKind(kind);
    // This must be an ASSERT, because the next lines index column 5 and a shorter vector would be
    // read past its end.
    ASSERT_EQ(set.columns.size(), 6u) << "kind " << kind;
    EXPECT_EQ(std::u16string(set.columns[5].caption), u"Genre");
    EXPECT_EQ(set.columns[5].width, 85);
  }
}

class TrackListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTrackRows(list);
    // Each entry gives title, artist, album, genre and length in milliseconds. "Rock" and "rock"
    // test the case folding; the fourth track has no title, album or genre and must still get a
    // row.
    root = fixture.MakeIPodWithTracks("pod", "Pod",
                                      {{"One", "Ann", "First", "Rock", 3725000},
                                       {"Two", "Bob", "Second", "rock", 61000},
                                       {"Three", "Ann", "Second", "Jazz", 1000},
                                       {"", "Cid", "", "", 2000},
                                       {"Five", "Bob", "First", "Rock", 4000}},
                                      "Mix");
    device = fixture.StartMedium({root}).GetDevice(0);
    music = Music(device);
  }
  // Declared first and so destroyed last: the device and container pointers below are borrowed
  // from the medium this fixture runs.
  ShellFixture fixture;
  ui::TVirtualStringTree list;
  std::string root;
  IPodDevice* device = nullptr;
  IPodContainer* music = nullptr;
};

TEST_F(TrackListTest, FillsRowsThroughTheFilter) {
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(FillTrackList(list, music, {}), 5u);
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"One", "Two", "Three", "", "Five"}));
  ui::PVirtualNode first = list.GetFirst();
  const TrackRow* row = RowOf(first);
  EXPECT_EQ(U8(row->time), "01:02:05");
  EXPECT_EQ(U8(row->artist), "Ann");
  EXPECT_EQ(row->image, -1);
  EXPECT_EQ(row->key, music->GetTrackKey(0));
  EXPECT_EQ(first->checkType, ui::ctCheckBox);
  EXPECT_TRUE(first->selected) << "the first row is selected";
  EXPECT_EQ(list.SelectedCount(), 1u);
  QString text;
  // Asks for a cell the way the tree does, through its text event; column 5 is the genre, the last
  // of the six.
  list.OnGetText(&list, first, 5, ui::ttNormal, text);
  EXPECT_EQ(text, "Rock");

  struct Case {
    TrackFilter filter;
    std::vector<std::string> titles;
  };
  // The three fields must all match, and an empty one matches everything. For "ROCK", "bob",
  // "first" the genre leaves One, Two and Five, the artist Two and Five, the album only Five.
  const Case cases[] = {
      // The filter's lists show "Rock" and "rock" as one entry: it stands for both.
      {{u"Rock", u"", u""}, {"One", "Two", "Five"}},
      {{u"rock", u"", u""}, {"One", "Two", "Five"}},
      {{u"ROCK", u"bob", u"first"}, {"Five"}},
      {{u"", u"Bob", u""}, {"Two", "Five"}},
      {{u"", u"", u"Second"}, {"Two", "Three"}},
      {{u"Rock", u"Bob", u"First"}, {"Five"}},
      {{u"Blues", u"", u""}, {}},
  };
  for (const Case& c : cases) {
    // The same list is filled again for each case, so equal titles also show that the rows of the
    // case before were removed.
    EXPECT_EQ(FillTrackList(list, music, c.filter), 5u) << "the count is of all tracks";
    EXPECT_EQ(Titles(list), c.titles)
        << U8(c.filter.genre) << "/" << U8(c.filter.artist) << "/" << U8(c.filter.album);
  }
  // A null container is a valid input and means no tracks: the count is 0 and no row remains.
  EXPECT_EQ(FillTrackList(list, nullptr, {}), 0u);
  EXPECT_EQ(list.TotalCount(), 0u);
}

TEST_F(TrackListTest, CheckActionsSeeCheckedAndSelectedRows) {
  FillTrackList(list, music, {});
  CheckSummary none = SummarizeChecks(list);
  EXPECT_FALSE(none.anyChecked);
  EXPECT_TRUE(none.anyUnchecked);
  EXPECT_TRUE(none.anySelectedUnchecked);
  // The second argument is the new check state; the third limits the change to selected rows. Only
  // the first row is selected, so the others stay unchecked.
  SetAllChecks(list, true, true);
  CheckSummary selected = SummarizeChecks(list);
  EXPECT_TRUE(selected.anyChecked);
  EXPECT_TRUE(selected.anyUnchecked);
  EXPECT_TRUE(selected.anySelectedChecked);
  EXPECT_FALSE(selected.anySelectedUnchecked);
  SetAllChecks(list, true, false);
  EXPECT_FALSE(SummarizeChecks(list).anyUnchecked);
  // Starts from all rows checked and clears the selected one, so the first and the last row must
  // now differ.
  SetAllChecks(list, false, true);
  EXPECT_EQ(list.GetFirst()->checkState, ui::csUncheckedNormal);
  EXPECT_EQ(list.GetLast()->checkState, ui::csCheckedNormal);
  SetAllChecks(list, false, false);
  EXPECT_FALSE(SummarizeChecks(list).anyChecked);
}

TEST_F(TrackListTest, FilterChainListsChoicesAndTellsTheListener) {
  FilterChain chain;
  RecordingFilterListener listener;
  chain.SetListener(&listener);
  // Setting the source builds the three choice lists and makes a single call to the listener, here
  // with nothing chosen.
  chain.SetSource(device, music);
  // Genres differing only in case are listed once, in order of first occurrence; empty ones never.
  EXPECT_EQ(Narrow(chain.Genres()), (std::vector<std::string>{"All Genres", "Rock", "Jazz"}));
  EXPECT_EQ(Narrow(chain.Artists()), (std::vector<std::string>{"All Artists", "Ann", "Bob", "Cid"}));
  EXPECT_EQ(Narrow(chain.Albums()), (std::vector<std::string>{"All Albums", "First", "Second"}));
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"||"}));

  // Row 0 is the "All" entry, so row 1 is the first real genre, "Rock". Cid has no genre and drops
  // out of the artists.
  chain.SelectGenre(1);
  EXPECT_EQ(Narrow(chain.Artists()), (std::vector<std::string>{"All Artists", "Ann", "Bob"}))
      << "artists of tracks whose genre is \"Rock\" in any case";
  // Row 2 is Bob. His albums come in track order, "Second" from Two before "First" from Five, so
  // the row numbers differ from those of the unfiltered album list.
  chain.SelectArtist(2);
  EXPECT_EQ(Narrow(chain.Albums()), (std::vector<std::string>{"All Albums", "Second", "First"}))
      << "Bob's \"rock\" track is one of the entry's";
  chain.SelectAlbum(2);
  EXPECT_EQ(listener.calls.back(), "Rock|Bob|First");

  // The choice stays in force in a list that offers it (the playlist holds the same tracks)...
  IPodContainer* mix = device->GetContainer(device->GetPlaylist(0)->GetId(), 0);
  ASSERT_NE(mix, nullptr);
  // Emptied so that the comparison below proves one single call for the new source, not one for
  // each list that is restored.
  listener.calls.clear();
  chain.SetSource(device, mix);
  EXPECT_EQ(chain.GenreRow(), 1);
  EXPECT_EQ(chain.ArtistRow(), 2);
  EXPECT_EQ(chain.AlbumRow(), 2);
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"Rock|Bob|First"}));

  // ...and falls back to "All" where the new list lacks it.
  IPodContainer* video = device->GetContainer(kIPodKindVideo, 1);
  ASSERT_NE(video, nullptr);
  listener.calls.clear();
  chain.SetSource(device, video);
  EXPECT_EQ(Narrow(chain.Genres()), (std::vector<std::string>{"All Genres"}));
  EXPECT_EQ(chain.GenreRow(), 0);
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"||"}));

  // No source empties the lists and tells nobody.
  listener.calls.clear();
  chain.SetSource(device, nullptr);
  EXPECT_TRUE(chain.Genres().empty());
  EXPECT_TRUE(chain.Albums().empty());
  EXPECT_TRUE(listener.calls.empty());
  // Row 0 exists only while a source is set; selecting it in an empty list must not reach the
  // listener.
  chain.SelectGenre(0);
  EXPECT_TRUE(listener.calls.empty()) << "a row that is not there is no choice";
}

// The choices hold each text once, "the same" meaning what the case-blind comparison of Qt says,
// also beyond ASCII: checked against that comparison made pair by pair.
TEST(FilterChainCase, ListsEachTextOnceAsTheCaseBlindComparisonJudges) {
  // UTF-8, split where a letter would continue an escape: accents, sharp s, the Kelvin sign,
  // Greek sigma and a pair of surrogates.
  const std::vector<std::string> genres = {"Rock",
                                           "ROCK",
                                           "rOcK",
                                           "all genres",
                                           "Jazz",
                                           "\xc3\x89t\xc3\xa9",
                                           "\xc3\xa9T\xc3\x89",
                                           "Stra\xc3\x9f"
                                           "e",
                                           "STRASSE",
                                           "\xe2\x84\xaa"
                                           "elvin",
                                           "kelvin",
                                           "\xce\xa3\xce\xb9\xce\xb3\xce\xbc\xce\xb1",
                                           "\xcf\x83\xce\xb9\xce\xb3\xce\xbc\xce\xb1",
                                           "\xf0\x90\x90\x80",
                                           "\xf0\x90\x90\xa8",
                                           ""};
  std::vector<TrackSpec> tracks;
  // Artist and album are the same everywhere and the titles differ, so the genre alone decides
  // what the chain lists.
  for (std::size_t i = 0; i < genres.size(); ++i)
    tracks.push_back({"T" + std::to_string(i), "A", "B", genres[i], 1000});
  ShellFixture fixture;
  std::string root = fixture.MakeIPodWithTracks("fold", "Fold", tracks, "Mix");
  IPodDevice* device = fixture.StartMedium({root}).GetDevice(0);
  FilterChain chain;
  chain.SetSource(device, Music(device));
  // The heading counts as an entry that is already listed, so the track genre "all genres" is
  // expected to add no row.
  std::vector<std::u16string> expected = {u"All Genres"};
  for (const std::string& genre : genres) {
    const QString text = QString::fromUtf8(genre.c_str());
    bool listed = text.isEmpty();
    for (const std::u16string& row : expected)
      listed = listed || QString::fromStdU16String(row).compare(text, Qt::CaseInsensitive) == 0;
    if (!listed) expected.push_back(text.toStdU16String());
  }
  EXPECT_EQ(Narrow(chain.Genres()), Narrow(expected));
  // A lower bound that doesn't depend on the computed list, in case both sides folded too much in
  // the same way.
  EXPECT_GE(chain.Genres().size(), 8u) << "texts that differ stay apart";
}

TEST(FilterChoice, FindsRowsWithoutRegardToCase) {
  std::vector<std::u16string> rows = {u"All Genres", u"Rock", u"Jazz"};
  EXPECT_EQ(FindChoiceRow(rows, u"jazz"), 2);
  EXPECT_EQ(FindChoiceRow(rows, u"ROCK"), 1);
  EXPECT_EQ(FindChoiceRow(rows, u"Blues"), 0);
  EXPECT_EQ(FindChoiceRow(rows, u""), 0);
  // 0 is the answer for "All", for a text not found and for an empty list alike, so a result of 0
  // does not prove that there is a row 0.
  EXPECT_EQ(FindChoiceRow({}, u"x"), 0);
}

}  // namespace

// ClipMorph as a user meets it: started through clipstart from a copy of the bundle, iPods
// made with libgpod, everything done with the mouse and the keys, and what lands on the iPod
// or the PC read back with libgpod and libavformat.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "tests/journey/support/clipmorph_steps.h"
#include "tests/journey/support/device_readers.h"
#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"
#include "tests/journey/support/painted_check.h"

namespace journey {
namespace {

// A plain, case-sensitive search anywhere in the text. A wait on a widget's state must therefore
// look for a word its opposite does not contain: "disabled" does not contain "enabled", but
// "unchecked" does contain "checked".
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Sorted, so a comparison does not depend on the order of the tracks in the database. Duplicates
// stay in, so a track that was added twice still fails an exact comparison.
std::vector<std::string> Titles(const IPodContent& content) {
  std::vector<std::string> titles;
  for (const IPodTrack& track : content.tracks) titles.push_back(track.title);
  std::sort(titles.begin(), titles.end());
  return titles;
}

// The first column of each row.
std::vector<std::string> Names(const std::vector<std::string>& rows) {
  // Row order is kept, so comparing the result also checks the order shown. "Alpha\tArtist" gives
  // "Alpha"; in a row without a tab, find returns npos and substr takes the whole row.
  std::vector<std::string> names;
  for (const std::string& row : rows) names.push_back(row.substr(0, row.find('\t')));
  return names;
}

// Fixture for the tests below. Its Song and StartWithIPod hide the base class's methods of the
// same names, so a test that calls them here gets these shorter forms with their fixed album and
// playlist.
class ClipMorph : public ClipMorphJourney {
 protected:
  // The genre comes before the artist here, while the base takes title, artist, album, genre.
  // Song("Bravo", "Jazz", "Miles") becomes Song("Bravo", "Miles", "Album", "Jazz"), and swapped
  // arguments would still compile because all are strings.
  std::pair<std::string, Tags> Song(const std::string& title, const std::string& genre = "Rock",
                                    const std::string& artist = "Artist") {
    return ClipMorphJourney::Song(title, artist, "Album", genre);
  }

  // Starts the program with one iPod named "Journey iPod" holding `tracks` (all of them also
  // in the playlist "Mix") and waits until its tree shows.
  void StartWithIPod(const std::vector<std::pair<std::string, Tags>>& tracks = {},
                     const std::string& folders = "") {
    // The class name is needed because the two-parameter method hides the base's. Tests that count
    // playlists have to include "Mix": one more playlist makes two.
    ClipMorphJourney::StartWithIPod(tracks, folders, "Mix");
  }

  // Runs the conversion dialog on files a person picks: add them, start, wait until the
  // conversion (when asked for) and the import are through.
  std::string ConvertAndImport(const std::vector<std::string>& files, bool convert = true) {
    // Returns the text FinishProgress gives at the end, so a caller can check what the user was
    // told.
    AddToConvertDialog(files);
    // The list as painted: each file's name, length and output name (the model's) under
    // their captions.
    std::vector<std::vector<std::string>> rows;
    // The name and output name come from the list's model, but the length is fixed, so each file
    // passed to this method must last two seconds. at() throws on a row with fewer than three
    // cells, which fails the test instead of reading past the end.
    for (const std::string& row : app.Rows("TConvertForm1/VstList")) {
      std::vector<std::string> cells = SplitText(row, '\t');
      rows.push_back({cells.at(0), "00:00:02", cells.at(2)});
    }
    // The list must show the files in the order they were added. Only the part after the last
    // slash is compared: "/x/song.mp3" must appear as "song.mp3".
    for (std::size_t i = 0; i < files.size(); ++i)
      EXPECT_EQ(rows.at(i).at(0), files[i].substr(files[i].rfind('/') + 1));
    // PaintedMismatch gives an empty string when the painted list agrees, so comparing it with ""
    // puts the difference itself into the failure message.
    EXPECT_EQ(PaintedMismatch(app.PaintedRows("TConvertForm1/VstList"),
                              {"File Name", "File Length", "Output Name"}, rows),
              "");
    // Without conversion the files the device plays go as they are.
    if (!convert) {
      // A click toggles the box, so this relies on the dialog opening with it checked. Start is
      // pressed only once the box reads unchecked, so that the run uses the new setting.
      app.Click("TConvertForm1/cbConvert");
      app.Until({"state", "TConvertForm1/cbConvert"},
                [](const Result& r) { return Has(r.text, "unchecked"); });
    }
    app.Click("TConvertForm1/ssSBStart");
    // The dialog has to go before the import's progress is followed. The long limit leaves time
    // for the conversion.
    app.WaitGone("TConvertForm1", std::chrono::seconds(180));
    return FinishProgress();
  }
};

// A device folder comes into place and goes again, as a mounted iPod does.
TEST_F(ClipMorph, FollowsAnIPodComingAndGoing) {
  // The iPod is built in full under another name, so the program never sees a half-made device in
  // the folder it watches. The variable is set before Start because a process receives its
  // environment when it is launched.
  std::string staging = app.folder() + "staging/";
  MakeIPod(staging, "Journey iPod");
  app.SetEnv("TRACKVAULT_FOLDERS", ipod);
  app.Start();
  app.WaitShown("TransferForm1");
  const std::vector<std::string> none{"Please connect to iPod/iPhone/iPad"};
  EXPECT_EQ(Names(app.Rows("TntTreeDevice")), none);
  // The rename makes the complete device appear in one step. It works only within one file system
  // and onto a path that is absent or an empty folder.
  ASSERT_EQ(rename(staging.c_str(), ipod.c_str()), 0);
  app.WaitRow("TntTreeDevice", "Journey iPod");
  std::string away = app.folder() + "away/";
  ASSERT_EQ(rename(ipod.c_str(), away.c_str()), 0);
  // Compares the whole text of the tree, so the device's categories and playlists must have gone
  // as well, with just the prompt left.
  app.Until({"rows", "TntTreeDevice"}, [&](const Result& r) { return r.ok && r.text == none[0]; });
  EXPECT_TRUE(ReadIPod(away).parsed);
}

TEST_F(ClipMorph, ShowsTheDeviceItsInformationAndCapacity) {
  StartWithIPod({Song("Alpha")});
  EXPECT_EQ(Names(app.Rows("TntTreeDevice")),
            (std::vector<std::string>{"Journey iPod", "Music", "Video", "Photo", "Mix"}));
  app.ClickRow("TntTreeDevice", "Journey iPod");
  app.WaitShown("PanelState");
  EXPECT_EQ(app.Text("lblDevice"), "Journey iPod");
  EXPECT_TRUE(Has(app.Text("lblCapacity"), "GB")) << app.Text("lblCapacity");
  // The closing bracket matters: "Files(1)" does not match "Files(12)".
  EXPECT_TRUE(Has(app.Text("lblStatus"), "Files(1)")) << app.Text("lblStatus");
  app.Review("TransferForm1", "transfer_device");
}

TEST_F(ClipMorph, ListsTracksAndFiltersThemByGenre) {
  // The same values fill the iPod and, through TrackCells, give the cells expected on screen, so
  // the two cannot drift apart.
  const auto alpha = Song("Alpha", "Rock"), bravo = Song("Bravo", "Jazz", "Miles"),
             charlie = Song("Charlie", "Rock");
  StartWithIPod({alpha, bravo, charlie});
  OpenCategory("Music");
  EXPECT_EQ(Names(app.Rows("TntListDetail")), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
  EXPECT_EQ(PaintedMismatch(app.PaintedRows("TntListDetail"), kTrackColumns,
                            {TrackCells(alpha), TrackCells(bravo), TrackCells(charlie)}),
            "");
  app.Click("ssSBBrowse");
  app.WaitShown("FilterForm1");
  app.WaitRow("FilterForm1/lvGenre", "Jazz");
  // Each genre is expected once, after the "All" row: Rock from Alpha, Jazz from Bravo, and
  // nothing more for Charlie, whose Rock is already there.
  EXPECT_EQ(PaintedMismatch(app.PaintedRows("FilterForm1/lvGenre"), {}, {{"All Genres"}, {"Rock"}, {"Jazz"}}),
            "");
  app.ClickRow("FilterForm1/lvGenre", "Jazz");
  // Waiting for Bravo alone would succeed at once, since the unfiltered list holds it too. The
  // absence of Alpha shows that the filter has been applied.
  app.Until({"rows", "TntListDetail"},
            [](const Result& r) { return r.ok && Has(r.text, "Bravo") && !Has(r.text, "Alpha"); });
  EXPECT_EQ(Names(app.Rows("TntListDetail")), (std::vector<std::string>{"Bravo"}));
  EXPECT_EQ(PaintedMismatch(app.PaintedRows("TntListDetail"), kTrackColumns, {TrackCells(bravo)}), "");
  app.Review("FilterForm1", "filter");
  app.Review("TransferForm1", "transfer_filtered");
}

TEST_F(ClipMorph, ImportsAFileTheIPodPlays) {
  StartWithIPod();
  OpenCategory("Music");
  std::string said = ConvertAndImport({MakeAudio(app.folder() + "song.mp3", {"Delta", "Band"})}, false);
  EXPECT_TRUE(Has(said, "1")) << said;
  app.WaitRow("TntListDetail", "Delta");
  IPodContent content = ReadIPod(ipod);
  ASSERT_TRUE(content.parsed);
  // An assertion rather than an expectation, because the next line reads tracks[0].
  ASSERT_EQ(Titles(content), (std::vector<std::string>{"Delta"}));
  EXPECT_EQ(content.tracks[0].artist, "Band");
  EXPECT_TRUE(content.missingFiles.empty());
  EXPECT_TRUE(content.unnamedFiles.empty());
}

TEST_F(ClipMorph, ConvertsAFileTheIPodCannotPlayAndImportsIt) {
  StartWithIPod();
  OpenCategory("Music");
  ConvertAndImport({MakeAudio(app.folder() + "song.flac", {"Echo", "Band", "Record", "Jazz"})});
  // Any row will do as the signal, because the iPod started without tracks. Title and genre are
  // then read from the database, which shows that the tags survived the conversion.
  app.Until({"rows", "TntListDetail"}, [](const Result& r) { return r.ok && !r.text.empty(); });
  IPodContent content = ReadIPod(ipod);
  ASSERT_TRUE(content.parsed);
  ASSERT_EQ(content.tracks.size(), 1u);
  EXPECT_EQ(content.tracks[0].title, "Echo");
  EXPECT_EQ(content.tracks[0].genre, "Jazz");
  MediaFacts facts = ReadMedia(content.tracks[0].path);
  EXPECT_TRUE(facts.opened);
  EXPECT_EQ(facts.audioCodec, "aac");
  EXPECT_TRUE(content.unnamedFiles.empty());
}

TEST_F(ClipMorph, ImportsADvdTitleAsVideo) {
  std::string disc = MakeDvd(app.folder() + "dvd");
  StartWithIPod();
  LoadDvd(disc);
  app.Until({"rows", "TConvertForm1/VstList"}, [](const Result& r) { return r.ok && !r.text.empty(); });
  app.Review("TConvertForm1", "convert_dvd");
  app.Click("TConvertForm1/ssSBStart");
  app.WaitGone("TConvertForm1", std::chrono::seconds(240));
  FinishProgress();
  IPodContent content = ReadIPod(ipod);
  ASSERT_EQ(content.tracks.size(), 1u);
  MediaFacts facts = ReadMedia(content.tracks[0].path);
  // Leaves the codec and the exact length open: the track needs a video stream and more than two
  // seconds of play.
  EXPECT_FALSE(facts.videoCodec.empty());
  EXPECT_GT(facts.seconds, 2.0);
}

TEST_F(ClipMorph, ExportsTracksToAFolderOfThePC) {
  StartWithIPod({Song("Alpha"), Song("Bravo")});
  OpenCategory("Music");
  Check("Bravo");
  std::string target = app.home() + "Export";
  mkdir(target.c_str(), 0755);
  app.Click("ssSBtoPC");
  app.WaitChooser();
  app.Choose({target});
  FinishProgress();
  std::string exported = target + "/Bravo.mp3";
  EXPECT_TRUE(ReadMedia(exported).opened) << exported;
  // Only checked rows are exported. The absence of Alpha means something here because
  // FinishProgress has already returned.
  EXPECT_FALSE(Exists(target + "/Alpha.mp3"));
}

TEST_F(ClipMorph, ExportsTracksToTheMusicLibrary) {
  StartWithIPod({Song("Alpha")});
  OpenCategory("Music");
  Check("Alpha");
  app.Click("ssSBITunes");
  FinishProgress();
  bool found = false;
  // The pipeline's status is grep's, which succeeds if find printed at least one name. The search
  // goes to any depth, so this does not check which folder the file landed in.
  RunProgram({"sh", "-c", "find '" + app.home() + "Music' -name 'Alpha*' | grep -q ."}) ? found = true
                                                                                        : found = false;
  EXPECT_TRUE(found);
}

TEST_F(ClipMorph, CopiesTracksFromOneIPodToAnother) {
  std::string second = app.folder() + "second/";
  MakeIPod(second, "Second iPod");
  // Both device folders are handed over as one list joined by a colon. The second iPod is made
  // before the program starts.
  StartWithIPod({Song("Alpha"), Song("Bravo")}, ipod + ":" + second);
  app.WaitRow("TntTreeDevice", "Second iPod");
  OpenCategory("Music");
  Check("Alpha");
  CopyCheckedTo("Second iPod");
  // The destination chooser and the progress window were looked over as they showed.
  const std::set<std::string> reviewed = app.ReviewedWindows();
  EXPECT_TRUE(reviewed.count("ToiPodForm1")) << "the destination chooser";
  EXPECT_TRUE(reviewed.count("TProgressForm1")) << "the progress window";
  IPodContent content = ReadIPod(second);
  EXPECT_EQ(Titles(content), (std::vector<std::string>{"Alpha"}));
  EXPECT_TRUE(content.unnamedFiles.empty());
  // Copying must leave the source as it was, with both of its tracks.
  EXPECT_EQ(ReadIPod(ipod).tracks.size(), 2u);
}

// The device is chosen as a whole: the film goes into its Video list, not its first (Music).
TEST_F(ClipMorph, CopiesAVideoFromOneIPodToAnother) {
  std::string second = app.folder() + "second/";
  MakeIPod(second, "Second iPod");
  Tags clip{"Clip"};
  clip.mediaType = 0x2;  // a film
  std::string film = MakeVideo(app.folder() + "clip.mp4", 2, "320x240", {"-c:v", "mpeg4", "-c:a", "aac"});
  StartWithIPod({{film, clip}}, ipod + ":" + second);
  app.WaitRow("TntTreeDevice", "Second iPod");
  OpenCategory("Video");
  EXPECT_EQ(PaintedMismatch(app.PaintedRows("TntListDetail"), kTrackColumns, {TrackCells({film, clip})}), "");
  Check("Clip");
  std::string said = CopyCheckedTo("Second iPod");
  EXPECT_TRUE(Has(said, "1 files are successfully handled.")) << said;
  IPodContent content = ReadIPod(second);
  ASSERT_EQ(Titles(content), (std::vector<std::string>{"Clip"}));
  // The media type is a set of bits, so the film bit is tested on its own and other bits may be
  // set beside it.
  EXPECT_TRUE(content.tracks[0].mediaType & 0x2) << content.tracks[0].mediaType;
  EXPECT_FALSE(ReadMedia(content.tracks[0].path).videoCodec.empty());
  EXPECT_TRUE(content.unnamedFiles.empty());
}

TEST_F(ClipMorph, DeletesCheckedTracks) {
  StartWithIPod({Song("Alpha"), Song("Bravo")});
  OpenCategory("Music");
  Check("Alpha");
  app.Key("TntListDetail", "Ctrl+D");
  app.WaitBox();
  app.Answer("Yes");
  FinishProgress();
  IPodContent content = ReadIPod(ipod);
  EXPECT_EQ(Titles(content), (std::vector<std::string>{"Bravo"}));
  EXPECT_TRUE(content.unnamedFiles.empty());
  // The deletion is checked twice, in the database on the iPod and in the list on screen, since
  // either could be updated without the other.
  EXPECT_EQ(Names(app.Rows("TntListDetail")), (std::vector<std::string>{"Bravo"}));
}

TEST_F(ClipMorph, MakesRenamesAndDeletesAPlaylist) {
  StartWithIPod({Song("Alpha")});
  app.ClickRow("TntTreeDevice", "Journey iPod");
  NewPlaylist("Road");
  // Reads the database from the iPod afresh on each call, so every comparison below sees what has
  // been written and not just what the tree shows.
  auto playlists = [&] {
    std::vector<std::string> names;
    for (const auto& [name, titles] : ReadIPod(ipod).playlists) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(playlists(), (std::vector<std::string>{"Mix", "Road"}));

  app.ClickRow("TntTreeDevice", "Road");
  app.Key("TntTreeDevice", "F2");
  // F2 opens an edit field within the tree. Typing has to wait until it shows, and Return commits
  // the name.
  app.WaitShown("EdtTree");
  app.Type("EdtTree", "Trip");
  app.Key("EdtTree", "Return");
  app.WaitRow("TntTreeDevice", "Trip");
  EXPECT_EQ(playlists(), (std::vector<std::string>{"Mix", "Trip"}));

  app.ClickRow("TntTreeDevice", "Trip");
  app.Key("TntTreeDevice", "F12");
  EXPECT_TRUE(Has(app.WaitBox(), "Are you sure to delete the selected Playlist?"));
  app.Answer("Yes");
  // r.ok is part of the condition because a failed request whose text lacks "Trip" would otherwise
  // pass for a finished deletion.
  app.Until({"rows", "TntTreeDevice"}, [](const Result& r) { return r.ok && !Has(r.text, "Trip"); });
  EXPECT_EQ(playlists(), (std::vector<std::string>{"Mix"}));
}

TEST_F(ClipMorph, DragsTracksOntoAPlaylist) {
  StartWithIPod({Song("Alpha"), Song("Bravo")});
  app.ClickRow("TntTreeDevice", "Journey iPod");
  NewPlaylist("Road");
  OpenCategory("Music");
  app.ClickRow("TntListDetail", "Bravo");
  app.DragRow("TntListDetail", "Bravo", "TntTreeDevice", "Road");
  FinishProgress();
  std::vector<std::string> road;
  // If no playlist is called "Road", the vector stays empty and the comparison below fails. Alpha
  // must not be in it: just the dragged row is added.
  for (const auto& [name, titles] : ReadIPod(ipod).playlists)
    if (name == "Road") road = titles;
  EXPECT_EQ(road, (std::vector<std::string>{"Bravo"}));
}

TEST_F(ClipMorph, BacksUpAndRestoresTheDatabase) {
  StartWithIPod({Song("Alpha")});
  app.ClickRow("TntTreeDevice", "Journey iPod");
  std::string backup = app.home() + "journey.bak";
  app.Key("TntTreeDevice", "Ctrl+B");
  app.WaitChooser();
  app.Choose({backup});
  // The condition concerns a file on the PC and not the program's reply, so a ping merely serves
  // as the request that Until repeats.
  app.Until({"ping"}, [&](const Result&) { return Exists(backup); });

  NewPlaylist("Road");
  // "Mix" and "Road". This proves that the change reached the iPod; without it, the disappearance
  // of "Road" after the restore would prove nothing.
  ASSERT_EQ(ReadIPod(ipod).playlists.size(), 2u);

  app.ClickRow("TntTreeDevice", "Journey iPod");
  app.Key("TntTreeDevice", "Ctrl+R");
  app.WaitChooser();
  app.Choose({backup});
  app.Until({"rows", "TntTreeDevice"}, [](const Result& r) { return r.ok && !Has(r.text, "Road"); });
  IPodContent content = ReadIPod(ipod);
  EXPECT_EQ(content.playlists.size(), 1u);
  EXPECT_EQ(Titles(content), (std::vector<std::string>{"Alpha"}));
}

TEST_F(ClipMorph, ShowsTheAboutBoxAndOpensHelp) {
  // The desktop's opener is the one outside program here: a stand-in records what it was given.
  std::string bin = app.folder() + "bin/";
  std::string opened = app.folder() + "opened.txt";
  mkdir(bin.c_str(), 0755);
  // The doubled backslashes reach printf as \n, which it turns into line ends. The script has two
  // lines: the #!/bin/sh line and an echo that appends its first argument to opened.txt.
  RunProgram({"sh", "-c",
              "printf '#!/bin/sh\\necho \"$1\" >> " + opened + "\\n' > " + bin + "xdg-open && chmod +x " +
                  bin + "xdg-open"});
  // The folder goes in front of the existing PATH so that its xdg-open is found first, and before
  // StartWithIPod so that the program inherits it.
  app.SetEnv("PATH", bin + ":" + std::string(std::getenv("PATH")));
  StartWithIPod();
  app.Key("TntTreeDevice", "F11");
  app.WaitShown("About");
  app.Review("About", "about");
  app.Click("About/OK");
  app.WaitGone("About");
  app.Menu("TntToolBar1", "Help", "Help");
  app.Until({"ping"}, [&](const Result&) { return Has(ReadFile(opened), "help"); });
}

// The ringtone list of a device: the ringtone dialog trims and converts a sound to .m4r,
// which lands in the list.
TEST_F(ClipMorph, ImportsARingtoneThroughTheRingtoneDialog) {
  Tags tone{"Old Tone"};
  tone.mediaType = 0x4000;  // a ringtone
  const std::string old = MakeAudio(app.folder() + "old.m4a", tone);
  StartWithIPod({{old, tone}});
  OpenCategory("Ringtone");
  EXPECT_EQ(PaintedMismatch(app.PaintedRows("TntListDetail"), kRingtoneColumns,
                            {{"Old Tone", "00:00:02", SizeText(old)}}),
            "");
  app.Click("ssSBAdd");
  app.WaitShown("TRingtoneForm1");
  app.Review("TRingtoneForm1", "courier_ringtone");
  app.Click("TRingtoneForm1/ssSBAddFile");
  app.WaitChooser();
  // Five seconds long, unlike the two-second tone already on the device. With nothing trimmed,
  // both length columns must read 00:00:05.
  app.Choose({MakeAudio(app.folder() + "bell.mp3", {"Bell"}, 5)});
  app.WaitRow("TRingtoneForm1/VstList", "bell.mp3");
  EXPECT_EQ(PaintedMismatch(app.PaintedRows("TRingtoneForm1/VstList"),
                            {"File Name", "Original Length", "Trimmed Length", "Output Name"},
                            {{"bell.mp3", "00:00:05", "00:00:05", "bell.m4r"}}),
            "");
  app.Until({"state", "TRingtoneForm1/ssSBStart"},
            [](const Result& r) { return r.ok && Has(r.text, "enabled"); });
  app.Click("TRingtoneForm1/ssSBStart");
  app.WaitGone("TRingtoneForm1", std::chrono::seconds(180));
  FinishProgress();
  IPodContent content = ReadIPod(ipod);
  ASSERT_EQ(content.tracks.size(), 2u);
  // Takes whichever track is not the old one, so the order in the database does not matter. This
  // depends on the check above that there are exactly two.
  const IPodTrack& added = content.tracks[0].title == "Old Tone" ? content.tracks[1] : content.tracks[0];
  EXPECT_TRUE(added.mediaType & 0x4000) << added.mediaType;
  EXPECT_EQ(added.path.substr(added.path.size() - 4), ".m4r");
  MediaFacts facts = ReadMedia(added.path);
  EXPECT_EQ(facts.audioCodec, "aac");
  EXPECT_GT(facts.seconds, 1.0);
  EXPECT_TRUE(content.unnamedFiles.empty());
}

// A long conversion shows its progress, pauses, goes on and stops when the user confirms.
TEST_F(ClipMorph, PausesAndStopsAConversion) {
  // Three minutes of film keep the conversion running while the test pauses, continues and stops
  // it. A short clip could finish before the buttons are clicked.
  std::string film = MakeVideo(app.folder() + "film.avi", 180, "640x480", {"-c:v", "mpeg4", "-q:v", "10"});
  StartWithIPod();
  OpenCategory("Video");
  app.Click("ssSBAdd");
  app.WaitShown("TConvertForm1");
  app.Click("TConvertForm1/ssSBAddFile");
  app.WaitChooser();
  app.Choose({film});
  app.WaitRow("TConvertForm1/VstList", "film.avi");
  app.Click("TConvertForm1/ssSBStart");
  app.WaitShown("TRipDlg_Form1");
  app.WaitText("TRipDlg_Form1/lblBanner", [](const std::string& text) { return Has(text, "film"); });
  // rfind with position 0 tests only the start of the text. The wait goes on while the label
  // begins with "00:00:00 ", so the progress window is looked over after the conversion has moved
  // on.
  app.WaitText("TRipDlg_Form1/lblLength",
               [](const std::string& text) { return text.rfind("00:00:00 ", 0) != 0; });
  app.Review("TRipDlg_Form1", "conversion_progress");
  app.Click("TRipDlg_Form1/ssSBPause");
  // The two buttons take turns: Continue showing confirms the pause, and Pause showing again
  // confirms that the conversion has resumed.
  app.WaitShown("TRipDlg_Form1/ssSBContinue");
  app.Click("TRipDlg_Form1/ssSBContinue");
  app.WaitShown("TRipDlg_Form1/ssSBPause");
  app.Click("TRipDlg_Form1/ssSBStop");
  EXPECT_TRUE(Has(app.WaitBox(), "Are your sure to stop the conversion?"));
  app.Answer("Yes");
  app.WaitGone("TRipDlg_Form1");
  // Stopping must also close the conversion dialog and leave no import under way; only then is the
  // iPod read to see that nothing was added.
  app.Until({"windows"}, [](const Result& r) {
    return r.ok && !Has(r.text, "TConvertForm1") && !Has(r.text, "TProgressForm1");
  });
  IPodContent content = ReadIPod(ipod);
  EXPECT_TRUE(content.tracks.empty());
  EXPECT_TRUE(content.unnamedFiles.empty());
}

// The profile settings: a changed profile saved under a name of its own, then deleted.
TEST_F(ClipMorph, SavesAndDeletesAProfileOfItsOwn) {
  StartWithIPod();
  OpenCategory("Music");
  app.Click("ssSBAdd");
  app.WaitShown("TConvertForm1");
  app.Click("TConvertForm1/ssSBAddFile");
  app.WaitChooser();
  app.Choose({MakeAudio(app.folder() + "song.flac", {"Echo"})});
  app.WaitRow("TConvertForm1/VstList", "song.flac");
  app.Until({"state", "TConvertForm1/ssSBSetting"},
            [](const Result& r) { return r.ok && Has(r.text, "enabled"); });
  app.Click("TConvertForm1/ssSBSetting");
  app.WaitShown("TSettingsMuiForm1");
  app.Review("TSettingsMuiForm1", "settings");
  const std::string bitrate = "TSettingsMuiForm1/CmbABit";
  std::string current = app.Text(bitrate);
  std::string other;
  // Picks a bitrate that differs from the current one without fixing its value. There is no break,
  // so the last match wins: with rows A, B, C and B current, the result is C. If the current value
  // is the only row, the assertion below stops the test.
  for (const std::string& row : app.Rows(bitrate))
    if (row != current && !row.empty()) other = row;
  ASSERT_FALSE(other.empty());
  app.PickCombo(bitrate, other);
  app.WaitText(bitrate, [&](const std::string& text) { return text == other; });
  app.Click("TSettingsMuiForm1/ssSBAdd");
  app.WaitShown("TSettingSaveAsForm1");
  app.Review("TSettingSaveAsForm1", "settings_save_as");
  app.Type("TSettingSaveAsForm1/edtProfileName", "Journey AAC");
  app.Click("TSettingSaveAsForm1/ssSBOK");
  app.WaitGone("TSettingSaveAsForm1");
  const std::string userProfiles = app.userData("Corvana ClipMorph") + "Profile/UserProfile.xml";
  // Waits for the name in the profile file on disk, so the profile is known to be saved and not
  // just listed in the combo box.
  app.Until({"ping"}, [&](const Result&) { return Has(ReadFile(userProfiles), "Journey AAC"); });
  app.WaitText("TSettingsMuiForm1/CmbProfile",
               [](const std::string& text) { return Has(text, "Journey AAC"); });

  app.Until({"state", "TSettingsMuiForm1/ssSBDelete"},
            [](const Result& r) { return r.ok && Has(r.text, "enabled"); });
  app.Click("TSettingsMuiForm1/ssSBDelete");
  // The condition also acts: on each round it answers Yes if a message box is open, so the wait
  // works whether or not the program asks first. It ends when the name has gone from the file.
  app.Until({"ping"}, [&](const Result&) {
    if (app.Send({"box"}).ok) app.Send({"answer", "Yes"});
    return !Has(ReadFile(userProfiles), "Journey AAC");
  });
  app.Click("TSettingsMuiForm1/ssSBOk");
  app.WaitGone("TSettingsMuiForm1");
}

}  // namespace
}  // namespace journey

/*
 * Strings JourneyApp's gestures and waits together into the larger steps of a ClipMorph journey,
 * and works out the texts a track's row should show. StartWithIPod comes before the steps that
 * click or type, since they talk to the program it starts; Song only writes into the test's folder
 * and can run earlier. CopyCheckedTo ends in FinishProgress, which hands the summary back to the
 * test.
 */
#include "tests/journey/support/clipmorph_steps.h"

#include <sys/stat.h>

#include <cstdio>

namespace journey {

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

const std::vector<std::string> kTrackColumns{"Name", "Time", "Size", "Artist", "Album", "Genre"};
const std::vector<std::string> kRingtoneColumns{"Name", "Time", "Size"};

// The struct starts zeroed, so a file that cannot be looked up reads "0.00 MB". A file of 1572864
// bytes gives 1572864 / 1048576 = 1.5, shown as "1.50 MB".
std::string SizeText(const std::string& file) {
  struct stat info {};
  stat(file.c_str(), &info);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(info.st_size) / 1048576);
  return text;
}

std::vector<std::string> TrackCells(const std::pair<std::string, Tags>& track) {
  const Tags& tags = track.second;
  return {tags.title, "00:00:02", SizeText(track.first), tags.artist, tags.album, tags.genre};
}

// The title is also the file's name in the test's folder, so songs of one test need different
// titles.
std::pair<std::string, Tags> ClipMorphJourney::Song(const std::string& title, const std::string& artist,
                                                    const std::string& album, const std::string& genre) {
  Tags tags{title, artist, album, genre};
  return {MakeAudio(app.folder() + title + ".mp3", tags), tags};
}

void ClipMorphJourney::StartWithIPod(const std::vector<std::pair<std::string, Tags>>& tracks,
                                     const std::string& folders, const std::string& playlist) {
  MakeIPod(ipod, "Journey iPod");
  if (!tracks.empty()) AddTracks(ipod, tracks, playlist);
  // Has to be set before Start, which builds the program's environment.
  app.SetEnv("TRACKVAULT_FOLDERS", folders.empty() ? ipod : folders);
  app.Start();
  app.WaitShown("TransferForm1");
  app.WaitRow("TntTreeDevice", "Journey iPod");
}

void ClipMorphJourney::OpenCategory(const std::string& category) {
  app.ClickRow("TntTreeDevice", category);
  app.WaitShown("TntListDetail");
}

void ClipMorphJourney::Check(const std::string& title) {
  app.ClickRow("TntListDetail", title);
  app.Key("TntListDetail", "Space");
  app.Until({"rows", "TntListDetail"}, [&](const Result& r) {
    // The tab closes the first cell, so the title "Song 1" does not take the row of "Song 10".
    for (const std::string& row : SplitText(r.text, '\n'))
      if (row.rfind(title + "\t", 0) == 0 && Has(row, "[x]")) return true;
    return false;
  });
}

// Returns an empty text when the progress window closes without waiting for its OK button.
std::string ClipMorphJourney::FinishProgress(std::chrono::seconds timeout) {
  app.WaitShown("TProgressForm1");
  app.Until(
      {"windows"},
      [&](const Result& windows) {
        // A box is answered inside the wait; false then makes the next round ask for a fresh list
        // of windows.
        if (Has(windows.text, "QMessageBox")) {
          Result box = app.Send({"box"});
          Result answered = app.Send({"answer", "OK"});
          if (!answered.ok) ADD_FAILURE() << "cannot answer " << box.text << ": " << answered.text;
          return false;
        }
        return !Has(windows.text, "TProgressForm1") || app.Send({"state", "TProgressForm1/ssSBOk"}).ok;
      },
      timeout);
  if (!app.Send({"state", "TProgressForm1"}).ok) return {};
  std::string said = app.Text("TProgressForm1/lblAction") + "\n" + app.Text("TProgressForm1/lblDone");
  app.Click("TProgressForm1/ssSBOk");
  app.WaitGone("TProgressForm1");
  return said;
}

void ClipMorphJourney::AddToConvertDialog(const std::vector<std::string>& files) {
  app.Click("ssSBAdd");
  app.WaitShown("TConvertForm1");
  app.Click("TConvertForm1/ssSBAddFile");
  app.WaitChooser();
  app.Choose(files);
  // The row shows the bare file name: "/a/b.mp3" waits for "b.mp3".
  for (const std::string& file : files)
    app.WaitRow("TConvertForm1/VstList", file.substr(file.rfind('/') + 1));
}

void ClipMorphJourney::LoadDvd(const std::string& disc) {
  OpenCategory("Video");
  app.Click("ssSBAdd");
  app.WaitShown("TConvertForm1");
  app.Click("TConvertForm1/ssSBLoadDVD");
  app.WaitChooser();
  app.Choose({disc});
}

void ClipMorphJourney::NewPlaylist(const std::string& name) {
  app.Key("TntTreeDevice", "F3");
  app.WaitShown("EdtTree");
  app.Type("EdtTree", name);
  app.Key("EdtTree", "Return");
  app.WaitRow("TntTreeDevice", name);
}

std::string ClipMorphJourney::CopyCheckedTo(const std::string& device) {
  app.Key("TntListDetail", "F8");
  app.WaitShown("ToiPodForm1");
  app.ClickRow("ToiPodForm1/TntTree", device);
  app.Click("ToiPodForm1/OK");
  return FinishProgress();
}

}  // namespace journey

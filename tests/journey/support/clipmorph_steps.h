#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "tests/journey/support/journey_app.h"
#include "tests/journey/support/media_fixtures.h"

// The steps of ClipMorph journeys, as a person takes them: the program started with iPods
// made by libgpod, a category opened, rows ticked, a transfer's progress window seen through.
namespace journey {

class ClipMorphJourney : public ::testing::Test {
 protected:
  JourneyApp app{"clipstart"};
  std::string ipod = app.folder() + "ipod/";

  // A two-second song with tags, made by ffmpeg.
  std::pair<std::string, Tags> Song(const std::string& title, const std::string& artist = "Artist",
                                    const std::string& album = "Album", const std::string& genre = "Rock");

  // Starts the program with the iPod "Journey iPod" holding `tracks` (in a playlist of them
  // all when one is named) and waits for its tree; `folders` names the device folders when
  // there are more.
  void StartWithIPod(const std::vector<std::pair<std::string, Tags>>& tracks = {},
                     const std::string& folders = "", const std::string& playlist = "");
  void OpenCategory(const std::string& category);
  // Ticks a row: a click on it, then the space bar.
  void Check(const std::string& title);
  // Sees a transfer through its progress window, answering a box it raises with OK; its
  // summary ("N files are successfully handled.\n...").
  std::string FinishProgress(std::chrono::seconds timeout = std::chrono::seconds(180));
  // Opens the conversion dialog over the open list and adds the files through its chooser;
  // waits for their rows.
  void AddToConvertDialog(const std::vector<std::string>& files);
  // Opens the conversion dialog over the Video list and loads the disc folder into it.
  void LoadDvd(const std::string& disc);
  // A new playlist of the selected device, named in the editor the program opens over it.
  void NewPlaylist(const std::string& name);
  // Copies the ticked rows with F8 to the device chosen in the destination chooser.
  std::string CopyCheckedTo(const std::string& device);
};

// The captions of the track list, left to right, and of the ringtone list.
extern const std::vector<std::string> kTrackColumns;
extern const std::vector<std::string> kRingtoneColumns;
// A file's size as the track list shows it.
std::string SizeText(const std::string& file);
// A track's row as the track list should show it (the fixtures' tracks last two seconds).
std::vector<std::string> TrackCells(const std::pair<std::string, Tags>& track);

}  // namespace journey

#pragma once

#include <set>
#include <string>
#include <vector>

// What landed on a device, read with the devices' own libraries and nothing of ours.
namespace journey {

struct IPodTrack {
  std::string title, artist, album, genre, path;  // path: the file on the iPod
  unsigned mediaType = 0;
};

struct IPodContent {
  bool parsed = false;
  std::vector<IPodTrack> tracks;
  std::vector<std::pair<std::string, std::vector<std::string>>> playlists;  // name, titles
  std::set<std::string> missingFiles;  // named by the database, not on the iPod
  std::set<std::string> unnamedFiles;  // under the music folders, named by nothing
};
IPodContent ReadIPod(const std::string& root);
int PhotoCount(const std::string& root);

// The tracks and playlists of a database file away from its iPod (a backup), read with libgpod;
// file facts are left empty.
IPodContent ReadDatabaseFile(const std::string& file);
// The capacity libgpod knows for the iPod's model, in GB; 0 when unknown.
double ModelCapacityGb(const std::string& root);

// A ringtone list's entries as (key, name, file exists) read with libplist.
struct RingtoneEntry {
  std::string key, name;
  bool fileExists = false;
};
bool ReadRingtones(const std::string& phoneFolder, std::vector<RingtoneEntry>& entries);

// Stream facts of a media file read with libavformat.
struct MediaFacts {
  bool opened = false;
  std::string format;
  std::string audioCodec, videoCodec;
  double seconds = 0;
  int width = 0, height = 0;
};
MediaFacts ReadMedia(const std::string& path);
// The pitch of the file's first sound stream, decoded with libavcodec: its first channel's
// crossings of zero per second, halved; 0 when there is no sound.
double ToneFrequency(const std::string& path);

}  // namespace journey

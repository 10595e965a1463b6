#pragma once

#include <string>
#include <vector>

// Media and devices a journey's user has, made in the journey's folder by the ffmpeg command,
// dvdauthor and libgpod.
namespace journey {

struct Tags {
  std::string title, artist = "Artist", album = "Album", genre = "Rock";
  unsigned mediaType = 0x1;  // libgpod's media type of a track put in with AddTracks
};

// A sound with tags: the extension chooses the format (mp3, flac, wav, m4a).
std::string MakeAudio(const std::string& path, const Tags& tags, double seconds = 2);
// A picture with sound of `size` ("320x240"); the extension chooses the format.
std::string MakeVideo(const std::string& path, double seconds = 2, const std::string& size = "320x240",
                      const std::vector<std::string>& codec = {});
std::string MakePicture(const std::string& path);
// A DVD folder (with VIDEO_TS/) holding one title of `seconds` with sound.
std::string MakeDvd(const std::string& folder, double seconds = 3);

// A DVD folder (with VIDEO_TS/) holding one title for each entry of `titles`, each of `seconds`
// with one sound track for each of its tones (their frequencies in Hz, first track first).
struct DvdTitle {
  double seconds = 3;
  std::vector<int> tones;
};
std::string MakeDvdTitles(const std::string& folder, const std::vector<DvdTitle>& titles);

// An empty iPod (an iPod video of 30 GB unless told) at root, made with libgpod.
void MakeIPod(const std::string& root, const std::string& name, const std::string& model = "MA002");
// Puts tracks straight into an iPod with libgpod; with a playlist name, a playlist of them all.
void AddTracks(const std::string& root, const std::vector<std::pair<std::string, Tags>>& files,
               const std::string& playlist = "");
void AddPhotos(const std::string& root, const std::vector<std::string>& pictures);

}  // namespace journey

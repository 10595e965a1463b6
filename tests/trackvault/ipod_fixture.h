#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/temp_folder.h"
#include "plug/track_vault.h"

// iPod folders, media files and the folder setting, made in a private temporary folder.
class IPodFixture {
 public:
  IPodFixture();
  ~IPodFixture();

  const std::string& folder() const { return temp_.path(); }

  // An empty iPod of a known model (an iPod video of 30 GB) under folder()/name, with the
  // trailing "/".
  std::string MakeIPod(const std::string& name, const std::string& ipodName = "Test iPod",
                       const std::string& model = "MA002");
  // A one-second tone with tags, made by the ffmpeg command.
  std::string MakeAudio(const std::string& name, const std::string& title,
                        const std::string& artist = "Artist", const std::string& album = "Album",
                        const std::string& genre = "Rock");
  // A small picture made by the ffmpeg command.
  std::string MakePicture(const std::string& name);
  // Puts tracks straight into an iPod with libgpod, with a playlist holding them all.
  void AddTracksWithLibgpod(const std::string& root, const std::vector<std::string>& files,
                            const std::string& playlist);
  void AddPhotosWithLibgpod(const std::string& root, const std::vector<std::string>& pictures);

  // Names the folders that the medium looks at besides the mounts.
  void SetFolders(const std::vector<std::string>& folders);

  // Files under the iPod's music folders, and the files its database names (read by libgpod).
  static std::set<std::string> MusicFiles(const std::string& root);
  static std::set<std::string> DatabaseFiles(const std::string& root);
  static std::vector<std::string> DatabaseTitles(const std::string& root);
  static std::vector<std::string> DatabasePlaylists(const std::string& root);

 private:
  platform::TempFolder temp_{"tvtest"};
  std::string registryFile_;
};

// Reads a 260-unit text through one of the interfaces' buffer calls, as UTF-8.
template <class Object, class Method>
std::string Text(Object* object, Method method) {
  char16_t buffer[kIPodTextCapacity] = {};
  (object->*method)(buffer, kIPodTextCapacity);
  std::string out;
  for (char16_t* p = buffer; *p; ++p) out.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
  return out;
}

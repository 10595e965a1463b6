/*
 * Makes the media and devices a journey needs, running ffmpeg and dvdauthor for files and discs
 * and calling libgpod for iPods. The file and disc makers return the path of what they made, so a
 * call can feed AddTracks or AddPhotos directly. MakeIPod has to come before AddTracks on the same
 * root, which parses the database found there and writes it back. A result handed to MakeOrThrow
 * that is false ends the fixture with an exception.
 */
#include "tests/journey/support/media_fixtures.h"

#include <gpod/itdb.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <stdexcept>

#include "tests/journey/support/journey_app.h"

namespace journey {
namespace {

void MakeOrThrow(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("fixture failed: " + what);
}

std::string Seconds(double seconds) { return std::to_string(seconds); }

// Takes what follows the last dot. Without a dot, npos + 1 wraps to 0 and the whole path comes
// back.
std::string Extension(const std::string& path) { return path.substr(path.rfind('.') + 1); }

// Owns the error a GLib-style call fills in and frees it at scope end, also when MakeOrThrow
// throws; the exception keeps its own copy of the text.
struct GErrorText {
  GError* error = nullptr;
  ~GErrorText() {
    if (error) g_error_free(error);
  }
  std::string text() const { return error ? error->message : "unknown"; }
};

}  // namespace

std::string MakeAudio(const std::string& path, const Tags& tags, double seconds) {
  std::vector<std::string> args{
      "ffmpeg", "-v",    "error", "-y",
      "-f",     "lavfi", "-i",    "sine=frequency=440:sample_rate=44100:duration=" + Seconds(seconds)};
  // An empty tag is left out of the command altogether, so a journey can have a sound that lacks,
  // say, its artist.
  for (const auto& [key, value] : {std::pair{"title", tags.title},
                                   {"artist", tags.artist},
                                   {"album", tags.album},
                                   {"genre", tags.genre}})
    if (!value.empty()) args.insert(args.end(), {"-metadata", std::string(key) + "=" + value});
  std::string ext = Extension(path);
  // Only mp3 and m4a name an encoder and bit rate; for other extensions ffmpeg picks by the output
  // name.
  if (ext == "mp3") args.insert(args.end(), {"-c:a", "libmp3lame", "-b:a", "64k"});
  if (ext == "m4a") args.insert(args.end(), {"-c:a", "aac", "-b:a", "64k"});
  args.push_back(path);
  MakeOrThrow(RunProgram(args), path);
  return path;
}

std::string MakeVideo(const std::string& path, double seconds, const std::string& size,
                      const std::vector<std::string>& codec) {
  std::vector<std::string> args{
      "ffmpeg",   "-v",    "error", "-y",
      "-f",       "lavfi", "-i",    "testsrc=size=" + size + ":rate=25:duration=" + Seconds(seconds),
      "-f",       "lavfi", "-i",    "sine=frequency=660:sample_rate=44100:duration=" + Seconds(seconds),
      "-shortest"};
  // ffmpeg applies options to the next file named, so the codec options must stand after both
  // inputs and before the output path.
  args.insert(args.end(), codec.begin(), codec.end());
  args.push_back(path);
  MakeOrThrow(RunProgram(args), path);
  return path;
}

std::string MakePicture(const std::string& path) {
  // This test source has no duration and would run for ever; one video frame ends it.
  MakeOrThrow(RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=1",
                          "-frames:v", "1", path}),
              path);
  return path;
}

std::string MakeDvd(const std::string& folder, double seconds) {
  mkdir(folder.c_str(), 0755);
  const std::string clip = folder + "/clip.mpg";
  MakeOrThrow(RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=720x576:rate=25:duration=" + Seconds(seconds), "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=48000:duration=" + Seconds(seconds), "-target",
                          "pal-dvd", "-shortest", clip}),
              clip);
  // dvdauthor reads the TV standard from the environment. The variable stays set in the test
  // process afterwards.
  setenv("VIDEO_FORMAT", "PAL", 1);
  const std::string disc = folder + "/disc";
  MakeOrThrow(RunProgram({"dvdauthor", "-o", disc, "-t", clip}), "dvd title");
  // The -T run writes the disc's table of contents from the title sets already in the folder, so
  // it must follow the -t run.
  MakeOrThrow(RunProgram({"dvdauthor", "-o", disc, "-T"}), "dvd menu");
  return disc;
}

std::string MakeDvdTitles(const std::string& folder, const std::vector<DvdTitle>& titles) {
  mkdir(folder.c_str(), 0755);
  setenv("VIDEO_FORMAT", "PAL", 1);
  const std::string disc = folder + "/disc";
  for (std::size_t t = 0; t < titles.size(); ++t) {
    const DvdTitle& title = titles[t];
    const std::string clip = folder + "/title" + std::to_string(t + 1) + ".mpg";
    std::vector<std::string> args{
        "ffmpeg", "-v",    "error", "-y",
        "-f",     "lavfi", "-i",    "testsrc=size=720x576:rate=25:duration=" + Seconds(title.seconds)};
    for (int tone : title.tones)
      args.insert(args.end(), {"-f", "lavfi", "-i",
                               "sine=frequency=" + std::to_string(tone) +
                                   ":sample_rate=48000:duration=" + Seconds(title.seconds)});
    // Input 0 is the picture and the tones are inputs 1 and up. Without explicit maps ffmpeg would
    // keep just one sound track.
    args.insert(args.end(), {"-map", "0:v"});
    std::string languages;
    for (std::size_t a = 0; a < title.tones.size(); ++a) {
      args.insert(args.end(), {"-map", std::to_string(a + 1) + ":a"});
      // Two tones give the maps 1:a and 2:a and the languages "ac3+en,ac3+fr"; tracks after the
      // first are all marked fr.
      languages += std::string(languages.empty() ? "" : ",") + "ac3+" + (a == 0 ? "en" : "fr");
    }
    args.insert(args.end(), {"-target", "pal-dvd", "-shortest", clip});
    MakeOrThrow(RunProgram(args), clip);
    // Each run adds a further title set to the same disc folder, so titles keep the order of the
    // list.
    MakeOrThrow(RunProgram({"dvdauthor", "-o", disc, "-t", "-a", languages, clip}), "dvd title");
  }
  MakeOrThrow(RunProgram({"dvdauthor", "-o", disc, "-T"}), "dvd menu");
  return disc;
}

void MakeIPod(const std::string& root, const std::string& name, const std::string& model) {
  mkdir(root.c_str(), 0755);
  GErrorText error;
  MakeOrThrow(itdb_init_ipod(root.c_str(), model.c_str(), name.c_str(), &error.error),
              "iPod " + error.text());
}

void AddTracks(const std::string& root, const std::vector<std::pair<std::string, Tags>>& files,
               const std::string& playlistName) {
  GErrorText error;
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), &error.error);
  MakeOrThrow(db != nullptr, "parse " + error.text());
  Itdb_Playlist* playlist = nullptr;
  if (!playlistName.empty()) {
    playlist = itdb_playlist_new(playlistName.c_str(), FALSE);
    // Position -1 appends. Without a playlist name the pointer stays null and the tracks go to the
    // master playlist alone.
    itdb_playlist_add(db, playlist, -1);
  }
  for (const auto& [file, tags] : files) {
    Itdb_Track* track = itdb_track_new();
    // The track owns its strings and itdb_free releases them with g_free, hence copies from GLib's
    // allocator.
    track->title = g_strdup(tags.title.c_str());
    track->artist = g_strdup(tags.artist.c_str());
    track->album = g_strdup(tags.album.c_str());
    track->genre = g_strdup(tags.genre.c_str());
    track->filetype = g_strdup("MPEG audio file");
    track->mediatype = tags.mediaType;
    // In milliseconds, the same for every file: it matches MakeAudio's default of 2 seconds, not a
    // length read from the file.
    track->tracklen = 2000;
    struct stat info {};
    stat(file.c_str(), &info);
    track->size = static_cast<guint32>(info.st_size);
    // The track has to belong to the database before the copy below, which finds the iPod's mount
    // point through it.
    itdb_track_add(db, track, -1);
    itdb_playlist_add_track(itdb_playlist_mpl(db), track, -1);
    if (playlist) itdb_playlist_add_track(playlist, track, -1);
    MakeOrThrow(itdb_cp_track_to_ipod(track, file.c_str(), &error.error), "copy " + error.text());
  }
  // Writing comes after the copies, as each copy stores the file's place on the iPod in its track.
  MakeOrThrow(itdb_write(db, &error.error), "write " + error.text());
  itdb_free(db);
}

void AddPhotos(const std::string& root, const std::vector<std::string>& pictures) {
  GErrorText error;
  Itdb_PhotoDB* photos = itdb_photodb_parse(root.c_str(), &error.error);
  // An iPod that has no readable photo database yet gets a new one; otherwise the pictures are
  // appended to those there.
  if (!photos) photos = itdb_photodb_create(root.c_str());
  for (const std::string& picture : pictures)
    MakeOrThrow(itdb_photodb_add_photo(photos, picture.c_str(), -1, 0, &error.error) != nullptr, "photo");
  MakeOrThrow(itdb_photodb_write(photos, &error.error), "photo write " + error.text());
  itdb_photodb_free(photos);
}

}  // namespace journey

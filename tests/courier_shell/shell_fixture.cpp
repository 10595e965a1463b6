/*
 * Builds device folders with real libgpod databases, holds one medium over them and publishes an
 * environment as the application tag for as long as the fixture lives. Everything lies below the
 * temporary folder of the iPod fixture. Devices are to be written before StartMedium is called,
 * since that lists them at once.
 */
#include "tests/courier_shell/shell_fixture.h"

#include <gpod/itdb.h>
#include <sys/stat.h>

#include <stdexcept>

#include "platform/text.h"
#include "ui/application.h"

ShellFixture::ShellFixture() {
  dataFolder_ = ipods_.folder() + "data/";
  mkdir(dataFolder_.c_str(), 0700);
  environment_ = MakeMuiContext(U16(ipods_.folder()), u"Corvana ClipMorph");
  // Replaces the folders MakeMuiContext derived, so that whatever is written goes to the temporary
  // folder.
  environment_.dataFolder = U16(dataFolder_);
  environment_.userFolder = U16(dataFolder_);
  environment_.productVersion = u"9.8.7";
  // The tag is a pointer to a member, so the destructor has to clear it.
  ui::SetApplicationTag(&environment_);
}

ShellFixture::~ShellFixture() {
  medium_.reset();
  ui::SetApplicationTag(nullptr);
}

std::string ShellFixture::MakeIPodWithTracks(const std::string& name, const std::string& ipodName,
                                             const std::vector<TrackSpec>& tracks,
                                             const std::string& playlist) {
  std::string root = ipods_.MakeIPod(name, ipodName);
  if (tracks.empty() && playlist.empty()) return root;
  if (audio_.empty()) audio_ = ipods_.MakeAudio("tone.mp3", "tone");
  GError* error = nullptr;
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), &error);
  if (db == nullptr) throw std::runtime_error("parse failed");
  Itdb_Playlist* list = nullptr;
  if (!playlist.empty()) {
    list = itdb_playlist_new(playlist.c_str(), FALSE);
    // Position -1 appends. The database owns the list from here on, and itdb_free releases it
    // along with the tracks.
    itdb_playlist_add(db, list, -1);
  }
  struct stat info;
  stat(audio_.c_str(), &info);
  for (const TrackSpec& spec : tracks) {
    Itdb_Track* track = itdb_track_new();
    track->title = g_strdup(spec.title.c_str());
    track->artist = g_strdup(spec.artist.c_str());
    track->album = g_strdup(spec.album.c_str());
    track->genre = g_strdup(spec.genre.c_str());
    track->mediatype = ITDB_MEDIATYPE_AUDIO;
    track->tracklen = static_cast<gint32>(spec.lengthMs);
    track->size = static_cast<guint32>(info.st_size);
    itdb_track_add(db, track, -1);
    // Adding a track to the database puts it in no list; the master playlist is what makes it
    // appear as music.
    itdb_playlist_add_track(itdb_playlist_mpl(db), track, -1);
    if (list) itdb_playlist_add_track(list, track, -1);
    if (!itdb_cp_track_to_ipod(track, audio_.c_str(), &error)) throw std::runtime_error("copy failed");
  }
  // Written after the copies, because copying a file stores its location on the device in the
  // track.
  if (!itdb_write(db, &error)) throw std::runtime_error("write failed");
  itdb_free(db);
  return root;
}

trackvault::VaultMedium& ShellFixture::StartMedium(const std::vector<std::string>& folders) {
  ipods_.SetFolders(folders);
  trackvault::MediumOptions options;
  // With no mount table and no watching, real devices on the machine cannot slip into a test.
  options.mountTable.clear();
  options.watchMounts = false;
  medium_ = std::make_unique<trackvault::VaultMedium>(options);
  medium_->Start();
  return *medium_;
}

/*
 * Sorts tracks and files into the library's lists: libgpod's media type bits give a track's list,
 * and a table of extensions says which files a list takes. The mapping back, for new tracks, is
 * coarser, since one list can gather several media types. The functions keep no state beyond that
 * constant table, built on first use.
 */
#include "outside/trackvault/media_kinds.h"

#include <algorithm>

#include "plug/track_vault.h"

namespace trackvault {

// The media type is a set of bits, so the order of the tests decides when several are set: a track
// marked both ringtone and audio is a ringtone. Whatever matches no test, including podcasts and
// audiobooks, counts as music.
std::uint32_t KindOfTrack(const Itdb_Track* track) {
  const guint32 type = track->mediatype;
  if (type & ITDB_MEDIATYPE_RINGTONE) return kIPodKindRingtone;
  if (type & ITDB_MEDIATYPE_EPUB_BOOK) return kIPodKindEPub;
  if (type & ITDB_MEDIATYPE_PDF_BOOK) return kIPodKindPdf;
  if (type & (ITDB_MEDIATYPE_MOVIE | ITDB_MEDIATYPE_MUSICVIDEO | ITDB_MEDIATYPE_TVSHOW))
    return kIPodKindVideo;
  if (type == 0 && track->movie_flag) return kIPodKindVideo;  // old databases mark video this way
  return kIPodKindMusic;
}

// Not an exact inverse of KindOfTrack: a TV show reads as video, yet a new video gets the movie
// type. Photos and unknown kinds fall to audio.
guint32 MediaTypeOf(std::uint32_t kind) {
  switch (kind) {
    case kIPodKindVideo:
      return ITDB_MEDIATYPE_MOVIE;
    case kIPodKindRingtone:
      return ITDB_MEDIATYPE_RINGTONE;
    case kIPodKindEPub:
      return ITDB_MEDIATYPE_EPUB_BOOK;
    case kIPodKindPdf:
      return ITDB_MEDIATYPE_PDF_BOOK;
    default:
      return ITDB_MEDIATYPE_AUDIO;
  }
}

const std::vector<KindFiles>& FileKinds() {
  static const std::vector<KindFiles> kinds = {
      {kIPodKindMusic, "Audio files", {"mp3", "m4a", "m4b", "aac", "wav", "aif", "aiff"}},
      {kIPodKindVideo, "Video files", {"mp4", "m4v", "mov"}},
      {kIPodKindPhoto, "Pictures", {"jpg", "jpeg", "png", "bmp", "gif", "tif", "tiff"}},
      {kIPodKindRingtone, "Ringtones", {"m4r"}},
      {kIPodKindEPub, "ePub books", {"epub"}},
      {kIPodKindPdf, "PDF documents", {"pdf"}},
  };
  return kinds;
}
// The pointer leads into the static table, so callers may keep it and must not free it.
const KindFiles* FilesOf(std::uint32_t kind) {
  for (const KindFiles& files : FileKinds())
    if (files.kind == kind) return &files;
  return nullptr;
}
// Compares exactly, so `ext` must come in lower case and without its dot: "mp3" matches, "MP3" and
// ".mp3" do not.
bool HasExtension(const KindFiles* files, const std::string& ext) {
  return files != nullptr &&
         std::find(files->extensions.begin(), files->extensions.end(), ext) != files->extensions.end();
}

const char* FileTypeName(const std::string& ext) {
  if (ext == "mp3") return "MPEG audio file";
  if (ext == "m4a" || ext == "m4b" || ext == "aac" || ext == "m4r") return "AAC audio file";
  if (ext == "wav") return "WAV audio file";
  if (ext == "aif" || ext == "aiff") return "AIFF audio file";
  if (ext == "mp4" || ext == "m4v" || ext == "mov") return "MPEG-4 video file";
  if (ext == "epub") return "ePub book";
  if (ext == "pdf") return "PDF document";
  return "File";
}

const char* CategoryText(std::uint32_t kind) {
  switch (kind) {
    case kIPodKindMusic:
      return "Music";
    case kIPodKindVideo:
      return "Video";
    case kIPodKindPhoto:
      return "Photo";
    case kIPodKindRingtone:
      return "Ringtone";
    case kIPodKindEPub:
      return "ePub";
    case kIPodKindPdf:
      return "PDF";
    default:
      return "";
  }
}

}  // namespace trackvault

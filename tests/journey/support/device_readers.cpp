/*
 * Turns what lies on a device or in a media file into plain structs and numbers that a test can
 * compare. libgpod parses the iPod databases, libplist the ringtone list, and libavformat with
 * libavcodec the media files. ReadIPod and ReadDatabaseFile share one walk over the parsed
 * database, and only ReadIPod also matches it against the files on disk. No state is kept between
 * calls, and input that cannot be opened gives an empty result, zero or false.
 */
#include "tests/journey/support/device_readers.h"

#include <dirent.h>
#include <gpod/itdb.h>
#include <plist/plist.h>
#include <sys/stat.h>

#include <functional>
#include <memory>

#include "tests/journey/support/journey_app.h"
#include "tests/support/files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace journey {
namespace {

// Paths from the database and from the folder walk are compared as text, so both must be spelled
// alike. The search starts over after each erase, which also shortens longer runs: "a///b" becomes
// "a//b", then "a/b".
std::string Normal(std::string path) {
  std::string::size_type doubled;
  while ((doubled = path.find("//")) != std::string::npos) path.erase(doubled, 1);
  return path;
}

// A tag that is not set is a null pointer, from which no std::string may be built.
std::string Str(const gchar* text) { return text ? text : ""; }

// Accepts null, as a lookup of an absent key gives, and answers it with an empty text, like a node
// of another type. libplist hands out a copy of the string, which is freed here.
std::string PlistString(plist_t node) {
  if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
  char* value = nullptr;
  plist_get_string_val(node, &value);
  std::string text = value ? value : "";
  free(value);
  return text;
}

// The database's tracks and playlists; with `named`, the tracks' files on the iPod too.
void ReadTracksAndPlaylists(Itdb_iTunesDB* db, IPodContent& content, std::set<std::string>* named) {
  for (GList* item = db->tracks; item; item = item->next) {
    auto* track = static_cast<Itdb_Track*>(item->data);
    IPodTrack row{Str(track->title), Str(track->artist), Str(track->album), Str(track->genre), {},
                  track->mediatype};
    if (named) {
      // Gives null when the track's file is not found on the iPod. The text is the caller's to
      // free, and g_free accepts null.
      gchar* path = itdb_filename_on_ipod(track);
      if (path) {
        row.path = Normal(path);
        named->insert(row.path);
      } else if (track->ipod_path) {
        // Kept as the database spells it, with colons between the folders, so it does not compare
        // with the paths in `named`.
        content.missingFiles.insert(track->ipod_path);
      }
      g_free(path);
    }
    content.tracks.push_back(row);
  }
  for (GList* item = db->playlists; item; item = item->next) {
    auto* playlist = static_cast<Itdb_Playlist*>(item->data);
    // The master playlist holds the whole library, so it is left out of the playlists a test sees.
    if (itdb_playlist_is_mpl(playlist)) continue;
    std::vector<std::string> titles;
    for (GList* member = playlist->members; member; member = member->next)
      titles.push_back(Str(static_cast<Itdb_Track*>(member->data)->title));
    content.playlists.emplace_back(Str(playlist->name), titles);
  }
}

}  // namespace

// The walk over the tracks must come first: it fills `named`, and each file of the music folder
// that is not in it counts as unnamed.
IPodContent ReadIPod(const std::string& root) {
  IPodContent content;
  Itdb_iTunesDB* db = itdb_parse(root.c_str(), nullptr);
  if (!db) return content;
  content.parsed = true;
  std::set<std::string> named;
  ReadTracksAndPlaylists(db, content, &named);
  itdb_free(db);
  gchar* music = itdb_get_music_dir(root.c_str());
  if (music)
    testsupport::WalkFiles(music, [&](const std::string& path) {
      if (!named.count(Normal(path))) content.unnamedFiles.insert(Normal(path));
    });
  g_free(music);
  return content;
}

IPodContent ReadDatabaseFile(const std::string& file) {
  IPodContent content;
  Itdb_iTunesDB* db = itdb_parse_file(file.c_str(), nullptr);
  if (!db) return content;
  content.parsed = true;
  ReadTracksAndPlaylists(db, content, nullptr);
  itdb_free(db);
  return content;
}

double ModelCapacityGb(const std::string& root) {
  Itdb_Device* device = itdb_device_new();
  // The model is looked up from files below the mount point, so this comes before reading them.
  itdb_device_set_mountpoint(device, root.c_str());
  itdb_device_read_sysinfo(device);
  const Itdb_IpodInfo* info = itdb_device_get_ipod_info(device);
  double capacity = info ? info->capacity : 0;
  itdb_device_free(device);
  return capacity;
}

// Zero stands both for a photo database that cannot be read and for one without photos.
int PhotoCount(const std::string& root) {
  Itdb_PhotoDB* photos = itdb_photodb_parse(root.c_str(), nullptr);
  if (!photos) return 0;
  int count = static_cast<int>(g_list_length(photos->photos));
  itdb_photodb_free(photos);
  return count;
}

// The folder must end in a slash, since the paths are appended to it directly. A list that is
// present but has no ringtones gives true and no entries; a missing file or an unexpected
// structure gives false.
bool ReadRingtones(const std::string& phoneFolder, std::vector<RingtoneEntry>& entries) {
  entries.clear();
  std::string text = ReadFile(phoneFolder + "iTunes_Control/iTunes/Ringtones.plist");
  if (text.empty()) return false;
  plist_t root = nullptr;
  plist_from_memory(text.data(), static_cast<uint32_t>(text.size()), &root);
  if (!root || plist_get_node_type(root) != PLIST_DICT) {
    if (root) plist_free(root);
    return false;
  }
  plist_t tones = plist_dict_get_item(root, "Ringtones");
  bool ok = tones && plist_get_node_type(tones) == PLIST_DICT;
  if (ok) {
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(tones, &it);
    char* key = nullptr;
    plist_t value = nullptr;
    while (true) {
      // A null key marks the end. Each key is a copy to be freed, while the value still belongs to
      // `root` and goes with it.
      plist_dict_next_item(tones, it, &key, &value);
      if (!key) break;
      RingtoneEntry entry;
      entry.key = key;
      free(key);
      key = nullptr;
      entry.name = PlistString(plist_dict_get_item(value, "Name"));
      entry.fileExists = Exists(phoneFolder + "iTunes_Control/Ringtones/" + entry.key);
      entries.push_back(entry);
    }
    free(it);
  }
  plist_free(root);
  return ok;
}

MediaFacts ReadMedia(const std::string& path) {
  MediaFacts facts;
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) != 0) return facts;
  if (avformat_find_stream_info(context, nullptr) >= 0) {
    facts.opened = true;
    facts.format = context->iformat->name;
    // The duration counts in units of 1 / AV_TIME_BASE seconds: 2000000 gives 2.0. An unknown
    // duration is negative and becomes 0.
    facts.seconds = context->duration > 0 ? static_cast<double>(context->duration) / AV_TIME_BASE : 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
      const AVCodecParameters* codec = context->streams[i]->codecpar;
      // The first stream of each kind wins. A cover picture in a song counts as a video stream
      // here.
      if (codec->codec_type == AVMEDIA_TYPE_AUDIO && facts.audioCodec.empty())
        facts.audioCodec = avcodec_get_name(codec->codec_id);
      if (codec->codec_type == AVMEDIA_TYPE_VIDEO && facts.videoCodec.empty()) {
        facts.videoCodec = avcodec_get_name(codec->codec_id);
        facts.width = codec->width;
        facts.height = codec->height;
      }
    }
  }
  avformat_close_input(&context);
  return facts;
}

// A wave crosses zero twice in each period. A 440 Hz tone of two seconds at 44100 Hz has 88200
// samples and about 1760 crossings: 1760 / 2 / (88200 / 44100) = 440.
double ToneFrequency(const std::string& path) {
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) != 0) return 0;
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> format(
      context, [](AVFormatContext* c) { avformat_close_input(&c); });
  if (avformat_find_stream_info(context, nullptr) < 0) return 0;
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) return 0;
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> decoder(
      avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
  if (!decoder || avcodec_parameters_to_context(decoder.get(), context->streams[stream]->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0)
    return 0;
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                        [](AVPacket* p) { av_packet_free(&p); });
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
  long long crossings = 0, samples = 0;
  double last = 0;
  // One packet may yield no frame or several, so this takes frames until the decoder has none
  // ready.
  auto take = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      for (int i = 0; i < frame->nb_samples; ++i) {
        double value = 0;
        switch (frame->format) {
          case AV_SAMPLE_FMT_FLTP:
          case AV_SAMPLE_FMT_FLT:
            // Packed formats interleave the channels, so the first channel's sample i lies at i
            // times the channel count; in planar formats data[0] holds that channel alone.
            value = reinterpret_cast<const float*>(
                frame->data[0])[frame->format == AV_SAMPLE_FMT_FLT ? i * frame->ch_layout.nb_channels : i];
            break;
          case AV_SAMPLE_FMT_S16P:
          case AV_SAMPLE_FMT_S16:
            value = reinterpret_cast<const int16_t*>(
                frame->data[0])[frame->format == AV_SAMPLE_FMT_S16 ? i * frame->ch_layout.nb_channels : i];
            break;
          case AV_SAMPLE_FMT_S32P:
            value = reinterpret_cast<const int32_t*>(frame->data[0])[i];
            break;
          // A sample format not listed adds no samples, and the result is 0.
          default:
            return;
        }
        // Zero counts as positive, so silence after a positive sample adds no crossing.
        if ((value >= 0) != (last >= 0)) ++crossings;
        last = value;
        ++samples;
      }
    }
  };
  while (av_read_frame(context, packet.get()) >= 0) {
    if (packet->stream_index == stream && avcodec_send_packet(decoder.get(), packet.get()) >= 0) take();
    av_packet_unref(packet.get());
  }
  // A null packet tells the decoder that the input is over, so that it releases the frames it
  // still holds back.
  avcodec_send_packet(decoder.get(), nullptr);
  take();
  if (samples == 0 || decoder->sample_rate <= 0) return 0;
  return crossings / 2.0 / (static_cast<double>(samples) / decoder->sample_rate);
}

}  // namespace journey

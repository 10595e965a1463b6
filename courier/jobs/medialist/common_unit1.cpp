/*
 * Matches a probed media file against the profiles a window may offer for it and against the
 * device's limits. Profile combo entries carry raw pointers to the store's profiles, which
 * ProfileInCombo reads back and SelectProfileInCombo searches by id. IsPlayableOnDevice decides
 * from the probe and the lower-case extension whether a file can skip conversion. The remaining
 * helpers ask the user a question or find a folder.
 */
#include "courier/jobs/medialist/common_unit1.h"

#include <QString>
#include <QVariant>
#include <filesystem>
#include <system_error>

#include "courier/jobs/medialist/virtual_string_tree_helper.h"
#include "courier/jobs/profiles/converter_settings.h"
#include "platform/special_folders.h"
#include "platform/text.h"
#include "ui/application.h"
#include "ui/combo_box.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"

namespace {

constexpr int kMaxListedFiles = 3;

template <std::size_t N>
bool Named(const char (&field)[N], const char* name) {
  return platform::ReadFixed(field) == name;
}

// H.264 profile numbers as the probe reports them (the constrained flag is 0x200); what the
// device decodes: Baseline up to level 3.0.
constexpr std::int32_t kH264Baseline = 66;
// 66 is 0x42, so with the flag set the reported number is 0x242, or 578.
constexpr std::int32_t kH264ConstrainedBaseline = 66 | 0x200;
constexpr std::int32_t kH264HighestLevel = 30;

// The device decodes 8-bit 4:2:0 pictures only; an H.264 file also needs a profile and level
// the device has. A probe that could not tell needs conversion as well.
bool DeviceDecodesPicture(const MediaProbeInfo& info) {
  // Applies to other codecs as well as H.264, as the codec test comes after it.
  if (info.videoChroma != 420 || info.videoBitDepth != 8) return false;
  if (!Named(info.videoCodecName, "h264")) return true;
  return (info.videoProfile == kH264Baseline || info.videoProfile == kH264ConstrainedBaseline) &&
         info.videoLevel > 0 && info.videoLevel <= kH264HighestLevel;
}

bool AudioRateAndChannels(const ProbeAudioEntry& audio) {
  return audio.sampleRate > 20 && audio.sampleRate <= 48000 && (audio.channels == 1 || audio.channels == 2);
}

// The containers the device reads, by extension, for each encoder it plays.
bool AudioContainerFits(const std::u16string& ext, const char (&codec)[36]) {
  // Extensions are compared in lower case with their dot, as GetLowerFileExt returns them.
  if (Named(codec, "mp3")) return ext == u".mp3";
  if (Named(codec, "aac")) return ext == u".m4a" || ext == u".m4b" || ext == u".mp4";
  if (Named(codec, "pcm_s16le")) return ext == u".wav";
  if (Named(codec, "pcm_s16be")) return ext == u".aif" || ext == u".aiff";
  return false;
}

bool VideoContainerFits(const std::u16string& ext) {
  return ext == u".mp4" || ext == u".m4v" || ext == u".mov";
}

}  // namespace

void FillProfileCombo(ui::TComboBox* box, const MuiItemInfo* item, bool videoAllowed,
                      ConverterSettings* store) {
  box->Clear();
  if (store == nullptr) store = GetConverterSettings();
  // A null item counts as having neither video nor audio, so it gets the audio-only profiles.
  const bool hasVideo = item != nullptr && item->taskView.input.probe.videoCount > 0;
  const bool hasAudio = item != nullptr && !item->audioStreams.empty();
  for (int i = 0; i < store->GetProfileCount(); ++i) {
    ProfileSetting* profile = store->GetProfile(i);
    if (!hasVideo || !videoAllowed) {
      if (profile->AudioFormat != 1) continue;
    } else if (!hasAudio) {
      if (profile->AudioFormat != 0) continue;
    }
    // The entry holds the pointer and not a copy: the store must keep the profile alive as long as
    // the box lists it.
    box->addItem(QString::fromStdU16String(profile->ProfileName),
                 QVariant::fromValue(static_cast<void*>(profile)));
  }
}

ProfileSetting* ProfileInCombo(const ui::TComboBox* box, int index) {
  // Index -1, as for a box with nothing selected, gives null.
  if (box == nullptr || index < 0 || index >= box->Count()) return nullptr;
  return static_cast<ProfileSetting*>(box->itemData(index).value<void*>());
}

void SelectProfileInCombo(ui::TComboBox* box, std::int32_t profileId) {
  int chosen = 0;
  for (int i = 0; i < box->Count(); ++i) {
    const ProfileSetting* profile = ProfileInCombo(box, i);
    if (profile && profile->ProfileId == profileId) {
      chosen = i;
      break;
    }
  }
  // An empty box gets -1, since there is no entry 0 to select.
  box->SetItemIndex(box->Count() > 0 ? chosen : -1);
  // Called even when the index stays the same, so the window's state follows a box that was
  // refilled.
  if (box->OnSelect) box->OnSelect(nullptr);
}

bool IsPlayableOnDevice(const MediaProbeInfo& info, bool videoAllowed, const std::u16string& sourcePath) {
  // Videos without sound and files with several audio streams need conversion.
  if (info.audioCount != 1) return false;
  const ProbeAudioEntry& audio = info.audio[0];
  const std::u16string ext = GetLowerFileExt(sourcePath);
  if (info.videoCount == 0) {
    if (!AudioRateAndChannels(audio) || !AudioContainerFits(ext, audio.codecName)) return false;
    // Returned before the bit rate test, which plain PCM could fail: 48000 Hz x 16 bits x 2
    // channels is 1536000.
    if (Named(audio.codecName, "pcm_s16be") || Named(audio.codecName, "pcm_s16le")) return true;
    return (Named(audio.codecName, "aac") || Named(audio.codecName, "mp3")) && info.audioBitRate < 320001;
  }
  if (!videoAllowed || !VideoContainerFits(ext)) return false;
  if (info.width < 1 || info.width > 640 || info.height < 1 || info.height > 480) return false;
  // The zero test must come first, as the next one divides by the same field.
  if (info.frameRateDen == 0 || info.frameRateNum / info.frameRateDen > 30) return false;
  if (info.videoBitRate > 2500000) return false;
  if (!Named(info.videoCodecName, "h264") && !Named(info.videoCodecName, "mpeg4")) return false;
  if (!DeviceDecodesPicture(info)) return false;
  return AudioRateAndChannels(audio) && info.audioBitRate <= 160000 && Named(audio.codecName, "aac");
}

int ConfirmUnsupportedFiles([[maybe_unused]] const TVirtualStringTreeHelper& model,
                            std::vector<MuiItemInfo*> items) {
  std::u16string text = u"Following files are not supported by your device, and would not be imported.\n";
  for (std::size_t i = 0; i < items.size() && i < kMaxListedFiles; ++i) {
    // A disc item's first column is its title text, a file's its file name: both fileName.
    text += items[i]->fileName + u"\n";
  }
  // With four or more items the list ends in "..."; with exactly three it does not.
  if (items.size() > kMaxListedFiles) text += u"...\n";
  text += u"\nAre your sure to continue?";
  const int answer = ui::MessageBox(QString::fromStdU16String(text), QString(),
                                    ui::MB_YESNO | ui::MB_ICONINFORMATION, ui::Application::MainForm());
  // An answer other than Yes, such as from a closed box, becomes IDNO.
  return answer == ui::IDYES ? ui::IDYES : ui::IDNO;
}

std::u16string GetLowerFileExt(const std::u16string& path) {
  const std::size_t dot = path.rfind(u'.');
  const std::size_t slash = path.rfind(u'/');
  // In "/a.b/clip" the last dot lies before the last slash, so there is no extension and the whole
  // path comes back; "/a/Clip.MP4" gives ".mp4".
  const bool hasExtension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
  const std::u16string part = hasExtension ? path.substr(dot) : path;
  return QString::fromStdU16String(part).toLower().toStdU16String();
}

bool GetMyMusicFolder(std::u16string& path) {
  const std::string folder = platform::MusicFolder();
  if (folder.empty()) return false;
  std::error_code error;
  // A folder that exists already is no error. `path` is written only after both tests pass, so a
  // failure leaves it as it was.
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) return false;
  path = platform::Utf8ToUtf16(folder);
  return true;
}

bool ChooseFolder(QWidget* owner, const std::u16string& title, std::u16string& path,
                  ui::FileDialogStart startIn) {
  const QString folder = ui::SelectFolder(owner, QString::fromStdU16String(title), QString(), startIn);
  if (folder.isEmpty()) return false;
  path = folder.toStdU16String();
  return true;
}

#include "courier/jobs/disc/dvd_title_loader.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "courier/jobs/disc/disc_load_worker.h"
#include "courier/jobs/disc/dvd_load_form.h"
#include "courier/jobs/helpers/dvd_names.h"
#include "courier/jobs/medialist/mui_item_info.h"
#include "courier/jobs/medialist/virtual_string_tree_helper.h"
#include "platform/folder_search.h"
#include "platform/text.h"
#include "platform/udf_volume_label.h"
#include "plug/dvd_address.h"
#include "plug/i_ff_preview.h"
#include "ui/application.h"

namespace {

DvdLoadStatus* StatusOf(TVirtualStringTreeHelper& model) {
  return dynamic_cast<DvdLoadStatus*>(model.LoadForm());
}

bool Cancelled(TVirtualStringTreeHelper& model) {
  DiscLoadDialog* dialog = model.LoadForm();
  return dialog != nullptr && dialog->CancelRequested();
}

void Show(TVirtualStringTreeHelper& model, const QString* line1, const QString* line2) {
  DvdLoadStatus* status = StatusOf(model);
  if (status == nullptr) return;
  if (line1) status->SetLine1(*line1);
  if (line2) status->SetLine2(*line2);
  status->NotifyUpdate();
}

std::u16string AfterLastSlash(const std::u16string& path) {
  const std::size_t cut = path.find_last_of(u"/\\");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

std::u16string Wide(const std::string& text) { return platform::Utf8ToUtf16(text); }

std::string Format(const char* format, auto... values) {
  char text[600];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

std::int32_t TitleSetNumber(const std::u16string& fileName) {
  const std::string name = QString::fromStdU16String(fileName).toUpper().toStdString();
  int number = 0;
  int consumed = 0;
  if (std::sscanf(name.c_str(), "VTS_%d_0.IFO%n", &number, &consumed) != 1) return 0;
  if (consumed != static_cast<int>(name.size()) || number <= 0) return 0;
  return number;
}

bool LoadDvdFolder(TVirtualStringTreeHelper& model, const std::u16string& folder,
                   const ProfileSetting& profile, std::int32_t profileNumber) {
  std::string path = platform::Utf16ToUtf8(folder);
  if (path.empty() || path.back() != '/') path += '/';
  for (const platform::FoundFile& entry : platform::FindFiles(path, "VIDEO_TS")) {
    if (entry.attributes & platform::kAttributeDirectory) {
      path += entry.name + "/";
      break;
    }
  }
  std::vector<std::u16string> files;
  for (const platform::FoundFile& entry : platform::FindFiles(path, "*.IFO")) {
    if (!(entry.attributes & platform::kAttributeDirectory)) files.push_back(Wide(path + entry.name));
  }
  return LoadDvd(model, files, profile, profileNumber);
}

bool LoadDvd(TVirtualStringTreeHelper& model, const std::vector<std::u16string>& ifoFiles,
             const ProfileSetting& profile, std::int32_t profileNumber) {
  ui::Application::ProcessMessages();
  if (!BeginDiscLoad(model, ifoFiles)) return false;
  {
    TDVDLoadForm1 dialog(ui::Application::MainForm());
    dialog.kind = 0;
    dialog.request.model = &model;
    dialog.request.ifoFiles = ifoFiles;
    dialog.request.profile = profile;
    dialog.request.value = profileNumber;
    dialog.request.parse = [](const DiscLoadRequest& r) {
      ReadDisc(*r.model, r.ifoFiles, r.profile, r.value);
    };
    model.SetLoadForm(&dialog);
    dialog.ShowModal();
    model.SetLoadForm(nullptr);
  }
  const bool found = !model.Titles().empty();
  FinishDiscLoad(model);
  return found;
}

void ReadDisc(TVirtualStringTreeHelper& model, const std::vector<std::u16string>& ifoFiles,
              const ProfileSetting& profile, std::int32_t profileNumber) {
  if (ifoFiles.empty()) return;
  PlugPtr<I_FfDVDInfo>& dvd = model.DvdModule();
  dvd = nullptr;
  if (!dvd.Create("FfDVDInfo")) return;

  const std::u16string& first = ifoFiles.front();
  const std::size_t cut = first.find_last_of(u"/\\");
  const std::u16string discPath = cut == std::u16string::npos ? std::u16string() : first.substr(0, cut);

  const QString authorizing = "Authorize DVD...";
  Show(model, &authorizing, nullptr);
  const std::u16string drive = discPath.substr(0, 2);
  dvd->AuthorizeDrive(platform::Utf16ToUtf8(drive).c_str());
  if (Cancelled(model)) return;

  // The disc's root is the folder that holds VIDEO_TS: its UDF label names the disc.
  const std::size_t rootCut = discPath.find_last_of(u"/\\");
  const std::u16string root = rootCut == std::u16string::npos ? discPath : discPath.substr(0, rootCut);
  const std::u16string label = platform::GetUdfVolumeLabel(root.empty() ? u"/" : root);
  const std::u16string discName = label.empty() ? discPath : root + u"/" + label;
  model.SetDiscName(discName);

  const QString loading = "Loading DVD...";
  Show(model, &loading, nullptr);
  std::string slashed = platform::Utf16ToUtf8(discPath);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  if (!dvd->OpenDisc(slashed.c_str())) return;
  if (Cancelled(model)) return;
  dvd->SetCancelQuery(&DiscLoadCancelled);
  dvd->SetMenuProgress(&DiscMenuProgress);
  dvd->SetLoadMode(model.DvdLoadMode());
  if (Cancelled(model)) return;

  const int count = static_cast<int>(ifoFiles.size());
  for (int i = 0; i < count; ++i) {
    const std::u16string& file = ifoFiles[static_cast<std::size_t>(i)];
    const QString line1 = QString::fromStdString(
        Format("Loading %s    (%d/%d)", platform::Utf16ToUtf8(AfterLastSlash(file)).c_str(), i + 1, count));
    const QString line2;
    Show(model, &line1, &line2);
    ReadTitleSet(model, file, slashed, discName, profile, profileNumber);
    if (Cancelled(model)) return;
  }
}

void ReadTitleSet(TVirtualStringTreeHelper& model, const std::u16string& ifoPath, const std::string& discPath,
                  const std::u16string& discName, const ProfileSetting& profile, std::int32_t) {
  const std::int32_t set = TitleSetNumber(AfterLastSlash(ifoPath));
  if (set <= 0) return;
  I_FfDVDInfo* dvd = model.DvdModule().get();
  if (dvd == nullptr || !dvd->OpenTitleSet(set)) return;
  if (Cancelled(model)) return;
  PlugPtr<I_FfPreview> prober;
  if (!prober.Create("FfPreview")) return;

  const std::int32_t titleCount = dvd->GetTitleCount();
  for (std::int32_t t = 0; t < titleCount; ++t) {
    const std::int32_t titleNumber = dvd->GetTitleNumber(t);
    const QString line2 =
        QString::fromStdString(Format("Loading Title %.2d    (%d/%d)", titleNumber, t + 1, titleCount));
    Show(model, nullptr, &line2);
    const double length = dvd->GetTitleLength(t);
    if (!(length > 0)) continue;
    if (Cancelled(model)) return;

    const std::string address = MakeDvdAddress(discPath, titleNumber);
    MediaProbeInfo probe{};
    if (!prober->Probe(address.c_str(), &probe)) continue;
    DvdVideoAttributes video{};
    const bool haveVideo = dvd->GetVideoAttributes(&video);
    if (haveVideo) platform::WriteFixed(probe.videoCodecName, DvdVideoFormatName(video.codecId));
    DvdAudioAttributes audio{};
    const bool haveAudio = dvd->GetAudioAttributes(t, 0, &audio);
    if (haveAudio && probe.audioCount > 0)
      platform::WriteFixed(probe.audio[0].codecName, DvdAudioFormatName(audio.codecId));
    if (!((haveVideo && probe.videoCount > 0) || (haveAudio && probe.audioCount > 0))) continue;
    probe.duration = length;
    const std::u16string name = Wide(Format("Title_%.2d", titleNumber));
    if (model.onAcceptFile && !model.onAcceptFile(Wide(address), probe)) continue;

    MuiItemInfo* title = model.BuildItem(name, Wide(address), probe, kSourceDvdTitle, profile, false);
    title->discName = discName;

    title->audioStreams.clear();
    const std::int32_t audioCount = dvd->GetAudioCount(t);
    const int probed = std::min(probe.audioCount, kMaxProbeAudioStreams);
    for (std::int32_t i = 0; i < audioCount; ++i) {
      DvdAudioAttributes record{};
      if (!dvd->GetAudioAttributes(t, i, &record)) continue;
      for (int e = 0; e < probed; ++e) {
        if (probe.audio[e].id != record.streamId) continue;
        title->audioStreams.push_back(
            {probe.audio[e].id,
             Format("%s (%s %dch)", LanguageName(platform::ReadFixed(record.language)).c_str(),
                    DvdAudioFormatName(record.codecId).c_str(), probe.audio[e].channels)});
        break;
      }
    }
    CIInput& input = title->taskView.input;
    input.audioStreamId = title->audioStreams.empty() ? -1 : title->audioStreams.front().id;
    title->audioIndex = title->audioStreams.empty() ? -1 : 0;

    title->subtitles.clear();
    title->subtitles.push_back({-1, "No Subtitle"});
    const std::int32_t subtitleCount = dvd->GetSubtitleCount(t);
    for (std::int32_t i = 0; i < subtitleCount; ++i) {
      DvdSubtitleAttributes record{};
      if (dvd->GetSubtitleAttributes(t, i, &record))
        title->subtitles.push_back({record.streamId, LanguageName(platform::ReadFixed(record.language))});
    }
    input.subtitleStreamId = -1;
    title->subtitleIndex = 0;

    TitleData data;
    data.titleNumber = titleNumber;
    data.titleItem = title;
    const std::int32_t chapterCount = dvd->GetChapterCount(t);
    std::vector<double> lengths;
    int positive = 0;
    for (std::int32_t c = 0; c < chapterCount; ++c) {
      lengths.push_back(dvd->GetChapterLength(t, c));
      if (lengths.back() > 0) ++positive;
    }
    if (positive > 1) {
      for (std::int32_t c = 0; c < chapterCount; ++c) {
        if (!(lengths[static_cast<std::size_t>(c)] > 0)) continue;
        probe.duration = lengths[static_cast<std::size_t>(c)];
        const std::u16string chapterName = Wide(Format("Chapter_%.2d_%.2d", titleNumber, c + 1));
        const std::string chapterAddress = MakeDvdAddress(discPath, titleNumber, c + 1);
        if (model.onAcceptFile && !model.onAcceptFile(Wide(chapterAddress), probe)) continue;
        MuiItemInfo* chapter =
            model.BuildItem(chapterName, Wide(chapterAddress), probe, kSourceDvdChapter, profile, false);
        chapter->discName = discName;
        chapter->audioStreams = title->audioStreams;
        chapter->subtitles = title->subtitles;
        chapter->audioIndex = title->audioIndex;
        chapter->subtitleIndex = title->subtitleIndex;
        chapter->taskView.input.audioStreamId = input.audioStreamId;
        chapter->taskView.input.subtitleStreamId = input.subtitleStreamId;
        data.chapters.push_back(chapter);
      }
    }
    model.Titles().push_back(data);
  }
}

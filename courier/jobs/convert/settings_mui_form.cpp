/*
 * Lets the user pick a conversion profile, change its video and audio choices, save them as a new
 * profile or delete a profile. SetupProfiles comes first and fills the profile combo; the combo's
 * select handler sets the current profile, splits its text lists into combo entries with parallel
 * value vectors, and selects the profile's own values. OK and Add go the other way through
 * ApplyChoices, which turns combo indexes back into values by position. A combo and its vector
 * must therefore be filled together and in the same order.
 */
#include "courier/jobs/convert/settings_mui_form.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "courier/jobs/convert/setting_save_as_form.h"
#include "courier/jobs/helpers/audio_bitrate_check.h"
#include "courier/jobs/helpers/form_parts.h"
#include "courier/jobs/helpers/job_environment.h"
#include "courier/jobs/medialist/common_unit1.h"
#include "courier/jobs/profiles/converter_settings.h"
#include "courier/jobs/profiles/profile_setting.h"
#include "platform/text.h"
#include "skin/ss_button.h"
#include "ui/combo_box.h"
#include "ui/message_box.h"

namespace {

constexpr const char* kForm = "TSettingsMuiForm1";
// Backspace is listed because its key event carries a one-character text, which the filter would
// otherwise swallow.
constexpr char16_t kAllowedResolutionKeys[] = u"0123456789*xX\b";

// Keyed by the object names that the constructor gives the combos, so a combo renamed there loses
// its help. An unlisted name gives an empty text.
const char* HelpText(const QString& combo) {
  if (combo == "CmbVCode")
    return "The \"Encoder\" stands for Video Codec, Force the Video Codec to convert media files to that "
           "format.";
  if (combo == "CmbVRes")
    return "\"Resolution\" means the video size in Width(pixels)*Height(pixels). How sharp your display is "
           "is "
           "dependent on the resolution, and high amount of pixels in a small monitor will have very sharp "
           "display.";
  if (combo == "CmbVRate")
    return "\"Frame Rate\" means one still picture -- by changing still pictures eg. frames quickly, human "
           "eye "
           "\"thinks\" that the video is smooth and can't separate pictures from each others and instead "
           "sees "
           "smooth video.";
  if (combo == "CmbVBit")
    return "The \"Video Bitrate\" refers to either a constant number of bits used to Encode each second of "
           "video, or the average number per second (in kbit/s). The Video Bitrate is bigger, the image "
           "quality "
           "is better.";
  if (combo == "CmbACode")
    return "The \"Encoder\" stands for Audio Codec, Force the Audio Codec to convert media files to that "
           "format.";
  if (combo == "CmbABit")
    return "The \"Audio Bitrate\" refers to either a constant number of bits used to Encode each second of "
           "audio, or the average number per second (in kbit/s). The Audio Bitrate is bigger, the sound "
           "quality "
           "is better.";
  if (combo == "CmbAChan")
    return "In audio, a channel is a stream of audio that is to be played by one speaker. Stereo audio for "
           "example, like that on common CDs, consists of two channels.";
  if (combo == "CmbARate")
    return "\"Sample Rate\" refers to the sampling Frequency of an analog to digital conversion (or analog "
           "capture). Sample Rate is measured in samples per second, where 1 Sample per second is equivalent "
           "to "
           "a sampling frequency of 1Hz.";
  return "";
}

// Raises a combo's enter handler when it takes the focus, and filters what is typed into
// the resolution box.
class ComboWatcher : public QObject {
 public:
  ComboWatcher(QObject* parent, std::function<void()> onEnter, bool filterKeys)
      : QObject(parent), onEnter_(std::move(onEnter)), filterKeys_(filterKeys) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The focus event is only noted, not consumed, so the box still handles it.
    if (event->type() == QEvent::FocusIn && onEnter_) onEnter_();
    if (filterKeys_ && event->type() == QEvent::KeyPress) {
      const QString text = static_cast<QKeyEvent*>(event)->text();
      // Keys without a text, such as the arrows, skip this test. Of the characters, 7 and x go
      // through, while a is stopped here and the box does not see it.
      if (text.size() == 1 && !ResolutionKeyAllowed(text[0].unicode())) {
        const char16_t key = text[0].unicode();
        // Navigation keys pass; any other character is swallowed.
        if (key != u'\t' && key != u'\r' && key != 0x1b) return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onEnter_;
  bool filterKeys_;
};

QString Title() { return QString::fromStdU16String(GetJobEnvironment().productTitle); }

// Reads a whole number and gives 0 for everything else: "30" becomes 30, while an empty text,
// "29.97" or a number too large for an int becomes 0.
std::int32_t ToInt(const std::u16string& text) {
  bool ok = false;
  const int value = QString::fromStdU16String(text).toInt(&ok);
  return ok ? value : 0;
}

// Guards the lookups in ApplyChoices: an index of -1, meaning no selection, is refused, and so is
// one past the end of the vector.
template <class T>
bool IndexIn(const ui::TComboBox* combo, const std::vector<T>& list) {
  const int index = combo->ItemIndex();
  return index >= 0 && index < static_cast<int>(list.size());
}

// Selects the first match when a value occurs twice. A value missing from the list leaves the
// combo at -1, which IndexIn later refuses, so the user has to choose before the settings can be
// applied.
template <class T>
void SelectValue(ui::TComboBox* combo, const std::vector<T>& list, const T& value) {
  int chosen = -1;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == value) {
      chosen = static_cast<int>(i);
      break;
    }
  }
  combo->SetItemIndex(chosen);
}

}  // namespace

bool ResolutionKeyAllowed(char16_t key) {
  // The view is built from a pointer and ends before the terminating null, so a key of 0 does not
  // count as allowed.
  return std::u16string_view(kAllowedResolutionKeys).find(key) != std::u16string_view::npos;
}

TSettingsMuiForm1::TSettingsMuiForm1(QWidget* owner, bool allowVideo)
    : ui::TForm(owner, Qt::Dialog | Qt::FramelessWindowHint), videoAllowed(allowVideo) {
  setObjectName(kForm);
  MakeSkinForm(this, kForm, 520, 430);
  LabelTitle = MakeLabel(this, "LabelTitle", "Settings", 12, 6, true);
  MakeLabel(this, "TntLabel9", "Profile:", 24, 44);
  CmbProfile = MakeCombo("CmbProfile", 90, 40, false);
  CmbProfile->setFixedWidth(300);
  CmbProfile->setMaxVisibleItems(20);
  // The tag holds the drop-down width that CmbDropDown applies whenever the list opens.
  CmbProfile->Tag = 300;
  // Has to be in place before SetupProfiles selects an entry, since currentProfile is set by this
  // handler.
  CmbProfile->OnSelect = [this](ui::TComboBox*) { CmbProfileSelect(); };
  CmbProfile->OnDropDown = [this](ui::TComboBox*) { CmbDropDown(); };
  ssSBAdd =
      MakeSkinButton(this, kForm, "ssSBAdd", 400, 38, 80, 26, "Click here to save\nselected settings as...");
  ssSBAdd->OnClick = [this](QWidget*) { ssSBAddClick(); };

  MakeLabel(this, "lblVideoGroup", "Video Settings", 24, 80, true);
  MakeLabel(this, "lblVCodec", "Encoder", 24, 108);
  CmbVCode = MakeCombo("CmbVCode", 110, 104, false);
  MakeLabel(this, "TntLabel2", "Resolution", 24, 138);
  CmbVRes = MakeCombo("CmbVRes", 110, 134, true);
  MakeLabel(this, "TntLabel1", "Frame Rate", 24, 168);
  CmbVRate = MakeCombo("CmbVRate", 110, 164, false);
  MakeLabel(this, "TntLabel3", "Video Bitrate", 24, 198);
  CmbVBit = MakeCombo("CmbVBit", 110, 194, false);

  MakeLabel(this, "lblAudioGroup", "Audio Settings", 270, 80, true);
  MakeLabel(this, "TntLabel4", "Encoder", 270, 108);
  CmbACode = MakeCombo("CmbACode", 356, 104, false);
  MakeLabel(this, "TntLabel5", "Channels", 270, 138);
  CmbAChan = MakeCombo("CmbAChan", 356, 134, false);
  MakeLabel(this, "TntLabel6", "Sample Rate", 270, 168);
  CmbARate = MakeCombo("CmbARate", 356, 164, false);
  MakeLabel(this, "TntLabel7", "Audio Bitrate", 270, 198);
  CmbABit = MakeCombo("CmbABit", 356, 194, false);

  MakeLabel(this, "TntLabel8", "Help", 24, 236, true);
  LabelDesc = new QLabel(this);
  LabelDesc->setObjectName("LabelDesc");
  LabelDesc->setWordWrap(true);
  LabelDesc->setGeometry(24, 256, 472, 100);
  LabelDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  ssSBDelete = MakeSkinButton(this, kForm, "ssSBDelete", 24, 384, 80, 26, "Delete customized profile");
  ssSBOk = MakeSkinButton(this, kForm, "ssSBOk", 326, 384, 80, 26);
  ssSBCancel = MakeSkinButton(this, kForm, "ssSBCancel", 416, 384, 80, 26);
  SBtnClose = MakeSkinButton(this, kForm, "SBtnClose", 494, 6, 15, 13);
  ssSBDelete->OnClick = [this](QWidget*) { ssSBDeleteClick(); };
  ssSBOk->OnClick = [this](QWidget*) { ssSBOkClick(); };
  ssSBCancel->OnClick = [this](QWidget*) { ssSBCancelClick(); };
  SBtnClose->OnClick = [this](QWidget*) { SBtnCloseClick(); };
  // ssSBAddClick runs the name dialog through this function and reads its answer as a modal
  // result, so a replacement must return one too.
  RunSaveAs = [](TSettingSaveAsForm1& dialog) { return dialog.ShowModal(); };
  if (owner) CenterOn(owner);
}

TSettingsMuiForm1::~TSettingsMuiForm1() = default;

ui::TComboBox* TSettingsMuiForm1::MakeCombo(const char* name, int left, int top, bool editable) {
  auto* combo = new ui::TComboBox(this);
  combo->setObjectName(name);
  combo->setGeometry(left, top, 140, 23);
  combo->setEditable(editable);
  // The profile combo has no help text and gets no watcher; focusing it leaves the last help text
  // standing.
  if (std::string(name) != "CmbProfile") {
    // The combo owns its watcher, so the watcher goes together with the combo whose pointer the
    // lambda holds.
    auto* watcher = new ComboWatcher(
        combo, [this, combo] { CmbEnter(combo); }, editable);
    combo->installEventFilter(watcher);
    // The line edit inside an editable combo is a widget of its own, which a filter on the combo
    // does not cover, so it gets the same watcher.
    if (editable && combo->lineEdit()) combo->lineEdit()->installEventFilter(watcher);
  }
  return combo;
}

bool TSettingsMuiForm1::SetupProfiles(MuiItemInfo* item, std::int32_t group, std::int32_t profile) {
  filterItem = item;
  store = GetConverterSettings();
  groupId = initialGroupId = group;
  // profileId follows the selection from here on, while the initial id stays put: ssSBDeleteClick
  // compares against it to learn whether the caller's own profile was deleted.
  profileId = initialProfileId = profile;
  FillProfileCombo(CmbProfile, filterItem, videoAllowed, store);
  SelectProfileInCombo(CmbProfile, profileId);
  // currentProfile is filled in by CmbProfileSelect and not here, so the answer tells whether the
  // selection above led to a profile.
  return currentProfile != nullptr;
}

// Set profileId before calling this: it names the entry to select once the combo has been filled
// again.
void TSettingsMuiForm1::RefillProfiles() {
  FillProfileCombo(CmbProfile, filterItem, videoAllowed, store);
  SelectProfileInCombo(CmbProfile, profileId);
}

void TSettingsMuiForm1::CmbProfileSelect() {
  ProfileSetting* chosen = ProfileInCombo(CmbProfile, CmbProfile->ItemIndex());
  // An index without a profile changes nothing, so the former profile and its choices stay in
  // force.
  if (chosen == nullptr) return;
  profileId = chosen->ProfileId;
  // Set before the two calls below, which read it. FillChoices has to run before ShowProfile,
  // because a value can only be selected once its list is there.
  currentProfile = chosen;
  ssSBDelete->SetEnabled(store != nullptr && store->IsEditableProfile(chosen));
  FillChoices();
  ShowProfile();
}

void TSettingsMuiForm1::FillChoices() {
  if (currentProfile == nullptr) return;
  // Splits elements of the form id$text: "a$b,c$d" stores the ids a and c and shows b and d. An
  // element without a text still adds an empty entry, which keeps the combo and the vector in
  // step.
  const auto fillIds = [](ui::TComboBox* combo, std::vector<std::u16string>& ids,
                          const std::u16string& list) {
    combo->Clear();
    ids.clear();
    for (const std::u16string& element : SplitText(list, u",")) {
      const std::vector<std::u16string> parts = SplitText(element, u"$");
      ids.push_back(parts.empty() ? std::u16string() : parts[0]);
      combo->AddItem(QString::fromStdU16String(parts.size() > 1 ? parts[1] : std::u16string()));
    }
  };
  // The same for numbers: "44100$44.1 kHz" stores 44100 and shows 44.1 kHz. An id that is not a
  // whole number is stored as 0.
  const auto fillValues = [](ui::TComboBox* combo, std::vector<std::int32_t>& values,
                             const std::u16string& list) {
    combo->Clear();
    values.clear();
    for (const std::u16string& element : SplitText(list, u",")) {
      const std::vector<std::u16string> parts = SplitText(element, u"$");
      values.push_back(parts.empty() ? 0 : ToInt(parts[0]));
      combo->AddItem(QString::fromStdU16String(parts.size() > 1 ? parts[1] : std::u16string()));
    }
  };
  const ProfileSetting& p = *currentProfile;
  fillIds(CmbVCode, videoCodecIds, p.VideoCodecs);
  fillIds(CmbACode, audioCodecIds, p.AudioCodecs);
  // Resolutions have no value vector: the text is itself the value, and ApplyChoices parses it
  // again.
  CmbVRes->Clear();
  for (const std::u16string& element : SplitText(p.Resolutions, u","))
    CmbVRes->AddItem(QString::fromStdU16String(element));
  fillValues(CmbVRate, frameRateValues, p.FrameRates);
  fillValues(CmbVBit, videoBitRateValues, p.VideoBitRates);
  fillValues(CmbABit, audioBitRateValues, p.AudioBitRates);
  fillValues(CmbAChan, channelValues, p.Channels);
  fillValues(CmbARate, sampleRateValues, p.SampleRates);
}

void TSettingsMuiForm1::ShowProfile() {
  if (currentProfile == nullptr) return;
  const ProfileSetting& p = *currentProfile;
  // An AudioFormat of 0 means the profile has video settings; with any other value the video
  // combos are disabled and ApplyChoices leaves them out.
  const bool video = p.AudioFormat == 0;
  for (ui::TComboBox* combo : {CmbVCode, CmbVRes, CmbVRate, CmbVBit}) combo->setEnabled(video);
  if (!video) {
    CmbVRes->setEditText(QString());
  } else {
    SelectValue(CmbVCode, videoCodecIds, p.VideoCodecName);
    // Set as free text such as 320*240, so the size shows even when the profile's list does not
    // contain it.
    CmbVRes->setEditText(QString("%1*%2").arg(p.Width).arg(p.Height));
    SelectValue(CmbVRate, frameRateValues, p.FrameRate);
    SelectValue(CmbVBit, videoBitRateValues, p.VideoBitRate);
  }
  SelectValue(CmbACode, audioCodecIds, p.AudioCodecName);
  SelectValue(CmbAChan, channelValues, p.Channel);
  SelectValue(CmbARate, sampleRateValues, p.SampleRate);
  SelectValue(CmbABit, audioBitRateValues, p.AudioBitRate);
}

// Checks everything before it writes anything, so a false answer leaves `target` as it was. A bad
// resolution or a refused audio bitrate is explained in a message; a combo without a valid
// selection gives false silently.
bool TSettingsMuiForm1::ApplyChoices(ProfileSetting& target) {
  const bool video = target.AudioFormat == 0;
  std::int32_t width = 0, height = 0;
  if (video) {
    if (!ParseResolution(CmbVRes->currentText().toStdU16String(), width, height)) {
      ui::MessageBox(
          "Please input valid resolution. Both width and height must be multiples of 2, and range from 64*64 "
          "to "
          "1920*1280.",
          Title(), ui::MB_OK, this);
      return false;
    }
    if (!IndexIn(CmbVCode, videoCodecIds) || !IndexIn(CmbVRate, frameRateValues) ||
        !IndexIn(CmbVBit, videoBitRateValues))
      return false;
  }
  if (!IndexIn(CmbACode, audioCodecIds) || !IndexIn(CmbAChan, channelValues) ||
      !IndexIn(CmbARate, sampleRateValues) || !IndexIn(CmbABit, audioBitRateValues))
    return false;
  // The IndexIn checks above make these casts valid: an index of -1 would turn into a huge
  // unsigned position.
  const std::u16string& audioCodec = audioCodecIds[static_cast<std::size_t>(CmbACode->ItemIndex())];
  const std::int32_t channels = channelValues[static_cast<std::size_t>(CmbAChan->ItemIndex())];
  const std::int32_t sampleRate = sampleRateValues[static_cast<std::size_t>(CmbARate->ItemIndex())];
  const std::int32_t bitRate = audioBitRateValues[static_cast<std::size_t>(CmbABit->ItemIndex())];
  std::u16string message;
  // Each audio value has passed on its own; this tests the codec, sample rate, channels and
  // bitrate in combination and supplies the text to show on failure.
  if (!CheckAudioBitrate(audioCodec, sampleRate, channels, bitRate, message)) {
    ui::MessageBox(QString::fromStdU16String(message), Title(), ui::MB_OK, this);
    return false;
  }
  // Skipped for an audio profile, whose video fields keep their values; width and height are still
  // 0 in that case.
  if (video) {
    target.VideoCodecName = videoCodecIds[static_cast<std::size_t>(CmbVCode->ItemIndex())];
    target.Width = width;
    target.Height = height;
    target.FrameRate = frameRateValues[static_cast<std::size_t>(CmbVRate->ItemIndex())];
    target.VideoBitRate = videoBitRateValues[static_cast<std::size_t>(CmbVBit->ItemIndex())];
    // Derived from the rate just stored: -1 gives 1, while 25 gives 0. A rate text that was not a
    // number was read as 0 and gives 0 as well.
    target.KeepOriFrameRate = target.FrameRate < 0 ? 1 : 0;
  }
  target.AudioCodecName = audioCodec;
  target.Channel = channels;
  target.SampleRate = sampleRate;
  target.AudioBitRate = bitRate;
  return true;
}

void TSettingsMuiForm1::ssSBOkClick() {
  // Writes into the selected profile itself, not into a copy. When the choices are refused the
  // dialog stays open.
  if (currentProfile && ApplyChoices(*currentProfile)) SetModalResult(ui::mrOk);
}

// Once the profile the caller came with has been deleted, even Cancel answers OK, because that
// profile no longer exists.
void TSettingsMuiForm1::ssSBCancelClick() { SetModalResult(callerProfileDeleted ? ui::mrOk : ui::mrCancel); }

void TSettingsMuiForm1::ssSBAddClick() {
  if (currentProfile == nullptr) return;
  // The choices go into a copy, so the selected profile stays unchanged whether or not the user
  // completes the name dialog.
  ProfileSetting copy = *currentProfile;
  if (!ApplyChoices(copy)) return;
  TSettingSaveAsForm1 dialog(this);
  dialog.SetProfile(&copy);
  // After a successful add the dialog holds the store's profile instead of `copy`. The second test
  // makes sure of that, since `copy` ends with this function and must not be taken for a stored
  // profile.
  if (RunSaveAs(dialog) == ui::mrOk && dialog.GetProfile() != &copy) {
    const ProfileSetting* added = dialog.GetProfile();
    // The first of the new profile's groups, or -1 when it belongs to none. The refill below then
    // uses the new id to select the added profile.
    groupId = added->groupIds.empty() ? -1 : added->groupIds.front();
    profileId = added->ProfileId;
    RefillProfiles();
  }
}

void TSettingsMuiForm1::ssSBDeleteClick() {
  if (currentProfile == nullptr || store == nullptr) return;
  if (ui::MessageBox("Are you sure to delete the profile?", Title(), ui::MB_YESNO | ui::MB_ICONINFORMATION,
                     this) != ui::IDYES)
    return;
  // The name and the id comparison are taken now, because the profile cannot be read once the
  // store has deleted it.
  const QString name = QString::fromStdU16String(currentProfile->ProfileName);
  const bool wasCallers = currentProfile->ProfileId == initialProfileId;
  ProfileSetting* doomed = currentProfile;
  // Only user profiles can go; the entry then points at a freed profile and is taken out.
  if (!store->DeleteProfile(doomed)) {
    // A refused deletion keeps the selection as it is, and only a failed save is reported.
    if (store->LastSaveFailed())
      ui::MessageBox(kProfileNotDeletedText, Title(), ui::MB_OK | ui::MB_ICONERROR, this);
    return;
  }
  // The pointer would dangle from here on; the OK, Add and Delete handlers test for null and then
  // do nothing.
  currentProfile = nullptr;
  if (wasCallers) callerProfileDeleted = true;
  // Gives -1 when no entry carries the name. That case, like the removal of the last entry, goes
  // on to the refill at the end.
  const int entry = CmbProfile->findText(name);
  if (entry >= 0) {
    CmbProfile->removeItem(entry);
    if (CmbProfile->Count() > 0) {
      CmbProfile->SetItemIndex(0);
      // Called directly so that the first remaining profile becomes current and its choices
      // replace those of the deleted one.
      CmbProfileSelect();
      return;
    }
  }
  // Both ids are forgotten first, so that the refill does not ask for the deleted profile.
  groupId = -1;
  profileId = -1;
  RefillProfiles();
}

void TSettingsMuiForm1::CmbDropDown() { CmbProfile->SetDroppedWidth(CmbProfile->Tag); }

void TSettingsMuiForm1::CmbEnter(ui::TComboBox* combo) {
  // A null combo empties the label, as does one without a help text.
  LabelDesc->setText(combo ? HelpText(combo->objectName()) : "");
}

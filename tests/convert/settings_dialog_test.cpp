#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "convert_test_support.h"
#include "courier/jobs/convert/setting_save_as_form.h"
#include "courier/jobs/convert/settings_mui_form.h"
#include "courier/jobs/medialist/mui_item_info.h"
#include "courier/jobs/profiles/converter_settings.h"
#include "skin/ss_button.h"
#include "ui/combo_box.h"

namespace {

constexpr std::int32_t kH264Mp4 = 1;
constexpr std::int32_t kAacAudio = 20;
constexpr const char* kResolutionMessage =
    "Please input valid resolution. Both width and height must be multiples of 2, and range from 64*64 to "
    "1920*1280.";

TEST(SplitText, KeepsNonEmptyPiecesUntrimmed) {
  EXPECT_EQ(SplitText(u"a,b,,c", u","), (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(SplitText(u",x ,", u","), (std::vector<std::u16string>{u"x "}));
  EXPECT_EQ(SplitText(u"15$15 fps", u"$"), (std::vector<std::u16string>{u"15", u"15 fps"}));
  EXPECT_TRUE(SplitText(u"", u",").empty());
}

TEST(ParseResolution, AcceptsEvenSizesInRange) {
  struct Case {
    const char16_t* text;
    bool ok;
  } cases[] = {{u"640x480", true},   {u"640X480", true},    {u"640*480", true},   {u"1920*1280", true},
               {u"64*64", true},     {u"641*480", false},   {u"62*480", false},   {u"1922*480", false},
               {u"640*1282", false}, {u"640 * 480", false}, {u"640 *480", false}, {u"", false}};
  for (const Case& c : cases) {
    std::int32_t w = 0, h = 0;
    EXPECT_EQ(ParseResolution(c.text, w, h), c.ok) << U8(c.text);
  }
  std::int32_t w = 0, h = 0;
  ASSERT_TRUE(ParseResolution(u"640x480", w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST(ResolutionKeys, DigitsSeparatorsAndBackspaceOnly) {
  for (char16_t key : std::u16string(u"0123456789*xX\b")) EXPECT_TRUE(ResolutionKeyAllowed(key)) << int(key);
  for (char16_t key : std::u16string(u" a-,.")) EXPECT_FALSE(ResolutionKeyAllowed(key)) << int(key);
}

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    item.taskView.input.probe.videoCount = 1;
    item.taskView.input.probe.audioCount = 1;
    item.audioStreams.push_back({1, "a"});
  }
  void TearDown() override {
    // Profiles a test added go again, so the store is the same for every test.
    ConverterSettings* store = GetConverterSettings();
    for (int i = store->GetProfileCount() - 1; i >= 0; --i)
      if (store->IsEditableProfile(store->GetProfile(i))) store->DeleteProfile(store->GetProfile(i));
  }
  // Saves under `name` through the save-as dialog.
  void AnswerSaveAs(TSettingsMuiForm1& dialog, const QString& name) {
    dialog.RunSaveAs = [name](TSettingSaveAsForm1& saveAs) {
      saveAs.edtProfileName->setText(name);
      saveAs.ssSBOKClick();
      return saveAs.ModalResult();
    };
  }

  DialogSandbox sandbox;
  MuiItemInfo item;
};

TEST_F(Settings, ShowsTheChosenProfilesChoices) {
  TSettingsMuiForm1 dialog(nullptr, true);
  ASSERT_TRUE(dialog.SetupProfiles(&item, 0, kH264Mp4));
  EXPECT_EQ(dialog.GetProfileId(), kH264Mp4);
  EXPECT_EQ(dialog.CmbVCode->currentText(), "H.264");
  EXPECT_EQ(dialog.CmbVRes->currentText(), "320*240");
  EXPECT_EQ(dialog.CmbVRate->currentText(), "30 fps");
  EXPECT_EQ(dialog.CmbVBit->currentText(), "768 kbps");
  EXPECT_EQ(dialog.CmbACode->currentText(), "AAC");
  EXPECT_EQ(dialog.CmbAChan->currentText(), "Stereo");
  EXPECT_EQ(dialog.CmbARate->currentText(), "44100 Hz");
  EXPECT_EQ(dialog.CmbABit->currentText(), "128 kbps");
  EXPECT_TRUE(dialog.CmbVCode->isEnabled());
  EXPECT_FALSE(dialog.ssSBDelete->isEnabled());
  dialog.CmbEnter(dialog.CmbAChan);
  EXPECT_TRUE(dialog.LabelDesc->text().startsWith("In audio, a channel is a stream"));
}

TEST_F(Settings, UnknownIdFallsBackToTheFirstListedProfile) {
  TSettingsMuiForm1 dialog(nullptr, true);
  ASSERT_TRUE(dialog.SetupProfiles(&item, 0, 99999));
  EXPECT_EQ(dialog.GetProfileId(), GetConverterSettings()->GetProfile(0)->ProfileId);
}

TEST_F(Settings, OkChecksTheResolutionAndWritesTheChoicesBack) {
  TSettingsMuiForm1 dialog(nullptr, true);
  ASSERT_TRUE(dialog.SetupProfiles(&item, 0, kH264Mp4));
  ProfileSetting* profile = GetConverterSettings()->FindProfile(kH264Mp4);
  const ProfileSetting saved = *profile;
  dialog.CmbVRes->setEditText("641*480");
  dialog.ssSBOkClick();
  ASSERT_EQ(sandbox.boxes.size(), 1u);
  EXPECT_EQ(sandbox.boxes[0].text, kResolutionMessage);
  EXPECT_EQ(sandbox.boxes[0].caption, "Corvana ClipMorph");
  EXPECT_EQ(dialog.ModalResult(), ui::mrNone);

  dialog.CmbVRes->setEditText("640x480");
  dialog.CmbVRate->SetItemIndex(0);  // "Keep original", -1
  dialog.CmbVCode->SetItemIndex(1);  // MPEG-4
  dialog.ssSBOkClick();
  EXPECT_EQ(dialog.ModalResult(), ui::mrOk);
  EXPECT_EQ(profile->Width, 640);
  EXPECT_EQ(profile->Height, 480);
  EXPECT_EQ(profile->FrameRate, -1);
  EXPECT_EQ(profile->KeepOriFrameRate, 1);
  EXPECT_EQ(profile->VideoCodecName, u"mpeg4");
  *profile = saved;
}

TEST_F(Settings, IncompleteChoiceRefusesSilently) {
  TSettingsMuiForm1 dialog(nullptr, true);
  ASSERT_TRUE(dialog.SetupProfiles(&item, 0, kH264Mp4));
  dialog.CmbABit->SetItemIndex(-1);
  EXPECT_FALSE(dialog.ApplyChoices(*dialog.CurrentProfile()));
  EXPECT_TRUE(sandbox.boxes.empty());
}

TEST_F(Settings, AudioProfileLeavesTheVideoPartAlone) {
  item.taskView.input.probe.videoCount = 0;
  TSettingsMuiForm1 dialog(nullptr, false);
  ASSERT_TRUE(dialog.SetupProfiles(&item, 0, kAacAudio));
  EXPECT_FALSE(dialog.CmbVCode->isEnabled());
  EXPECT_FALSE(dialog.CmbVRes->isEnabled());
  EXPECT_EQ(dialog.CmbVRes->currentText(), "");
  ProfileSetting copy = *dialog.CurrentProfile();
  EXPECT_TRUE(dialog.ApplyChoices(copy));
  EXPECT_EQ(copy.Width, dialog.CurrentProfile()->Width);
}

TEST_F(Settings, RefusedAudioBitRateShowsTheChecksMessage) {
  ProfileSetting model = *GetConverterSettings()->FindProfile(kAacAudio);
  model.ProfileName = u"AC3 test";
  model.AudioCodecName = u"ac3";
  model.AudioCodecs = u"ac3$AC3";
  model.SampleRates = u"48000$48 kHz";
  model.SampleRate = 48000;
  model.AudioBitRates = u"640000$640 kbps";
  model.AudioBitRate = 640000;
  ProfileSetting* added = GetConverterSettings()->AddProfile(model);
  ASSERT_NE(added, nullptr);
  item.taskView.input.probe.videoCount = 0;
  TSettingsMuiForm1 dialog(nullptr, false);
  ASSERT_TRUE(dialog.SetupProfiles(&item, 0, added->ProfileId));
  dialog.ssSBOkClick();
  ASSERT_EQ(sandbox.boxes.size(), 1u);
  EXPECT_EQ(sandbox.boxes[0].text, "Audio Bitrate is larger than 448 kbps.");
  EXPECT_EQ(dialog.ModalResult(), ui::mrNone);
}

TEST_F(Settings, AddSavesANewUserProfileAndSelectsIt) {
  TSettingsMuiForm1 dialog(nullptr, true);
  ASSERT_TRUE(dialog.SetupProfiles(&item, 0, kH264Mp4));
  dialog.CmbVRate->SetItemIndex(0);  // keep the original rate
  // A name that differs only in letter case from a built-in profile is new.
  AnswerSaveAs(dialog, "IPOD VIDEO H.264 (*.mp4)");
  dialog.ssSBAddClick();
  ProfileSetting* current = dialog.CurrentProfile();
  ASSERT_NE(current, nullptr);
  EXPECT_NE(current->ProfileId, kH264Mp4);
  EXPECT_EQ(current->ProfileName, u"IPOD VIDEO H.264 (*.mp4)");
  EXPECT_EQ(current->KeepOriFrameRate, 1);
  EXPECT_EQ(dialog.GetProfileId(), current->ProfileId);
  EXPECT_EQ(dialog.GetGroupId(), GetConverterSettings()->UserGroup()->GroupId);
  EXPECT_TRUE(dialog.ssSBDelete->isEnabled());
  EXPECT_EQ(GetConverterSettings()->FindProfile(kH264Mp4)->KeepOriFrameRate, 0);
}

TEST_F(Settings, SaveAsKeepsTheDialogOpenForAnExistingName) {
  ProfileSetting copy = *GetConverterSettings()->FindProfile(kAacAudio);
  TSettingSaveAsForm1 saveAs(nullptr);
  saveAs.SetProfile(&copy);
  EXPECT_EQ(saveAs.edtProfileName->text(), "AAC Audio (*.m4a)");
  saveAs.ssSBOKClick();
  ASSERT_EQ(sandbox.boxes.size(), 1u);
  EXPECT_EQ(sandbox.boxes[0].text, "The profile name exists, please enter a new one.");
  EXPECT_EQ(saveAs.ModalResult(), ui::mrNone);
  EXPECT_EQ(saveAs.GetProfile(), &copy);
  saveAs.edtProfileName->setText("");
  saveAs.ssSBOKClick();
  EXPECT_EQ(sandbox.boxes.size(), 1u);
  EXPECT_EQ(saveAs.ModalResult(), ui::mrNone);
}

TEST_F(Settings, DeletingTheCallersProfileMakesCancelReportOk) {
  ProfileSetting model = *GetConverterSettings()->FindProfile(kH264Mp4);
  model.ProfileName = u"Mine";
  ProfileSetting* mine = GetConverterSettings()->AddProfile(model);
  ASSERT_NE(mine, nullptr);
  const std::int32_t id = mine->ProfileId;
  TSettingsMuiForm1 dialog(nullptr, true);
  ASSERT_TRUE(dialog.SetupProfiles(&item, 0, id));
  sandbox.answers = {ui::IDNO};
  dialog.ssSBDeleteClick();
  EXPECT_NE(GetConverterSettings()->FindProfile(id), nullptr);
  sandbox.answers = {ui::IDYES};
  dialog.ssSBDeleteClick();
  EXPECT_EQ(sandbox.boxes.back().text, "Are you sure to delete the profile?");
  EXPECT_EQ(GetConverterSettings()->FindProfile(id), nullptr);
  EXPECT_TRUE(dialog.CallerProfileDeleted());
  EXPECT_EQ(dialog.CmbProfile->findText("Mine"), -1);
  // The first remaining entry is current.
  ASSERT_NE(dialog.CurrentProfile(), nullptr);
  EXPECT_EQ(dialog.GetProfileId(), dialog.CurrentProfile()->ProfileId);
  dialog.ssSBCancelClick();
  EXPECT_EQ(dialog.ModalResult(), ui::mrOk);
}

TEST_F(Settings, CancelWithoutDeletionReportsCancel) {
  TSettingsMuiForm1 dialog(nullptr, true);
  ASSERT_TRUE(dialog.SetupProfiles(&item, 0, kH264Mp4));
  dialog.SBtnCloseClick();
  EXPECT_EQ(dialog.ModalResult(), ui::mrCancel);
}

}  // namespace

/*
 * Drives the conversion dialog TConvertForm1 through its actions and checks three results: the
 * rows in its list, the tasks that reach the converter, and the import and clean-up lists it
 * fills. The fixture replaces the outside world: Media scripts a probe, Add feeds paths through
 * the file dialog hook, and RunConversion swaps the progress dialog for a function that plays the
 * run to its end. Scripts and answers are read during the action, so they have to be in place
 * before it is executed. The lists belong to the fixture, and the dialog writes to them through
 * pointers.
 */
#include "courier/jobs/convert/convert_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>
#include <memory>

#include "convert_test_support.h"
#include "courier/jobs/convert/rip_dlg_form.h"
#include "courier/jobs/medialist/common_unit1.h"
#include "courier/jobs/medialist/mui_item_info.h"
#include "courier/jobs/profiles/converter_settings.h"
#include "fake_modules.h"
#include "tests/support/probes.h"
#include "ui/action.h"
#include "ui/combo_box.h"
#include "ui/virtual_tree_view.h"

namespace {

// Profile ids as stored in the settings that the test environment loads. Add and Choose look them
// up in the combo and leave its selection as it was when an id is not listed.
constexpr std::int32_t kH264Mp4 = 1;
constexpr std::int32_t kAacAudio = 20;
constexpr std::int32_t kMp3Audio = 21;

using testsupport::PictureProbe;
using testsupport::SoundProbe;

// Each test gets fresh members, and a dialog made inside a test dies before them, so the list
// pointers given to SetLists and the fixture pointer captured by RunConversion stay valid for the
// dialog's whole life.
class ConvertDialog : public ::testing::Test {
 protected:
  // Makes a media file the fake probe describes; returns its path.
  std::string Media(const std::string& name, const MediaProbeInfo& probe) {
    // The fake finds a probe by the exact path string, so the path returned here must reach the
    // program unchanged. The file's content plays no part in the probe.
    const std::string path = sandbox.Path(name);
    WriteFile(path, "media");
    FakePreviewModule::Script().probes[path] = probe;
    return path;
  }
  // The output folder is moved into the sandbox but not created here; a test that needs existing
  // files in it creates it first.
  std::unique_ptr<TConvertForm1> Open(bool videoAllowed) {
    auto dialog = std::make_unique<TConvertForm1>(nullptr, videoAllowed);
    dialog->SetLists(&imports, &cleanups);
    dialog->edtOutput->setText(QString::fromStdString(sandbox.Path("out/")));
    return dialog;
  }
  // Adds files through the Add File action with the profile of that id selected.
  void Add(TConvertForm1& dialog, std::int32_t profileId, const std::vector<std::string>& paths) {
    for (int i = 0; i < dialog.cboProfile->Count(); ++i)
      if (ProfileInCombo(dialog.cboProfile, i)->ProfileId == profileId) dialog.cboProfile->SetItemIndex(i);
    QStringList files;
    for (const std::string& path : paths) files << QString::fromStdString(path);
    // The answer is queued before the action because the file dialog hook takes it while
    // ActAddFileExecute runs.
    sandbox.dialogAnswers.push_back(files);
    dialog.ActAddFileExecute();
  }
  // Rows count top-level nodes from 0, and the row must exist. On a loaded disc, row 0 is the disc
  // header and not a title.
  void Focus(TConvertForm1& dialog, int row) {
    ui::PVirtualNode node = dialog.VstList->Tree().GetFirst();
    for (int i = 0; i < row; ++i) node = ui::TVirtualStringTree::GetNextSibling(node);
    dialog.VstList->Tree().SetFocusedNode(node);
  }
  // Gives a row another profile the way the user does: focus it, pick the profile.
  void Choose(TConvertForm1& dialog, int row, std::int32_t profileId) {
    Focus(dialog, row);
    // Focusing refills the combo with the profiles that fit the item, so the search for the id has
    // to come after this call; an index found earlier could point at another profile.
    dialog.VstListFocusChanged();
    for (int i = 0; i < dialog.cboProfile->Count(); ++i)
      if (ProfileInCombo(dialog.cboProfile, i)->ProfileId == profileId) dialog.cboProfile->SetItemIndex(i);
    dialog.cboProfileSelect();
  }
  MuiItemInfo* Item(TConvertForm1& dialog, int row) {
    ui::PVirtualNode node = dialog.VstList->Tree().GetFirst();
    for (int i = 0; i < row; ++i) node = ui::TVirtualStringTree::GetNextSibling(node);
    return dialog.ListModel().ItemOfNode(node);
  }
  // Runs the progress dialog to its end with the converter's results.
  void RunConversion(TConvertForm1& dialog, std::vector<std::int32_t> results) {
    FakeConverter::Script().results = std::move(results);
    dialog.RunProgressDialog = [this, &dialog](TRipDlg_Form1& progress) {
      // The actions' enabled state is refreshed here, in the middle of the run, because this is
      // the moment at which the dialog has to be locked.
      dialog.UpdateActions();
      for (const char* name : {"ActAddFile", "ActLoadDVD", "ActStart", "ActClear", "ActRemove", "ActRename",
                               "ActCheckAll", "ActUncheckAll", "ActApplyToAll", "ActSetting"})
        disabledWhileConverting = disabledWhileConverting && !dialog.Action(name)->Enabled();
      closeEnabled = dialog.Action("ActClose")->Enabled();
      progress.FormShow();
      // With no poll answers queued, the fake converter reports a finished run at once, so a
      // single timer tick is enough.
      progress.ProgTimer2Timer();
      ++runs;
      // The code handed back here does not settle the dialog's own result: the start test still
      // expects mrOk after it.
      return ui::mrCancel;
    };
  }

  DialogSandbox sandbox;
  FakeModules modules;
  std::vector<std::u16string> imports, cleanups;
  // Starts true and is only ever and-ed, so one enabled action turns it false for good. It also
  // stays true if no run takes place, which is why the start test checks runs as well.
  bool disabledWhileConverting = true;
  bool closeEnabled = false;
  int runs = 0;
};

// Builds the dialog directly instead of through Open, which would overwrite the default output
// folder. HOME and the title come from the test environment, and constructing the dialog is enough
// to create the folder.
TEST_F(ConvertDialog, StartsWithTitleProfilesAndTheDocumentsOutputFolder) {
  TConvertForm1 dialog(nullptr, true);
  EXPECT_EQ(dialog.lblTitle->text(), "Corvana ClipMorph");
  EXPECT_TRUE(dialog.cbConvert->isChecked());
  const std::string expected = std::string(getenv("HOME")) + "/Documents/Corvana/Output/";
  EXPECT_EQ(dialog.edtOutput->text().toStdString(), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));
  EXPECT_EQ(dialog.cboProfile->Count(), GetConverterSettings()->GetProfileCount());
  EXPECT_EQ(dialog.cboProfile->ItemIndex(), 0);
  EXPECT_FALSE(dialog.cboAudio->isEnabled());

  TConvertForm1 audioOnly(nullptr, false);
  for (int i = 0; i < audioOnly.cboProfile->Count(); ++i)
    EXPECT_EQ(ProfileInCombo(audioOnly.cboProfile, i)->AudioFormat, 1) << i;
}

// Names and patterns alternate between bars, so n filters hold 2n-1 bars: 3 bars are two filters,
// 5 bars are three. No answer is queued, yet the hook still records both requests.
TEST_F(ConvertDialog, FileFilterNamesVideoOnlyWhenAllowed) {
  auto audioOnly = Open(false);
  audioOnly->ActAddFileExecute();
  auto video = Open(true);
  video->ActAddFileExecute();
  ASSERT_EQ(sandbox.dialogs.size(), 2u);
  EXPECT_EQ(sandbox.dialogs[0].title, "Select Media Files");
  EXPECT_EQ(sandbox.dialogs[0].kind, ui::FileDialogKind::OpenMultiple);
  EXPECT_EQ(sandbox.dialogs[0].filter.count('|'), 3);
  EXPECT_EQ(sandbox.dialogs[1].filter.count('|'), 5);
  EXPECT_TRUE(sandbox.dialogs[1].filter.endsWith("|*.mp4;*.m4v;*.mov"));
}

// The picture-only file has no sound to convert, so just one of the two files becomes a row. The
// output name keeps the stem and takes the profile's extension: b.wav becomes b.m4a.
TEST_F(ConvertDialog, WithoutVideoSilentFilesAreRefusedAndItemsGetAnAudioProfile) {
  auto dialog = Open(false);
  Add(*dialog, kMp3Audio,
      {Media("a.mp4", PictureProbe(10, 320, 240)), Media("b.wav", SoundProbe("pcm_s16le", 10))});
  ASSERT_EQ(dialog->VstList->Tree().RootNodeCount(), 1u);
  EXPECT_EQ(Item(*dialog, 0)->fileName, u"b.wav");
  EXPECT_EQ(Item(*dialog, 0)->profile.ProfileId, kAacAudio);  // the first audio profile
  EXPECT_EQ(Item(*dialog, 0)->outputName, u"b.m4a");
  EXPECT_TRUE(dialog->cboAudio->isEnabled());
}

// An audio profile needs an audio stream and a video profile needs a video stream; the other kind
// of stream is neither required nor a hindrance. An item with no streams fits neither.
TEST(ProfileFitsItem, MatchesTheItemsStreams) {
  ProfileSetting audio, video;
  audio.AudioFormat = 1;
  video.AudioFormat = 0;
  struct Case {
    int videoCount, audioCount;
    bool audioFits, videoFits;
  } cases[] = {{1, 1, true, true}, {1, 0, false, true}, {0, 1, true, false}, {0, 0, false, false}};
  for (const Case& c : cases) {
    MuiItemInfo item;
    item.taskView.input.probe.videoCount = c.videoCount;
    item.taskView.input.probe.audioCount = c.audioCount;
    // The message joins the two counts, so a failure marked 10 is the case with one video and no
    // audio stream.
    EXPECT_EQ(TConvertForm1::ProfileFitsItem(audio, &item), c.audioFits) << c.videoCount << c.audioCount;
    EXPECT_EQ(TConvertForm1::ProfileFitsItem(video, &item), c.videoFits) << c.videoCount << c.audioCount;
  }
}

TEST_F(ConvertDialog, FocusListsFittingProfilesAndAnotherExtensionRenamesTheOutput) {
  auto dialog = Open(true);
  Add(*dialog, kAacAudio, {Media("song.mp3", SoundProbe("mp3", 10))});
  MuiItemInfo* item = Item(*dialog, 0);
  // The item holds a video profile the list offers no more: it takes the first listed.
  item->profile = *GetConverterSettings()->FindProfile(kH264Mp4);
  // The probe of song.mp3 has sound only, so the refill drops the video profile that was just
  // forced onto the item. The item then falls back to the first listed profile, and its output
  // name follows that extension.
  Focus(*dialog, 0);
  dialog->VstListFocusChanged();
  EXPECT_EQ(dialog->cboAudio->Count(), 1);
  EXPECT_EQ(dialog->cboSubtitle->Count(), 1);
  EXPECT_EQ(item->profile.ProfileId, kAacAudio);
  EXPECT_EQ(item->outputName, u"song.m4a");
  for (int i = 0; i < dialog->cboProfile->Count(); ++i)
    EXPECT_EQ(ProfileInCombo(dialog->cboProfile, i)->AudioFormat, 1) << i;

  item->outputName = u"renamed.m4a";
  dialog->cboProfileSelect();  // the same extension: the name stays
  EXPECT_EQ(item->outputName, u"renamed.m4a");
  // A profile with another extension replaces only the extension; the stem typed by the user
  // survives, so renamed.m4a becomes renamed.mp3.
  dialog->cboProfile->SetItemIndex(dialog->cboProfile->findText("MP3 Audio (*.mp3)"));
  dialog->cboProfileSelect();
  EXPECT_EQ(item->profile.ProfileId, kMp3Audio);
  EXPECT_EQ(item->outputName, u"renamed.mp3");
}

// Three mp3 files give two tasks. keep.mp3 already has the format of its chosen profile, so it
// gets no task and its source path is listed as the output. The results {1, 0} therefore belong to
// tone and fail: tone is imported and cleaned up later, fail is only cleaned up, and the user's
// own keep.mp3 never enters the clean-up list.
TEST_F(ConvertDialog, StartConvertsPassesThroughAndSortsTheResults) {
  auto dialog = Open(true);
  const std::string playable = Media("keep.mp3", SoundProbe("mp3", 10));
  const std::string other = Media("tone.mp3", SoundProbe("mp3", 10));
  const std::string broken = Media("fail.mp3", SoundProbe("mp3", 10));
  Add(*dialog, kAacAudio, {playable, other, broken});
  Choose(*dialog, 0, kMp3Audio);
  EXPECT_EQ(Item(*dialog, 0)->profile.ProfileId, kMp3Audio);
  // The item's profile copy names the store's profile, whose current values the task takes.
  ProfileSetting* aac = GetConverterSettings()->FindProfile(kAacAudio);
  // FindProfile returns the shared store's own object, which outlives this test. The rate is
  // changed after the items were added, so a task that used the item's copy would show the old
  // value.
  const std::int32_t savedRate = aac->AudioBitRate;
  aac->AudioBitRate = 96000;
  RunConversion(*dialog, {1, 0});
  dialog->ActStartExecute();
  // Restored ahead of the checks, because a failing ASSERT leaves the test at once and would carry
  // the changed rate into later tests.
  aac->AudioBitRate = savedRate;

  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(disabledWhileConverting);
  EXPECT_TRUE(closeEnabled);
  EXPECT_FALSE(dialog->Converting());
  EXPECT_EQ(dialog->ModalResult(), ui::mrOk);
  const std::u16string out = U16(sandbox.Path("out/"));
  EXPECT_EQ(dialog->OutputPaths(),
            (std::vector<std::u16string>{U16(playable), out + u"tone.m4a", out + u"fail.m4a"}));
  EXPECT_EQ(imports, (std::vector<std::u16string>{U16(playable), out + u"tone.m4a"}));
  EXPECT_EQ(cleanups, (std::vector<std::u16string>{out + u"tone.m4a", out + u"fail.m4a"}));
  const ConverterScript& script = FakeConverter::Script();
  ASSERT_EQ(script.formats.size(), 2u);
  EXPECT_EQ(script.formats[0].audioBitRate, 96000);
  EXPECT_STREQ(script.formats[0].formatName, "ipod");
  for (const std::string& extra : script.taskExtras) EXPECT_EQ(extra, " -async 1 ");
  EXPECT_EQ(script.taskPaths[0], U8(out) + "tone.m4a");
}

// Numbering starts at 0 and takes the first free name: tone.m4a and tone_0.m4a exist, so answering
// No leads to tone_1.m4a.
TEST_F(ConvertDialog, ExistingOutputAnsweredNoGetsANumberedName) {
  auto dialog = Open(true);
  Add(*dialog, kAacAudio, {Media("tone.mp3", SoundProbe("mp3", 10))});
  std::filesystem::create_directories(sandbox.Path("out"));
  WriteFile(sandbox.Path("out/tone.m4a"), "old");
  WriteFile(sandbox.Path("out/tone_0.m4a"), "old");
  sandbox.answers = {ui::IDNO};
  RunConversion(*dialog, {1});
  dialog->ActStartExecute();
  ASSERT_FALSE(sandbox.boxes.empty());
  EXPECT_EQ(sandbox.boxes[0].text, "tone.m4a exists, replace it?");
  EXPECT_EQ(sandbox.boxes[0].caption, "Convert");
  EXPECT_EQ(FakeConverter::Script().taskPaths, (std::vector<std::string>{sandbox.Path("out/tone_1.m4a")}));
}

// A file the user agreed to replace stays when its conversion fails: the converter leaves the
// old file, and the clean-up list takes only what the program wrote.
TEST_F(ConvertDialog, FailedConversionOverAnExistingFileLeavesItOffTheCleanUpList) {
  auto dialog = Open(true);
  Add(*dialog, kAacAudio,
      {Media("tone.mp3", SoundProbe("mp3", 10)), Media("new.mp3", SoundProbe("mp3", 10))});
  std::filesystem::create_directories(sandbox.Path("out"));
  WriteFile(sandbox.Path("out/tone.m4a"), "the user's file");
  sandbox.answers = {ui::IDYES};
  // Both tasks fail. new.m4a did not exist before the run and goes to the clean-up list; tone.m4a
  // did, so it is left off, although both are in OutputPaths.
  RunConversion(*dialog, {0, 0});
  dialog->ActStartExecute();
  const std::u16string out = U16(sandbox.Path("out/"));
  ASSERT_EQ(dialog->OutputPaths(), (std::vector<std::u16string>{out + u"tone.m4a", out + u"new.m4a"}));
  EXPECT_TRUE(imports.empty());
  EXPECT_EQ(cleanups, (std::vector<std::u16string>{out + u"new.m4a"}));
}

// With conversion switched off, the sources themselves are imported. The mp3 and m4a files are
// accepted and the ogg file is named in the question.
TEST_F(ConvertDialog, StartWithoutConversionAsksAboutUnsupportedFiles) {
  auto dialog = Open(true);
  dialog->cbConvert->setChecked(false);
  const std::string a = Media("a.mp3", SoundProbe("mp3", 10));
  const std::string b = Media("b.m4a", SoundProbe("aac", 10));
  const std::string c = Media("c.ogg", SoundProbe("vorbis", 10));
  Add(*dialog, kAacAudio, {a, b, c});
  sandbox.answers = {ui::IDNO};
  dialog->ActStartExecute();
  EXPECT_EQ(dialog->ModalResult(), ui::mrNone);
  ASSERT_EQ(sandbox.boxes.size(), 1u);
  EXPECT_TRUE(sandbox.boxes[0].text.contains("c.ogg\n"));
  EXPECT_EQ(imports, (std::vector<std::u16string>{U16(a), U16(b)}));
  // The first start was answered No but had already filled the import list. The same two entries
  // after the second start show that the list is rebuilt and not appended to.
  sandbox.answers = {ui::IDYES};
  dialog->ActStartExecute();
  EXPECT_EQ(dialog->ModalResult(), ui::mrOk);
  EXPECT_EQ(imports, (std::vector<std::u16string>{U16(a), U16(b)}));
  EXPECT_TRUE(cleanups.empty());
  EXPECT_EQ(runs, 0);
}

TEST_F(ConvertDialog, NothingCheckedOrNoOutputFolderStartsNothing) {
  auto dialog = Open(true);
  Add(*dialog, kAacAudio, {Media("tone.mp3", SoundProbe("mp3", 10))});
  RunConversion(*dialog, {1});
  dialog->ListModel().SetChecks(dialog->VstList->Tree().RootNode(), false);
  dialog->UpdateActions();
  EXPECT_FALSE(dialog->Action("ActStart")->Enabled());
  // Calls the handler directly, past the disabled action, so the handler's own check for an empty
  // selection is tested too.
  dialog->ActStartExecute();
  // Everything is checked again so that the output folder is the one thing left to stop the second
  // start.
  dialog->ListModel().SetChecks(dialog->VstList->Tree().RootNode(), true);
  WriteFile(sandbox.Path("plain"), "a file, not a folder");
  // A path below a plain file cannot be created as a folder, whatever rights the test runs with.
  dialog->edtOutput->setText(QString::fromStdString(sandbox.Path("plain/out/")));
  dialog->ActStartExecute();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(dialog->ModalResult(), ui::mrNone);
}

TEST_F(ConvertDialog, ResultsSortIntoImportAndCleanUp) {
  auto dialog = Open(true);
  Add(*dialog, kAacAudio,
      {Media("a.mp3", SoundProbe("mp3", 10)), Media("b.mp3", SoundProbe("mp3", 10)),
       Media("c.mp3", SoundProbe("mp3", 10))});
  RunConversion(*dialog, {});
  // Replaces the function that RunConversion has just installed, so the run brings no results and
  // the statuses can be passed in by hand below.
  dialog->RunProgressDialog = [](TRipDlg_Form1&) { return ui::mrCancel; };
  dialog->ActStartExecute();
  ASSERT_EQ(dialog->OutputPaths().size(), 3u);
  // Status -1 imports the file without cleaning it up, 0 only cleans it up, and 1 does both.
  // Imports are thus paths 0 and 2, and clean-ups are paths 1 and 2.
  const std::int32_t statuses[] = {-1, 0, 1};
  dialog->OnConversionResults(3, statuses);
  const auto& paths = dialog->OutputPaths();
  EXPECT_EQ(imports, (std::vector<std::u16string>{paths[0], paths[2]}));
  EXPECT_EQ(cleanups, (std::vector<std::u16string>{paths[1], paths[2]}));
}

TEST_F(ConvertDialog, ClearEmptiesTheListAndDisablesTheStreamCombos) {
  auto dialog = Open(true);
  Add(*dialog, kAacAudio, {Media("a.mp3", SoundProbe("mp3", 10))});
  dialog->UpdateActions();
  EXPECT_TRUE(dialog->Action("ActClear")->Enabled());
  dialog->Action("ActClear")->Execute();
  dialog->UpdateActions();
  EXPECT_EQ(dialog->VstList->Tree().RootNodeCount(), 0u);
  EXPECT_FALSE(dialog->cboAudio->isEnabled());
  EXPECT_FALSE(dialog->Action("ActClear")->Enabled());
}

}  // namespace

namespace {

// The tree is header, title, chapters, all checked after loading. A fully checked title becomes
// one task with the path dvd:<disc>/1; once a chapter is unchecked, each remaining chapter becomes
// its own task, with the chapter number after a colon.
TEST_F(ConvertDialog, CheckedTitleIsOneTaskAndCheckedChaptersOneEach) {
  auto dialog = Open(true);
  const std::string disc = sandbox.Path("MOVIE/VIDEO_TS");
  MakeFakeDisc(disc);
  sandbox.dialogAnswers.push_back({QString::fromStdString(sandbox.Path("MOVIE"))});
  dialog->ActLoadDVDExecute();
  ui::TVirtualStringTree& tree = dialog->VstList->Tree();
  ui::PVirtualNode header = tree.GetFirst();
  ASSERT_NE(header, nullptr);
  ui::PVirtualNode title = tree.GetFirstChild(header);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(tree.ChildCount(title), 3u);
  EXPECT_TRUE(dialog->cboAudio->isEnabled());
  RunConversion(*dialog, {1});
  dialog->ActStartExecute();
  ASSERT_EQ(FakeConverter::Script().inputs.size(), 1u);
  EXPECT_STREQ(FakeConverter::Script().inputs[0].path, ("dvd:" + disc + "/1").c_str());

  // Clears the records of the first run so that inputs counts the second run alone. The results
  // are set afterwards because the reset empties them too.
  FakeConverter::Script() = ConverterScript();
  FakeConverter::Script().results = {1, 1};
  dialog->SetModalResult(ui::mrNone);
  tree.SetCheckState(tree.GetFirstChild(title), ui::csUncheckedNormal);
  dialog->ActStartExecute();
  const auto& inputs = FakeConverter::Script().inputs;
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_STREQ(inputs[0].path, ("dvd:" + disc + "/1:2").c_str());
  EXPECT_STREQ(inputs[1].path, ("dvd:" + disc + "/1:3").c_str());
}

TEST_F(ConvertDialog, FailedDvdLoadWithoutFocusClearsTheList) {
  auto dialog = Open(true);
  // MakeFakeDisc fills in only the title set and the probe, so this refusal still holds when the
  // disc is loaded.
  FakeDvdInfo::Script().openDisc = false;
  const std::string disc = sandbox.Path("MOVIE/VIDEO_TS");
  MakeFakeDisc(disc);
  sandbox.dialogAnswers.push_back({QString::fromStdString(sandbox.Path("MOVIE"))});
  dialog->ActLoadDVDExecute();
  EXPECT_EQ(dialog->VstList->Tree().RootNodeCount(), 0u);
  EXPECT_FALSE(dialog->cboAudio->isEnabled());
}

}  // namespace

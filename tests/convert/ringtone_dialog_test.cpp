/*
 * Works the ringtone form through its actions, edits and slider handlers, with fake preview and
 * converter modules behind it. Files enter through a queued file dialog answer, and their
 * properties come from a probe registered under the same path. Trim times live in three places,
 * the edits, the pixel marks and the item's range, and many tests check when and how these are
 * brought into step. Starting the form fills two lists owned by the fixture: the files to import
 * and the files written on the way. Enabled states are refreshed by calling UpdateActions, so a
 * test does that before it reads them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>
#include <memory>

#include "convert_test_support.h"
#include "courier/jobs/convert/ringtone_convert_form.h"
#include "courier/jobs/medialist/mui_item_info.h"
#include "courier/jobs/ringtone/ringtone_form.h"
#include "fake_modules.h"
#include "skin/skin_process.h"
#include "skin/ss_button.h"
#include "tests/support/probes.h"
#include "ui/action.h"
#include "ui/combo_box.h"
#include "ui/mask_edit.h"
#include "ui/virtual_tree_view.h"

namespace {

using courier::TRingtoneForm1;

using testsupport::SoundProbe;

class RingtoneDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog = std::make_unique<TRingtoneForm1>(nullptr);
    // The form writes its results into these two vectors; they are declared before it and so
    // outlive it.
    dialog->SetLists(&imports, &temps);
    // Points the output away from the default folder. The text ends in a slash, as the expected
    // paths are this folder plus the file name.
    dialog->edtOutput->setText(QString::fromStdString(sandbox.Path("out/")));
  }
  // The file on disk holds dummy text and just has to exist; duration and streams come from the
  // probe stored for its path.
  std::string Media(const std::string& name, const MediaProbeInfo& probe) {
    const std::string path = sandbox.Path(name);
    WriteFile(path, "media");
    FakePreviewModule::Script().probes[path] = probe;
    return path;
  }
  void Add(const std::vector<std::string>& paths) {
    QStringList files;
    for (const std::string& path : paths) files << QString::fromStdString(path);
    // The answer must be queued before the action runs, because the action opens the file dialog
    // and takes it from there.
    sandbox.dialogAnswers.push_back(files);
    dialog->ActAddFileExecute();
  }
  MuiItemInfo* Item(int row) {
    ui::PVirtualNode node = dialog->VstList->Tree().GetFirst();
    // Siblings are followed and children skipped, so a row here counts top-level entries.
    for (int i = 0; i < row; ++i) node = ui::TVirtualStringTree::GetNextSibling(node);
    return dialog->ListModel().ItemOfNode(node);
  }
  void Focus(int row) {
    ui::PVirtualNode node = dialog->VstList->Tree().GetFirst();
    for (int i = 0; i < row; ++i) node = ui::TVirtualStringTree::GetNextSibling(node);
    dialog->VstList->Tree().SetFocusedNode(node);
    // The handler is called explicitly here, so that the edits and the track list follow the newly
    // focused item.
    dialog->VstListFocusChanged();
  }
  // Changes just the text. The range stays as it was until one of the Apply methods is called.
  void Type(ui::TMaskEdit* edit, const char* text) { edit->SetText(text); }
  std::string Text(ui::TMaskEdit* edit) { return edit->Text().toStdString(); }
  PreviewScript& preview() { return FakePreviewModule::Script(); }

  DialogSandbox sandbox;
  FakeModules modules;
  std::vector<std::u16string> imports, temps;
  std::unique_ptr<TRingtoneForm1> dialog;
};

TEST_F(RingtoneDialog, StartsWithTheRingtoneProfileAndTheWholeSliderMarked) {
  // A second form is built because SetUp has already replaced the output folder of the fixture's
  // own. Building it also creates the default folder.
  TRingtoneForm1 fresh(nullptr);
  EXPECT_EQ(fresh.lblTitle->text(), "Corvana ClipMorph");
  const std::string expected = std::string(getenv("HOME")) + "/Documents/Corvana/Ringtones/";
  EXPECT_EQ(fresh.edtOutput->text().toStdString(), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected));
  const ProfileSetting& profile = fresh.RingtoneProfile();
  EXPECT_EQ(profile.FormatExt, u".m4r");
  EXPECT_EQ(profile.FormatName, u"ipod");
  EXPECT_EQ(profile.AudioCodecName, u"libfaac");
  EXPECT_EQ(profile.SampleRate, 44100);
  EXPECT_EQ(profile.AudioBitRate, 64000);
  EXPECT_EQ(profile.Channel, 2);
  EXPECT_EQ(fresh.MarkStart(), 0);
  EXPECT_EQ(fresh.MarkWidth(), 526);
  // The slider begins at x = 71 and is 526 px wide. The left button stands 22 px before the start
  // mark, the right one directly at the end mark.
  EXPECT_EQ(fresh.ssSBCutLeft->x(), 71 - 22);
  EXPECT_EQ(fresh.ssSBCutRight->x(), 71 + 526);
  EXPECT_TRUE(fresh.cbConvert->isChecked());
}

TEST_F(RingtoneDialog, ListsTheSameFileTwiceAndRefusesSilentFiles) {
  MediaProbeInfo silent{};
  silent.duration = 5;
  silent.videoCount = 1;
  const std::string song = Media("song.mp3", SoundProbe("mp3", 30));
  Add({song, song, Media("silent.mp4", silent)});
  // Three files were offered: the song counts twice, and the one without sound is left out. The
  // second copy gets another output name, so the two results cannot overwrite each other.
  ASSERT_EQ(dialog->VstList->Tree().RootNodeCount(), 2u);
  EXPECT_EQ(Item(0)->outputName, u"song.m4r");
  EXPECT_NE(Item(1)->outputName, u"song.m4r");
  EXPECT_TRUE(dialog->cboAudio->isEnabled());
  ASSERT_EQ(sandbox.dialogs.size(), 1u);
  EXPECT_EQ(sandbox.dialogs[0].title, "Select Video File");
  EXPECT_EQ(sandbox.dialogs[0].filter, "Convertable Files(*.*)|*.*|Importable Files(*.m4r)|*.m4r");
}

TEST_F(RingtoneDialog, TypedTimesSetTheRangeInWholeSeconds) {
  Add({Media("song.mp3", SoundProbe("mp3", 30))});
  Focus(0);
  EXPECT_EQ(Text(dialog->edtTrimStart), "00:00:00");
  EXPECT_EQ(Text(dialog->edtTrimEnd), "00:00:30");
  Type(dialog->edtTrimStart, "00:00:10");
  Type(dialog->edtTrimEnd, "00:00:20");
  // One call takes over both edits: the end typed above is applied along with the start.
  dialog->ApplyTrimStartText();
  EXPECT_EQ(dialog->MarkStart(), 175);  // 10 s of 30 over 526 px, cut
  EXPECT_EQ(dialog->MarkWidth(), 175);
  // The item gets the typed 10 s, not the mark's time, which would be 175 * 30 / 526 = 9.98 s.
  EXPECT_DOUBLE_EQ(Item(0)->taskView.input.rangeStart, 10);
  EXPECT_DOUBLE_EQ(Item(0)->taskView.input.rangeLength, 10);
  EXPECT_EQ(dialog->ssSBCutLeft->x(), 71 + 175 - 22);

  Type(dialog->edtTrimEnd, "00:05:00");
  dialog->ApplyTrimEndText();
  // An end beyond the file is pulled back to its 30 s, which leaves 30 - 10 = 20 s of range.
  EXPECT_EQ(Text(dialog->edtTrimEnd), "00:00:30");
  EXPECT_DOUBLE_EQ(Item(0)->taskView.input.rangeLength, 20);

  Type(dialog->edtTrimEnd, "00:00:05");
  // Before the start: the texts come back from the whole-pixel marks (175 px is 9.98 s).
  dialog->ApplyTrimEndText();
  EXPECT_EQ(Text(dialog->edtTrimStart), "00:00:09");
  EXPECT_EQ(Text(dialog->edtTrimEnd), "00:00:29");  // 175 + 350 px is 29.9 s
  // The refused text changes just what is shown; the item keeps its 20 s although the edits now
  // read 9 and 29.
  EXPECT_DOUBLE_EQ(Item(0)->taskView.input.rangeLength, 20);
}

TEST_F(RingtoneDialog, DraggingChangesTheEditsAtOnceAndTheItemOnRelease) {
  Add({Media("song.mp3", SoundProbe("mp3", 30))});
  Focus(0);
  dialog->CutLeftMouseDown(0);
  dialog->CutLeftMouseMove(100);  // the start moves 100 px right
  EXPECT_EQ(dialog->MarkStart(), 100);
  EXPECT_EQ(dialog->MarkWidth(), 426);
  EXPECT_EQ(Text(dialog->edtTrimStart), "00:00:05");  // 5.7 s cut
  // While the button is held, the item keeps its old range; releasing it stores the whole seconds
  // shown, 5 to 30.
  EXPECT_DOUBLE_EQ(Item(0)->taskView.input.rangeStart, 0);
  dialog->CutMouseUp();
  EXPECT_DOUBLE_EQ(Item(0)->taskView.input.rangeStart, 5);
  EXPECT_DOUBLE_EQ(Item(0)->taskView.input.rangeLength, 25);

  dialog->CutLeftMouseDown(0);
  dialog->CutLeftMouseMove(1000);  // stops one pixel short of the end button
  // The right button is at 71 + 526 = 597, so the start stops at mark 525 and at least one pixel
  // stays marked.
  EXPECT_EQ(dialog->MarkStart() + 71, dialog->ssSBCutRight->x() - 1);
  dialog->CutMouseUp();
  dialog->CutRightMouseDown(0);
  dialog->CutRightMouseMove(1000);  // stops at the slider's end
  EXPECT_EQ(dialog->MarkStart() + dialog->MarkWidth(), 526);
  EXPECT_EQ(Text(dialog->edtTrimEnd), "00:00:30");
}

// The one play action opens, pauses or resumes, depending on the state: 0 is stopped, 1 playing
// and 2 paused. Resuming calls the module's Play again and opens nothing new.
TEST_F(RingtoneDialog, PlayPausesResumesAndStops) {
  Add({Media("song.mp3", SoundProbe("mp3", 30))});
  Focus(0);
  dialog->ActPlayExecute();
  ASSERT_EQ(preview().opened.size(), 1u);
  EXPECT_DOUBLE_EQ(preview().opened[0].input.rangeStart, 0);
  EXPECT_DOUBLE_EQ(preview().opened[0].input.rangeLength, 30);
  EXPECT_EQ(dialog->PlayState(), 1);
  EXPECT_EQ(dialog->ssSBPlay->toolTip(), "Pause");
  dialog->ActPlayExecute();
  EXPECT_EQ(dialog->PlayState(), 2);
  EXPECT_EQ(dialog->ssSBPlay->toolTip(), "Play");
  EXPECT_EQ(preview().pauses, 1);
  dialog->ActPlayExecute();
  EXPECT_EQ(dialog->PlayState(), 1);
  EXPECT_EQ(preview().plays, 2);
  preview().position = 15;
  dialog->ProgTimer1Timer();
  // 15 s of 30 is 50 percent.
  EXPECT_EQ(dialog->SPPlay->Getprocess(), 50);
  EXPECT_TRUE(preview().seeks.empty());  // the timer's own moves do not seek
  dialog->SPPlayProcessChange(20);
  // A move by the user does seek: 20 percent of 30 s is 6 s.
  EXPECT_EQ(preview().seeks, (std::vector<std::int32_t>{6}));
  dialog->ActStopExecute();
  EXPECT_EQ(dialog->PlayState(), 0);
  EXPECT_EQ(preview().closes, 1);
  EXPECT_EQ(dialog->Preview().GetModule(), nullptr);
}

TEST_F(RingtoneDialog, TrimmedPlayLocksTheMarksAndStopsAtTheRangeEnd) {
  Add({Media("song.mp3", SoundProbe("mp3", 30))});
  Focus(0);
  Type(dialog->edtTrimStart, "00:00:10");
  Type(dialog->edtTrimEnd, "00:00:20");
  dialog->ApplyTrimStartText();
  dialog->ActLimitPlayExecute();
  ASSERT_EQ(preview().opened.size(), 1u);
  EXPECT_DOUBLE_EQ(preview().opened[0].input.rangeStart, 10);
  EXPECT_DOUBLE_EQ(preview().opened[0].input.rangeLength, 10);
  EXPECT_EQ(dialog->PlayMode(), 1);
  dialog->UpdateActions();
  EXPECT_FALSE(dialog->edtTrimStart->isEnabled());
  EXPECT_FALSE(dialog->Action("ActLimitPlay")->Enabled());
  // In trimmed mode the ordinary play action works on the range already open, so the number of
  // opened previews stays at one.
  dialog->ActPlayExecute();  // pauses the range
  EXPECT_EQ(dialog->PlayState(), 2);
  dialog->ActPlayExecute();  // resumes it
  EXPECT_EQ(dialog->PlayState(), 1);
  EXPECT_EQ(preview().opened.size(), 1u);
  preview().position = 19;
  dialog->ProgTimer1Timer();
  EXPECT_EQ(dialog->PlayState(), 1);
  // The position counts from the start of the file, not of the range: playback ends at 10 + 10 =
  // 20 s and still runs at 19.
  preview().position = 20;
  dialog->ProgTimer1Timer();
  EXPECT_EQ(dialog->PlayState(), 0);
  dialog->UpdateActions();
  EXPECT_TRUE(dialog->edtTrimStart->isEnabled());
  EXPECT_TRUE(dialog->ssSBCutLeft->isEnabled());
}

// Both ways of playing are tried, and neither may leave the form in a playing state without a
// module.
TEST_F(RingtoneDialog, FailedOpenLeavesPlaybackStopped) {
  Add({Media("song.mp3", SoundProbe("mp3", 30))});
  Focus(0);
  preview().openResult = false;
  dialog->ActPlayExecute();
  dialog->ActLimitPlayExecute();
  EXPECT_EQ(dialog->PlayState(), 0);
}

TEST_F(RingtoneDialog, AnotherAudioTrackChangesOnlyThatItem) {
  Add({Media("two.mp3", SoundProbe("mp3", 30, 2)), Media("other.mp3", SoundProbe("mp3", 30, 2))});
  Focus(0);
  ASSERT_EQ(dialog->cboAudio->Count(), 2);
  dialog->cboAudio->SetItemIndex(1);
  dialog->cboAudioSelect();
  // The choice goes to the focused item as a stream id and a list index; the other item keeps its
  // first track.
  EXPECT_EQ(Item(0)->taskView.input.audioStreamId, 0x101);
  EXPECT_EQ(Item(0)->audioIndex, 1);
  EXPECT_EQ(Item(1)->taskView.input.audioStreamId, 0x100);
}

TEST_F(RingtoneDialog, StartWithoutConversionTakesOnlyDeviceRingtones) {
  dialog->cbConvert->setChecked(false);
  const std::string a = Media("a.m4r", SoundProbe("aac", 30));
  // The upper-case extension shows that device ringtones are recognised without regard to case.
  const std::string b = Media("b.M4R", SoundProbe("aac", 30));
  const std::string c = Media("c.m4r", SoundProbe("aac", 30));
  Add({a, b, c, Media("d.mp3", SoundProbe("mp3", 30)), Media("e.mp3", SoundProbe("mp3", 30))});
  sandbox.answers = {ui::IDNO};
  dialog->ActStartExecute();
  // No leaves the form open with its list intact, so the same start can be tried again below.
  EXPECT_EQ(dialog->ModalResult(), ui::mrNone);
  ASSERT_EQ(sandbox.boxes.size(), 1u);
  EXPECT_EQ(sandbox.boxes[0].text,
            "Following files are not supported by your device, and would not be imported.\nd.mp3\ne.mp3\n\n"
            "Are your sure to continue?");
  sandbox.answers = {ui::IDYES};
  dialog->ActStartExecute();
  EXPECT_EQ(dialog->ModalResult(), ui::mrOk);
  // Without conversion the source paths themselves are imported, nothing is written, and the
  // refused first start adds no entries.
  EXPECT_EQ(imports, (std::vector<std::u16string>{U16(a), U16(b), U16(c)}));
  EXPECT_TRUE(temps.empty());
}

TEST_F(RingtoneDialog, StartWithConversionCopiesRingtonesAndConvertsTheRest) {
  const std::string tone = Media("ready.m4r", SoundProbe("aac", 30));
  const std::string song = Media("song.mp3", SoundProbe("mp3", 30));
  const std::string bad = Media("bad.mp3", SoundProbe("mp3", 30));
  Add({tone, song, bad});
  // These belong to the two files given to the converter, song and bad, in that order; the ready
  // ringtone is not among its tasks.
  FakeConverter::Script().results = {1, 0};
  int runs = 0;
  // Replaces the modal loop: it runs inside ActStartExecute, so the actions can be checked in
  // mid-conversion. Adding and starting are locked there, closing is not.
  dialog->RunConversionDialog = [&](TRingtoneConvert_Form1& conversion) {
    dialog->UpdateActions();
    EXPECT_FALSE(dialog->Action("ActAddFile")->Enabled());
    EXPECT_FALSE(dialog->Action("ActStart")->Enabled());
    EXPECT_TRUE(dialog->Action("ActClose")->Enabled());
    conversion.FormShow();
    conversion.ProgTimer2Timer();
    ++runs;
    return ui::mrCancel;
  };
  dialog->ActStartExecute();
  EXPECT_EQ(runs, 1);
  // The conversion dialog returned mrCancel, yet the form ends with mrOk.
  EXPECT_EQ(dialog->ModalResult(), ui::mrOk);
  const std::u16string out = U16(sandbox.Path("out/"));
  // The ready ringtone is imported from its own path and the song from the output folder; the
  // failed file is left out.
  EXPECT_EQ(imports, (std::vector<std::u16string>{U16(tone), out + u"song.m4r"}));
  // Both files the converter was asked to write are listed here, the failed one included.
  EXPECT_EQ(temps, (std::vector<std::u16string>{out + u"song.m4r", out + u"bad.m4r"}));
  const ConverterScript& script = FakeConverter::Script();
  ASSERT_EQ(script.formats.size(), 2u);
  EXPECT_STREQ(script.formats[0].formatName, "ipod");
  EXPECT_STREQ(script.formats[0].audioCodecName, "libfaac");
  EXPECT_EQ(script.formats[0].audioBitRate, 64000);
  EXPECT_EQ(script.setup.preview, 0);
  EXPECT_FALSE(dialog->Converting());
}

TEST_F(RingtoneDialog, ClearResetsTheMarksAndTheEdits) {
  Add({Media("song.mp3", SoundProbe("mp3", 30))});
  Focus(0);
  Type(dialog->edtTrimStart, "00:00:10");
  dialog->ApplyTrimStartText();
  dialog->ActClearExecute();
  EXPECT_EQ(dialog->VstList->Tree().RootNodeCount(), 0u);
  EXPECT_EQ(dialog->MarkStart(), 0);
  EXPECT_EQ(dialog->MarkWidth(), 526);
  EXPECT_FALSE(dialog->cboAudio->isEnabled());
  // An empty masked edit may still hold its blanks and separators, so these are removed before the
  // comparison.
  EXPECT_EQ(dialog->edtTrimStart->text().remove('_').remove(':'), "");
}

}  // namespace

namespace {

// Chapters hang below their title in the list, but the title is converted as a whole, so they must
// not add outputs of their own.
TEST_F(RingtoneDialog, DiscTitleWithChaptersIsOneEntryAndOneFile) {
  const std::string disc = sandbox.Path("MOVIE/VIDEO_TS");
  MakeFakeDisc(disc);
  // The answer is the folder above VIDEO_TS, so the form has to find the disc files one level
  // down.
  sandbox.dialogAnswers.push_back({QString::fromStdString(sandbox.Path("MOVIE"))});
  dialog->ActLoadDVDExecute();
  ASSERT_NE(dialog->VstList->Tree().GetFirst(), nullptr);
  FakeConverter::Script().results = {1};
  dialog->RunConversionDialog = [](TRingtoneConvert_Form1& conversion) {
    conversion.FormShow();
    conversion.ProgTimer2Timer();
    return ui::mrCancel;
  };
  dialog->ActStartExecute();
  EXPECT_EQ(dialog->PendingOutputs().size(), 1u);
  // One task named after the title, with no chapter number, goes to the converter.
  EXPECT_EQ(FakeConverter::Script().taskPaths, (std::vector<std::string>{sandbox.Path("out/Title_01.m4r")}));
  EXPECT_EQ(imports.size(), 1u);
}

}  // namespace

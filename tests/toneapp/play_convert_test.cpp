// The main window's preview playback with its spectrum, its conversion to ringtones and their
// way onto the phone, and its DVD input, against the real media modules of the bundle.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "courier/jobs/medialist/mui_item_info.h"
#include "platform/temp_folder.h"
#include "plug/i_ff_preview.h"
#include "plug/plug_auto_ptr.h"
#include "skin/skin_process.h"
#include "skin/ss_button.h"
#include "tone/app/ringtone_form.h"
#include "tone/app/spectrum_setup.h"
#include "tone_fixture.h"
#include "ui/action.h"
#include "ui/application.h"
#include "ui/file_dialog.h"
#include "ui/mask_edit.h"
#include "ui/message_box.h"
#include "ui/timer.h"

using namespace tonetest;

namespace {

// Caption of the boxes that report how a run ended and of the cancel question. The boxes shown
// before a run starts use "Convert" instead, so the two kinds are told apart by caption in the
// comparisons below.
constexpr char kTitle[] = "Corvana iPhone Tone Forge";

// Waits for a condition that the media modules' threads bring about, turning the main loop
// meanwhile; false after `seconds`.
bool WaitFor(const std::function<bool()>& done, double seconds = 20) {
  // The condition is tested before the deadline on each turn. One that already holds returns true
  // without turning the loop, and one that comes true during the last sleep still counts even if
  // the deadline has passed by then.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // The window's timers fire from here. FinishConversion depends on it, because it never calls
    // the conversion tick itself.
    ui::Application::ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A long source, made once, for conversions that must still run when the test acts.
const std::string& LongWav() {
  // Declared before the path so that it exists when the path's initializer writes into it. As
  // statics, both are set up on the first call and the folder stays until the program ends, so
  // later tests reuse the file.
  static platform::TempFolder folder("toneapp-long");
  static const std::string path = [] {
    const std::string made = folder.path() + "long.wav";
    // The 240 s are also a marker: the cancel test recognises the long item as the current one by
    // that length. At 8000 Hz, mono and 16 bits, the file stays below 4 MB.
    Run({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=500:duration=240", "-ar",
         "8000", made});
    return made;
  }();
  return path;
}

// A DVD folder with one title of 3 s with sound, made once.
const std::string& DvdFolder() {
  static platform::TempFolder folder("toneapp-dvd");
  static const std::string path = [] {
    const std::string clip = folder.path() + "clip.mpg";
    // Picture and sound are two generated inputs, and the pal-dvd target sets the codecs and
    // stream layout dvdauthor expects. The 720x576 size and 25 frames a second already match PAL.
    Run({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=3",
         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-target", "pal-dvd",
         "-shortest", clip});
    // dvdauthor takes its default video format from this variable, so it must be set before the
    // runs below. It stays set for the rest of the program.
    setenv("VIDEO_FORMAT", "PAL", 1);
    const std::string disc = folder.path() + "disc";
    // The first run writes the title set and the second, with -T, the disc's table of contents.
    // The order matters, since the table is built from the title sets already in the folder.
    Run({"dvdauthor", "-o", disc, "-t", clip});
    Run({"dvdauthor", "-o", disc, "-T"});
    return disc;
  }();
  return path;
}

// The info starts zeroed, so if the module cannot be created the caller sees no streams and a
// length of 0. ExpectRingtoneFile then fails on its stream count instead of reading undefined
// values.
MediaProbeInfo Probe(const std::string& path) {
  MediaProbeInfo info{};
  PlugPtr<I_FfPreview> preview;
  if (preview.Create("FfPreview")) preview->Probe(path.c_str(), &info);
  return info;
}

// An .m4r as phones take it: AAC sound in the iPod flavour of the MP4 container.
void ExpectRingtoneFile(const std::string& path, double seconds) {
  const std::string bytes = ReadFile(path);
  // Guards the substr below, which throws when it starts past the end. A failed ASSERT leaves this
  // helper but not the test that called it, so the test runs on with the failure recorded.
  ASSERT_GT(bytes.size(), 12u) << path;
  // An MP4 file opens with a box of four size bytes, the type "ftyp" and then the major brand.
  // Bytes 4 to 11 therefore hold both, and the brand has a trailing space because it is four
  // characters long.
  EXPECT_EQ(bytes.substr(4, 8), "ftypM4A ") << path;
  const MediaProbeInfo info = Probe(path);
  EXPECT_EQ(info.videoCount, 0) << path;
  // Must be an ASSERT: the lines below read audio[0], which means something only when a stream was
  // found.
  ASSERT_EQ(info.audioCount, 1) << path;
  EXPECT_STREQ(info.audio[0].codecName, "aac") << path;
  EXPECT_EQ(info.audio[0].sampleRate, 44100) << path;
  EXPECT_EQ(info.audio[0].channels, 2) << path;
  // The length cannot be exact, since AAC is coded in whole frames: 1024 samples at 44100 Hz are
  // about 23 ms.
  EXPECT_NEAR(info.duration, seconds, 0.2) << path;
}

// One recorded message box. With the defaulted comparison a test can compare the whole vector,
// which checks wording, flags, order and number of boxes in one step.
struct Box {
  std::string caption;
  std::string text;
  unsigned flags = 0;
  bool operator==(const Box&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Box's namespace. A
// failed comparison then prints the texts instead of raw bytes.
void PrintTo(const Box& box, std::ostream* out) {
  *out << "{" << box.caption << ": " << box.text << " (" << box.flags << ")}";
}

// The window over a private data folder (the skins and the empty ringtone list of the
// bundle) and a private output folder; message boxes are recorded and answered.
class PlayConvertTest : public RingtoneWindowTest {
 protected:
  void SetUp() override {
    // With an empty path the copies below would land relative to the working directory, so the
    // set-up stops first. TearDown still runs after that, and resetting a null form_ does nothing.
    ASSERT_FALSE(data_.path().empty());
    ASSERT_FALSE(out_.path().empty());
    std::filesystem::copy(BundleDataFolder() + "Skins", data_.path() + "Skins",
                          std::filesystem::copy_options::recursive);
    WriteFile(data_.path() + "rt.default", ReadFile(BundleDataFolder() + "rt.default"));
    // Installed before the window is built, so a box shown during construction would be recorded
    // too. The answer is read when a box appears, so a test must set answer_ before the action
    // that asks.
    ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& request) {
      boxes_.push_back({request.caption.toStdString(), request.text.toStdString(), request.flags});
      return answer_;
    });
    form_ = std::make_unique<TRingtoneForm1>();
    ui::SetFileDialogHook([this](const ui::FileDialogRequest& request) {
      ui::FileDialogResult result;
      dialogTitles_.push_back(request.title.toStdString());
      // An empty chosen_ stands for a cancelled dialog; otherwise it is the one path handed back.
      result.accepted = !chosen_.empty();
      if (result.accepted) result.files << QString::fromStdString(chosen_);
      return result;
    });
    // Picks the output folder through the window's own action, as a user would. This leaves one
    // title in dialogTitles_, which a test that counts dialogs has to expect or clear.
    chosen_ = out_.path();
    form_->ActOutputExecute();
  }
  void TearDown() override {
    // The window goes first, while the hooks are still in place for whatever it does on closing.
    // The hooks capture this fixture, so they must be removed before it is destroyed.
    form_.reset();
    ui::SetMessageBoxHook({});
    ui::SetFileDialogHook({});
  }

  // Puts both texts in place before the single apply call, which is enough for both ends:
  // "00:00:15" and "00:00:16" give a playback that starts at 15 and ends at 16. The range goes to
  // the focused item, so set the focus first.
  void SetTrim(const char* start, const char* end) {
    form_->TrimStartEdit()->SetText(start);
    form_->TrimEndEdit()->SetText(end);
    form_->ApplyTrimStartText();
  }
  double Position() {
    // Stays at -1 when no preview is open, so the waits for a position above some value cannot be
    // satisfied by a stopped player. Positions count from the start of the source, not of the
    // trimmed range.
    double seconds = -1;
    if (I_FfPreview* module = form_->Preview().GetModule()) module->GetPosition(&seconds);
    return seconds;
  }
  // Reads the window's view of the run, not the converter's. The module may already have finished,
  // or the run may have been cancelled, while the timer still waits for the tick that ends it.
  bool Converting() { return form_->Timer("ConvertTimer1")->Enabled(); }
  // The conversion bar's position: its fill over the bar's extent, in percent.
  int ConvertPercent() {
    TSkinProcess* bar = form_->ConvertBar();
    // A whole percentage: a fill 50 wide over an extent of 200 gives 25. Without a fill or an
    // extent it is -1, which avoids a division by zero and fails the lower bound that
    // FinishConversion checks.
    return bar->Fill() && bar->ExtentLength() > 0 ? bar->Fill()->width() * 100 / bar->ExtentLength() : -1;
  }
  // Lets the conversion timer run until the run has ended; false when it does not.
  bool FinishConversion() {
    // The bar is checked on every turn of the wait, so a value that leaves 0 to 100 for a moment
    // during the run is caught, not just a wrong one at the end.
    return WaitFor([&] {
      EXPECT_LE(ConvertPercent(), 100);
      EXPECT_GE(ConvertPercent(), 0);
      return !Converting();
    });
  }
  // Connects a simulated phone for the window's listener.
  void ConnectPhone() {
    // The medium is attached before the phone arrives so that the window's listener hears the
    // arrival, and the messages are then processed to let it finish. The two checks make sure that
    // a conversion started afterwards will export.
    form_->AttachMedium(Medium());
    ASSERT_TRUE(phone_.Attach());
    ui::Application::ProcessMessages();
    ASSERT_TRUE(Enabled("cbExport"));
    ASSERT_TRUE(form_->ExportBox()->isChecked());
  }
  // Gives the files in the ringtone folder, while PhoneList gives the entries of the phone's list.
  // Tests look at both, because a file without an entry or an entry without a file would show in
  // only one of them.
  std::vector<std::string> PhoneRingtones() { return Listing(phone_.Device("/iTunes_Control/Ringtones")); }
  std::vector<ListedRingtone> PhoneList() {
    return ReadRingtoneList(phone_.Device("/iTunes_Control/iTunes/Ringtones.plist"));
  }

  // form_ belongs to the base class and would outlive these members, which is why TearDown
  // destroys it explicitly. environment_ must follow data_, whose path it takes.
  SimulatedPhone phone_;
  platform::TempFolder data_{"toneapp-data"};
  platform::TempFolder out_{"toneapp-out"};
  ScopedEnvironment environment_{data_.path()};
  std::vector<Box> boxes_;
  int answer_ = ui::IDOK;
  std::vector<std::string> dialogTitles_;
  std::string chosen_;
};

// --- playback ------------------------------------------------------------------------------

TEST_F(PlayConvertTest, WholeFilePausesResumesWithoutReopeningAndStops) {
  ASSERT_TRUE(form_->AddInputFiles({U16(GetMedia().tone30Wav)}));
  form_->ActPlayExecute();
  // The states, as these tests use them: 0 is stopped, 1 and 2 are whole-file play and its pause,
  // 3 and 4 are trimmed play and its pause. PlayMode is 0 for the whole file and 1 for the range.
  ASSERT_EQ(form_->PlayState(), 1);
  EXPECT_EQ(form_->PlayMode(), 0);
  EXPECT_DOUBLE_EQ(form_->PlayEnd(), 30);
  // Kept to be compared after the pause: the same pointer shows that resuming went on with the
  // open preview.
  I_FfPreview* module = form_->Preview().GetModule();
  ASSERT_NE(module, nullptr);
  EXPECT_FALSE(Visible("ssSBPlay"));
  EXPECT_TRUE(Visible("ssSBPlayPause"));
  EXPECT_TRUE(Enabled("ssSBPlayPause"));
  EXPECT_FALSE(Enabled("ssSBLimitPlay"));
  EXPECT_TRUE(Enabled("ssSBMyStop"));
  // Convert stays available during playback because pressing it stops the playback itself.
  EXPECT_TRUE(Enabled("ssSBConvert"));
  EXPECT_TRUE(Enabled("ssSBCutLeft"));
  EXPECT_FALSE(Enabled("edtTrimStart"));
  EXPECT_FALSE(Enabled("edtTrimEnd"));
  EXPECT_FALSE(Visible("dummyPanel1"));
  EXPECT_TRUE(form_->Timer("SpectrumTimer")->Enabled());
  // Waits for real progress, so that the pause below meets a preview that is already delivering
  // sound.
  ASSERT_TRUE(WaitFor([&] { return Position() > 0.1; }));

  form_->ActPlayPauseExecute();
  EXPECT_EQ(form_->PlayState(), 2);
  EXPECT_TRUE(Visible("ssSBPlay"));
  EXPECT_TRUE(Enabled("ssSBPlay"));
  EXPECT_FALSE(Visible("ssSBPlayPause"));
  EXPECT_FALSE(form_->Timer("SpectrumTimer")->Enabled());
  form_->ProgTimer1Timer();  // a paused playback is not polled
  EXPECT_EQ(form_->PlayState(), 2);

  form_->ActPlayExecute();
  EXPECT_EQ(form_->PlayState(), 1);
  EXPECT_EQ(form_->Preview().GetModule(), module) << "resumed, not reopened";
  EXPECT_FALSE(Enabled("ssSBLimitPlay"));
  EXPECT_TRUE(form_->Timer("SpectrumTimer")->Enabled());

  form_->ActStopExecute();
  EXPECT_EQ(form_->PlayState(), 0);
  EXPECT_EQ(form_->Preview().GetModule(), nullptr);
  EXPECT_FALSE(form_->Timer("SpectrumTimer")->Enabled());
  for (const char* name : {"ssSBPlay", "ssSBLimitPlay", "ssSBConvert", "ssSBCutLeft", "ssSBCutRight",
                           "edtTrimStart", "edtTrimEnd"})
    EXPECT_TRUE(Enabled(name)) << name;
  EXPECT_TRUE(Visible("ssSBPlay"));
  EXPECT_TRUE(Visible("ssSBLimitPlay"));
  EXPECT_FALSE(Visible("ssSBPlayPause"));
  EXPECT_FALSE(Visible("ssSBLimitPlayPause"));
  EXPECT_FALSE(Enabled("ssSBMyStop"));
  EXPECT_EQ(form_->PlaySlider()->Getprocess(), 0);
}

TEST_F(PlayConvertTest, TrimmedPlayStopsAtTheRangeEndWithTheSliderOverTheWholeFile) {
  ASSERT_TRUE(form_->AddInputFiles({U16(GetMedia().tone30Wav)}));
  SetTrim("00:00:15", "00:00:16");
  form_->ActLimitPlayExecute();
  ASSERT_EQ(form_->PlayState(), 3);
  EXPECT_EQ(form_->PlayMode(), 1);
  EXPECT_DOUBLE_EQ(form_->PlayEnd(), 16);
  EXPECT_TRUE(Visible("ssSBLimitPlayPause"));
  EXPECT_FALSE(Enabled("ssSBPlay"));
  // The preview runs on its own threads and may have moved on before the position is read, hence
  // the margin.
  EXPECT_NEAR(Position(), 15, 0.3) << "plays from the trim start";
  int shown = -1;
  ASSERT_TRUE(WaitFor([&] {
    form_->ProgTimer1Timer();
    // Remembers the slider only while the range still plays. The tick that ends the playback also
    // puts the slider back to 0, and reading it then would lose the last value.
    if (form_->PlayState() == 3) shown = form_->PlaySlider()->Getprocess();
    return form_->PlayState() == 0;
  }));
  // 15 s of 30: the slider stood at half the whole file while the range played.
  EXPECT_GE(shown, 49);
  // The range from 15 to 16 s of 30 lies between 50 and 53.3 percent; the bounds leave a little
  // room on either side. A slider scaled to the range itself would have run towards 100.
  EXPECT_LE(shown, 54);
  EXPECT_EQ(form_->Preview().GetModule(), nullptr);
  EXPECT_EQ(form_->PlaySlider()->Getprocess(), 0);

  // Paused trimmed play resumes on the trimmed button; the whole-file button restarts.
  form_->ActLimitPlayExecute();
  form_->ActLimitPlayPauseExecute();
  EXPECT_EQ(form_->PlayState(), 4);
  EXPECT_TRUE(Visible("ssSBLimitPlay"));
  form_->ActLimitPlayExecute();
  EXPECT_EQ(form_->PlayState(), 3);
  // Pressed while the trimmed play is running, not paused, so the whole-file playback has to start
  // afresh from 0.
  form_->ActPlayExecute();
  EXPECT_EQ(form_->PlayState(), 1);
  EXPECT_EQ(form_->PlayMode(), 0);
  EXPECT_NEAR(Position(), 0, 0.3);
}

TEST_F(PlayConvertTest, TrimmedPlayDuringWholePlayRestartsAtTheRangeAndTheSliderSeeks) {
  ASSERT_TRUE(form_->AddInputFiles({U16(GetMedia().tone30Wav)}));
  SetTrim("00:00:20", "00:00:25");
  form_->ActPlayExecute();
  ASSERT_EQ(form_->PlayState(), 1);
  // The slider at 50 of 100 seeks to 15 s of the 30.
  form_->SPPlayProcessChange(50);
  // The seek takes effect on the module's threads, so the position is awaited. The upper bound
  // then shows that it landed near 15 s and did not run on to a later point.
  ASSERT_TRUE(WaitFor([&] { return Position() >= 15; }));
  EXPECT_LT(Position(), 17);
  // The timer's own slider updates do not seek.
  form_->ProgTimer1Timer();
  EXPECT_GE(Position(), 15);
  // The slider holds the position as a percentage with the fraction cut off: 15.4 s of 30 is 51.3
  // and shows as 51.
  EXPECT_EQ(form_->PlaySlider()->Getprocess(), static_cast<int>(Position() * 100 / 30));

  form_->ActLimitPlayExecute();
  EXPECT_EQ(form_->PlayState(), 3);
  EXPECT_EQ(form_->PlayMode(), 1);
  EXPECT_NEAR(Position(), 20, 0.3);
  // Whole-file play was interrupted here, so its pause button has to give way to the play button,
  // which stays disabled while the range plays.
  EXPECT_TRUE(Visible("ssSBPlay"));
  EXPECT_FALSE(Enabled("ssSBPlay"));
  EXPECT_FALSE(Visible("ssSBPlayPause"));

  // A focus change stops playback.
  form_->VstListFocusChanged(form_->Tree().GetFirst());
  EXPECT_EQ(form_->PlayState(), 0);
}

TEST_F(PlayConvertTest, SpectrumDrawsBarsWhilePlayingAndGoesWithTheStop) {
  ASSERT_TRUE(form_->AddInputFiles({U16(GetMedia().tone30Wav)}));
  // Taken before anything plays and compared pixel by pixel after the stop, so the stop has to
  // restore the picture exactly.
  const QImage background = form_->SpectrumPicture();
  ASSERT_FALSE(background.isNull());
  const QRgb bar = qRgb(143, 244, 255);
  auto barPixels = [&](const QImage& picture) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) count += (picture.pixel(x, y) & 0xFFFFFF) == (bar & 0xFFFFFF);
    return count;
  };
  // Proves that the bar colour does not occur in the background. Otherwise the wait below would
  // succeed without a single bar drawn.
  EXPECT_EQ(barPixels(background), 0);
  form_->ActPlayExecute();
  ASSERT_EQ(form_->PlayState(), 1);
  // Calls the tick directly and repeats it, since the first ticks may come before there is sound
  // to draw.
  ASSERT_TRUE(WaitFor([&] {
    form_->SpectrumTimerTimer();
    return barPixels(form_->SpectrumPicture()) > 0;
  }));
  EXPECT_TRUE(form_->HasSpectrum());
  EXPECT_TRUE(form_->SpectrumTried());
  // A seek drops the queued sound; drawing goes on.
  form_->SPPlayProcessChange(10);
  form_->SpectrumTimerTimer();
  EXPECT_TRUE(form_->HasSpectrum());

  form_->ActPlayPauseExecute();
  EXPECT_TRUE(form_->HasSpectrum()) << "a pause keeps the spectrum";
  form_->ActStopExecute();
  EXPECT_FALSE(form_->HasSpectrum());
  EXPECT_FALSE(form_->SpectrumTried());
  EXPECT_EQ(form_->SpectrumPicture(), background);
  form_->SpectrumTimerTimer();  // nothing plays: nothing is set up
  EXPECT_FALSE(form_->SpectrumTried());
}

TEST_F(PlayConvertTest, ASourceThatNoLongerOpensLeavesNothingPlaying) {
  const std::string copy = out_.path() + "gone.wav";
  std::filesystem::copy_file(GetMedia().tone3Wav, copy);
  ASSERT_TRUE(form_->AddInputFiles({U16(copy)}));
  // Removed only after it was added, so the list holds an item whose source no longer opens.
  std::filesystem::remove(copy);
  form_->ActPlayExecute();
  EXPECT_EQ(form_->PlayState(), 0);
  EXPECT_EQ(form_->Preview().GetModule(), nullptr);
  EXPECT_FALSE(Visible("ssSBPlayPause")) << "a playback that did not start shows no pause button";
  EXPECT_TRUE(Visible("ssSBPlay"));
  // Timer ticks and slider moves can still arrive when no preview is open. These calls have no
  // result to check; they must simply get by without a module.
  form_->ProgTimer1Timer();
  form_->SpectrumTimerTimer();
  form_->SPPlayProcessChange(40);
  // The pause button has no playback to pause: the window returns to its stopped look.
  form_->ActPlayPauseExecute();
  EXPECT_EQ(form_->PlayState(), 0);
  EXPECT_TRUE(Visible("ssSBPlay"));
  EXPECT_TRUE(Enabled("ssSBPlay"));
  EXPECT_TRUE(Enabled("ssSBLimitPlay"));
  EXPECT_FALSE(Visible("ssSBPlayPause"));
  EXPECT_FALSE(Enabled("ssSBMyStop"));
  form_->ActLimitPlayExecute();
  EXPECT_EQ(form_->PlayState(), 0);
  form_->ActLimitPlayPauseExecute();
  EXPECT_TRUE(Visible("ssSBLimitPlay"));
  EXPECT_FALSE(Visible("ssSBLimitPlayPause"));

  // Without items the play buttons do nothing.
  form_->ActClearAllExecute();
  form_->ActPlayExecute();
  form_->ActLimitPlayExecute();
  EXPECT_EQ(form_->PlayState(), 0);
}

// Uses no fixture, because MakeSpectrumFormat works on plain numbers and needs no window.
TEST(SpectrumFormat, FollowsThePreviewsFormatAndRefusesIncompleteOnes) {
  struct Case {
    const char* name;
    std::int32_t channels, rate, bits;
    bool made;
    std::int32_t bytesPerSecond, blockAlign;
  };
  // Stereo 16-bit has a block of 2 * 16 / 8 = 4 bytes and 44100 * 4 = 176400 bytes a second. Four
  // bits round down to no bytes at all, and 64 channels of 4 bytes at 2000000000 Hz come to
  // 512000000000 bytes a second, far beyond 32 bits.
  const Case cases[] = {
      {"stereo 16-bit", 2, 44100, 16, true, 176400, 4},
      {"mono 16-bit", 1, 8000, 16, true, 16000, 2},
      {"no channels", 0, 44100, 16, false, 0, 0},
      {"no rate", 2, 0, 16, false, 0, 0},
      {"no bits", 2, 44100, 0, false, 0, 0},
      {"less than a byte", 2, 44100, 4, false, 0, 0},
      {"negative rate", 2, -44100, 16, false, 0, 0},
      {"too many bytes a second", 64, 2000000000, 32, false, 0, 0},
  };
  for (const Case& c : cases) {
    SpectrumFormat format{};
    ASSERT_EQ(MakeSpectrumFormat(c.channels, c.rate, c.bits, format), c.made) << c.name;
    // For a refused format the return value is the whole result; the contents of the struct are
    // not checked.
    if (!c.made) continue;
    EXPECT_EQ(format.channels, c.channels) << c.name;
    EXPECT_EQ(format.sampleRate, c.rate) << c.name;
    EXPECT_EQ(format.bytesPerSecond, c.bytesPerSecond) << c.name;
    EXPECT_EQ(format.blockAlign, c.blockAlign) << c.name;
    EXPECT_EQ(format.bitsPerSample, c.bits) << c.name;
    EXPECT_EQ(format.reserved, 0) << c.name;
    // The queue holds one second of sound.
    EXPECT_EQ(format.queueBytes, c.bytesPerSecond) << c.name;
  }
}

// --- conversion ----------------------------------------------------------------------------

TEST_F(PlayConvertTest, ConvertsTheCheckedTrimmedItemsToRingtonesInTheOutputFolder) {
  EXPECT_EQ(dialogTitles_, (std::vector<std::string>{"Select Output Folder"}));
  EXPECT_EQ(form_->OutputFolder().toStdString(), out_.path());
  form_->AttachMedium(Medium());  // no phone: nothing goes to one
  ASSERT_TRUE(form_->AddInputFiles({U16(GetMedia().tone30Wav), U16(GetMedia().tone3Wav), U16(LongWav())}));
  // Leaves the first item focused and nothing else selected, so the range applies to tone30 alone:
  // its output is 12 - 10 = 2 s long, while tone3 keeps its full 3 s.
  form_->Tree().ClearSelection();
  form_->Tree().SetFocusedNode(form_->Tree().GetFirst());
  SetTrim("00:00:10", "00:00:12");
  form_->Tree().GetLast()->checkState = ui::csUncheckedNormal;  // the long one stays out

  form_->ActPlayExecute();
  form_->ActConvertExecute();
  EXPECT_EQ(form_->PlayState(), 0) << "converting stops playback";
  ASSERT_TRUE(Converting());
  EXPECT_TRUE(Visible("ssSBCancel"));
  for (const char* name :
       {"ssSBPlay", "ssSBLimitPlay", "ssSBConvert", "ssSBCutLeft", "edtTrimStart", "CheckList"})
    EXPECT_FALSE(Enabled(name)) << name;
  ASSERT_EQ(form_->Outputs().size(), 2u);
  EXPECT_EQ(U8(form_->Outputs()[0].path), out_.path() + "tone30.m4r");
  EXPECT_EQ(form_->Outputs()[0].seconds, 2);
  EXPECT_EQ(U8(form_->Outputs()[1].path), out_.path() + "tone3.m4r");
  EXPECT_EQ(form_->Outputs()[1].seconds, 3);

  ASSERT_TRUE(FinishConversion());
  // One box for the whole run, not one for each ringtone.
  EXPECT_EQ(boxes_, (std::vector<Box>{{kTitle, "Generate Done.", ui::MB_OK}}));
  ExpectRingtoneFile(out_.path() + "tone30.m4r", 2);
  ExpectRingtoneFile(out_.path() + "tone3.m4r", 3);
  EXPECT_EQ(Listing(out_.path()), (std::vector<std::string>{"tone3.m4r", "tone30.m4r"}));
  EXPECT_TRUE(PhoneRingtones().empty());
  EXPECT_EQ(form_->Outputs().size(), 2u) << "kept until the next conversion";
  EXPECT_FALSE(Visible("ssSBCancel"));
  EXPECT_TRUE(Enabled("ssSBConvert"));
  EXPECT_TRUE(Enabled("edtTrimStart"));
  // After this run, which had no phone to go to, CheckList stays disabled although the other
  // controls are back. The tests of a failed run and of an export expect it enabled.
  EXPECT_FALSE(Enabled("CheckList"));
  EXPECT_EQ(ConvertPercent(), 0);
  EXPECT_FALSE(form_->ConvertLog().empty());
}

TEST_F(PlayConvertTest, ExistingRingtonesAnsweredNoGetTheFirstFreeNumberedNames) {
  form_->AttachMedium(Medium());
  ASSERT_TRUE(form_->AddInputFiles({U16(GetMedia().tone30Wav), U16(GetMedia().tone3Wav)}));
  // For tone3 the first numbered name is taken as well, so the search has to go on to tone3_1,
  // while tone30 gets tone30_0.
  for (const char* name : {"tone30.m4r", "tone3.m4r", "tone3_0.m4r"}) WriteFile(out_.path() + name, "kept");
  answer_ = ui::IDNO;
  form_->ActConvertExecute();
  ASSERT_TRUE(Converting());
  // Two questions for two items: finding the numbered name is silent, even where tone3_0 turns out
  // to be taken.
  EXPECT_EQ(boxes_,
            (std::vector<Box>{
                {"Convert", "tone30.m4r exists, replace it?", ui::MB_YESNO | ui::MB_ICONINFORMATION},
                {"Convert", "tone3.m4r exists, replace it?", ui::MB_YESNO | ui::MB_ICONINFORMATION}}));
  ASSERT_EQ(form_->Outputs().size(), 2u);
  EXPECT_EQ(U8(form_->Outputs()[0].path), out_.path() + "tone30_0.m4r");
  EXPECT_EQ(U8(form_->Outputs()[1].path), out_.path() + "tone3_1.m4r");
  ASSERT_TRUE(FinishConversion());
  for (const char* name : {"tone30.m4r", "tone3.m4r", "tone3_0.m4r"})
    EXPECT_EQ(ReadFile(out_.path() + name), "kept") << name;
  ExpectRingtoneFile(out_.path() + "tone3_1.m4r", 3);

  // Answered Yes, the existing file is replaced.
  boxes_.clear();
  answer_ = ui::IDYES;
  // Leaves tone3 as the one checked item, so a single output is expected and the replaced file is
  // the one answered Yes.
  form_->Tree().GetFirst()->checkState = ui::csUncheckedNormal;
  form_->ActConvertExecute();
  ASSERT_EQ(form_->Outputs().size(), 1u);
  EXPECT_EQ(U8(form_->Outputs()[0].path), out_.path() + "tone3.m4r");
  ASSERT_TRUE(FinishConversion());
  ExpectRingtoneFile(out_.path() + "tone3.m4r", 3);
}

TEST_F(PlayConvertTest, NothingToConvertOrNowhereToPutItStartsNothing) {
  // An empty list: no message, no module.
  form_->ActConvertExecute();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(form_->Converter(), nullptr);

  ASSERT_TRUE(form_->AddInputFiles({U16(GetMedia().tone3Wav)}));
  // Items exist but none is checked, which brings a message, unlike the empty list above.
  form_->ActUnCheckAllExecute();
  form_->ActConvertExecute();
  EXPECT_EQ(boxes_, (std::vector<Box>{{"Convert", "Please select the file!", ui::MB_OK | ui::MB_ICONERROR}}));
  EXPECT_EQ(form_->Converter(), nullptr);
  EXPECT_FALSE(Converting());

  // An output folder that cannot be made: nothing happens.
  boxes_.clear();
  form_->ActCheckAllExecute();
  // A plain file stands where a parent folder would be needed, so creating "file/below" is bound
  // to fail.
  WriteFile(out_.path() + "file", "x");
  chosen_ = out_.path() + "file/below";
  form_->ActOutputExecute();
  // The folder is stored with a trailing slash, which lets file names be appended directly.
  EXPECT_EQ(form_->OutputFolder().toStdString(), chosen_ + "/");
  form_->ActConvertExecute();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(Converting());
  // A cancelled chooser keeps the folder.
  chosen_.clear();
  form_->ActOutputExecute();
  EXPECT_EQ(form_->OutputFolder().toStdString(), out_.path() + "file/below/");
  // A missing folder is made with its parents.
  chosen_ = out_.path() + "new/deeper";
  form_->ActOutputExecute();
  form_->ActConvertExecute();
  EXPECT_TRUE(Converting());
  EXPECT_TRUE(std::filesystem::is_directory(chosen_));
  ASSERT_TRUE(FinishConversion());
  EXPECT_TRUE(Exists(chosen_ + "/tone3.m4r"));
}

TEST_F(PlayConvertTest, AFailedTaskEndsTheRunWithTheFailureMessage) {
  ConnectPhone();
  const std::string copy = out_.path() + "gone.wav";
  std::filesystem::copy_file(GetMedia().tone3Wav, copy);
  ASSERT_TRUE(form_->AddInputFiles({U16(copy)}));
  std::filesystem::remove(copy);
  form_->ActConvertExecute();
  // The missing source is not noticed when the run starts. The run begins normally and fails
  // inside the converter, so the failure arrives through the timer.
  ASSERT_TRUE(Converting());
  ASSERT_TRUE(FinishConversion());
  EXPECT_EQ(boxes_, (std::vector<Box>{{kTitle, "Failed to generate ringtone.", ui::MB_OK}}));
  // A phone is connected here, so an empty folder shows that a failed run is not exported.
  EXPECT_TRUE(PhoneRingtones().empty());
  EXPECT_FALSE(Visible("ssSBCancel"));
  EXPECT_TRUE(Enabled("ssSBConvert"));
  EXPECT_TRUE(Enabled("ssSBPlay"));
  EXPECT_TRUE(Enabled("CheckList"));
  EXPECT_EQ(ConvertPercent(), 0);
  form_.reset();
}

// --- output to the phone -------------------------------------------------------------------

TEST_F(PlayConvertTest, FinishedRingtonesGoToThePhoneWithTheirListEntries) {
  ConnectPhone();
  ASSERT_TRUE(form_->AddInputFiles({U16(GetMedia().tone3Wav), U16(GetMedia().tone30Wav)}));
  form_->Tree().ClearSelection();
  form_->Tree().SetFocusedNode(form_->Tree().GetLast());
  SetTrim("00:00:00", "00:00:01");
  form_->ActConvertExecute();
  ASSERT_TRUE(Converting());
  EXPECT_FALSE(Enabled("CheckList"));
  ASSERT_TRUE(FinishConversion());
  EXPECT_EQ(boxes_, (std::vector<Box>{{kTitle, "Generate Done.", ui::MB_OK}}));
  // The export empties the outputs, whereas a run that stays local keeps them until the next
  // conversion.
  EXPECT_TRUE(form_->Outputs().empty());
  EXPECT_TRUE(Enabled("CheckList"));

  // The names come from the sums of the titles' code units.
  std::int64_t sum3 = 0, sum30 = 0;
  // The sum is taken over the title without its extension. "tone" adds up to 438, so "tone3" gives
  // 438 + 51 = 489 and "tone30" gives 489 + 48 = 537, two different sums for the two file names.
  for (char c : std::string("tone3")) sum3 += c;
  for (char c : std::string("tone30")) sum30 += c;
  const std::string key3 = U8(IPhoneListenerImp::RingtoneCode(sum3)) + ".m4r";
  const std::string key30 = U8(IPhoneListenerImp::RingtoneCode(sum30)) + ".m4r";
  EXPECT_EQ(PhoneList(), (std::vector<ListedRingtone>{{key3, "tone3"}, {key30, "tone30"}}));
  std::vector<std::string> expected{key3, key30};
  // The phone's list keeps the order of conversion, but the folder listing comes sorted by name,
  // so the expected names are sorted to match.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(PhoneRingtones(), expected);
  EXPECT_EQ(ReadFile(phone_.Device("/iTunes_Control/Ringtones/" + key3)),
            ReadFile(out_.path() + "tone3.m4r"));
  ExpectRingtoneFile(phone_.Device("/iTunes_Control/Ringtones/" + key30), 1);
  EXPECT_FALSE(Exists(data_.path() + "rt.plist")) << "the working copy is gone";

  // With "Import to iPhone" unchecked the ringtones stay local and listed.
  form_->lblExportClick();
  ASSERT_FALSE(form_->ExportBox()->isChecked());
  boxes_.clear();
  // The first run left both files in the output folder. Yes to each replace question makes two
  // boxes, and the closing message is the third.
  answer_ = ui::IDYES;
  form_->ActConvertExecute();
  ASSERT_TRUE(FinishConversion());
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[2], (Box{kTitle, "Generate Done.", ui::MB_OK}));
  EXPECT_EQ(form_->Outputs().size(), 2u);
  EXPECT_EQ(PhoneList().size(), 2u);
  form_.reset();  // leaves the medium before the phone goes
}

TEST_F(PlayConvertTest, APhoneListThatCannotBeReadIsLeftAndTheExportSaidToFail) {
  ConnectPhone();
  const std::string list = phone_.Device("/iTunes_Control/iTunes/Ringtones.plist");
  // Written after the phone was connected, so the list becomes unreadable between the attach and
  // the export.
  WriteFile(list, "bplist00 a list in a form this program does not write");
  ASSERT_TRUE(form_->AddInputFiles({U16(GetMedia().tone3Wav)}));
  form_->Tree().ClearSelection();
  form_->Tree().SetFocusedNode(form_->Tree().GetLast());
  SetTrim("00:00:00", "00:00:01");
  form_->ActConvertExecute();
  ASSERT_TRUE(FinishConversion());
  // The conversion itself succeeded; the single box speaks of the export alone.
  EXPECT_EQ(boxes_, (std::vector<Box>{{kTitle, "Failed to export ringtone.", ui::MB_OK}}));
  EXPECT_EQ(ReadFile(list), "bplist00 a list in a form this program does not write");
  // A ringtone that cannot be entered in the list must not stay behind in the phone's folder.
  EXPECT_TRUE(PhoneRingtones().empty());
  form_.reset();  // leaves the medium before the phone goes
}

TEST_F(PlayConvertTest, CancelledWithYesWritesTheFinishedRingtonesOnly) {
  ConnectPhone();
  ASSERT_TRUE(form_->AddInputFiles({U16(GetMedia().tone3Wav), U16(LongWav())}));
  answer_ = ui::IDYES;
  form_->ActConvertExecute();
  ASSERT_TRUE(Converting());
  // The first ringtone is made once the long second one is under way.
  ASSERT_TRUE(WaitFor([&] {
    form_->ConvertTimer1Timer();
    // The length of 240 s tells that the second item has become the current one, so the first is
    // complete. The other half ends the wait early if the run stops, and the ASSERT below then
    // reports it.
    return form_->CurrentOutputSeconds() == 240 || !Converting();
  }));
  ASSERT_TRUE(Converting());
  form_->ActConvertCancelExecute();
  EXPECT_EQ(
      boxes_,
      (std::vector<Box>{
          {kTitle, "Do you want to import thes ringtones \nhave been generated to iPhone?", ui::MB_YESNO}}));
  EXPECT_FALSE(Converting());
  EXPECT_FALSE(Visible("ssSBCancel"));
  EXPECT_TRUE(Enabled("ssSBConvert"));
  EXPECT_TRUE(Enabled("CheckList"));
  EXPECT_EQ(ConvertPercent(), 0);
  EXPECT_TRUE(form_->Outputs().empty());
  const std::vector<ListedRingtone> listed = PhoneList();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "tone3");
  EXPECT_EQ(PhoneRingtones(), (std::vector<std::string>{listed[0].key}));
  EXPECT_FALSE(Exists(out_.path() + "long.m4r")) << "the unfinished output is removed";
  form_.reset();
}

TEST_F(PlayConvertTest, CancelledWithNoDropsTheBarAtOnceAndTheCancelButtonAtTheNextTick) {
  ConnectPhone();
  // The long source is the only item, so no ringtone is finished when the cancel comes. The
  // question is asked all the same.
  ASSERT_TRUE(form_->AddInputFiles({U16(LongWav())}));
  answer_ = ui::IDNO;
  form_->ActConvertExecute();
  ASSERT_TRUE(WaitFor([&] {
    form_->ConvertTimer1Timer();
    return ConvertPercent() > 0 || !Converting();
  }));
  ASSERT_TRUE(Converting());
  form_->ActConvertCancelExecute();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(ConvertPercent(), 0);
  EXPECT_TRUE(Enabled("ssSBConvert"));
  EXPECT_TRUE(Visible("ssSBCancel"));
  // Answering No resets the bar and the Convert button at once but leaves the timer running. The
  // next tick, called by hand below, ends the run and hides the cancel button.
  EXPECT_TRUE(Converting());
  EXPECT_TRUE(form_->Outputs().empty());
  form_->ConvertTimer1Timer();
  EXPECT_FALSE(Visible("ssSBCancel"));
  EXPECT_FALSE(Converting());
  EXPECT_EQ(boxes_.size(), 1u) << "a stopped run shows nothing more";
  EXPECT_TRUE(PhoneRingtones().empty());
  // Without the question (nothing to import) the cancel ends the same way.
  form_->lblExportClick();
  form_->ActConvertExecute();
  form_->ActConvertCancelExecute();
  // Still the one box from before: with the export unchecked the cancel asks nothing. No replace
  // question came either, so the first cancelled run left no long.m4r behind.
  EXPECT_EQ(boxes_.size(), 1u);
  form_->ConvertTimer1Timer();
  EXPECT_FALSE(Converting());
  form_->ActConvertCancelExecute();  // not converting: nothing
  form_.reset();
}

TEST_F(PlayConvertTest, AConversionAskedForWhileThePhoneIsWrittenStartsNothing) {
  ConnectPhone();
  ASSERT_TRUE(form_->AddInputFiles({U16(GetMedia().tone3Wav)}));
  form_->ActConvertExecute();
  ASSERT_TRUE(Converting());
  // Kept to show later that the press during the phone write did not create another converter.
  I_FfConverter* converter = form_->Converter();
  ASSERT_NE(converter, nullptr);
  // The run ends without the main loop turning, so the window's next tick is the one that
  // sees it.
  double seconds = 0;
  std::int32_t task = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls the module directly and only sleeps in between. WaitFor would turn the main loop, and
  // the window's own timer would then see the end of the run before the press is queued.
  while (converter->Poll(&seconds, &task) == kConvertRunning && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(converter->Poll(&seconds, &task), kConvertFinished);
  // The press arrives while the phone write lets the window's messages through.
  bool pressed = false;
  // Runs as soon as the event loop turns. Nothing turns it before the tick below, so the press can
  // only arrive from inside that tick, which the check of pressed confirms.
  QTimer::singleShot(0, form_.get(), [&] {
    pressed = true;
    form_->ActConvertExecute();
  });
  form_->ConvertTimer1Timer();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(form_->Converter(), converter);
  EXPECT_FALSE(Converting());
  EXPECT_FALSE(Visible("ssSBCancel"));
  EXPECT_TRUE(Enabled("ssSBConvert"));
  // tone3.m4r already exists by now, so a press that had been acted on would have added a replace
  // question.
  EXPECT_EQ(boxes_, (std::vector<Box>{{kTitle, "Generate Done.", ui::MB_OK}}));
  EXPECT_EQ(PhoneList().size(), 1u);
  // Afterwards a conversion starts again.
  form_->ActConvertExecute();
  EXPECT_TRUE(Converting());
  form_->ActConvertCancelExecute();
  form_.reset();
}

// --- DVD input -----------------------------------------------------------------------------

TEST_F(PlayConvertTest, ADvdFolderListsItsTitlesWhichConvertToRingtones) {
  const std::string& disc = DvdFolder();
  // Checks that dvdauthor produced a title set, so a failed authoring run is not mistaken for a
  // fault of the window.
  ASSERT_TRUE(Exists(disc + "/VIDEO_TS/VTS_01_0.IFO"));
  form_->AttachMedium(Medium());
  chosen_ = disc;
  // Drops the title left by the choice of the output folder in SetUp.
  dialogTitles_.clear();
  form_->FindAction("LoadDVDAct")->Execute();
  EXPECT_EQ(dialogTitles_, (std::vector<std::string>{"Please Select DVD Folder"}));
  ui::PVirtualNode header = form_->Tree().GetFirst();
  ASSERT_NE(header, nullptr);
  // A disc takes one top-level node, its header, with the titles below it as children.
  ASSERT_EQ(form_->ListModel().ItemOfNode(header)->source, kSourceDiscHeader);
  ASSERT_EQ(form_->Tree().ChildCount(header), 1u);
  MuiItemInfo* title = form_->ListModel().ItemOfNode(form_->Tree().GetFirstChild(header));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->source, kSourceDvdTitle);
  EXPECT_NEAR(title->SourceLength(), 3, 0.2);
  for (const char* name :
       {"ssSBPlay", "ssSBLimitPlay", "ssSBConvert", "edtTrimStart", "btnRename", "btnClearAll"})
    EXPECT_TRUE(Enabled(name)) << name;

  // The title plays like a file.
  form_->Tree().ClearSelection();
  form_->Tree().SetFocusedNode(form_->Tree().GetFirstChild(header));
  EXPECT_EQ(form_->CurrentItem(), title);
  EXPECT_EQ(form_->TrimEndEdit()->Text().toStdString(), "00:00:03");
  form_->ActLimitPlayExecute();
  EXPECT_EQ(form_->PlayState(), 3);
  ASSERT_TRUE(WaitFor([&] { return Position() > 0.1; }));

  form_->ActConvertExecute();
  EXPECT_EQ(form_->PlayState(), 0);
  ASSERT_TRUE(Converting());
  // One output for the single title: the header node yields none.
  ASSERT_EQ(form_->Outputs().size(), 1u);
  const std::string made = U8(form_->Outputs()[0].path);
  EXPECT_EQ(made, out_.path() + "Title_01.m4r");
  ASSERT_TRUE(FinishConversion());
  EXPECT_EQ(boxes_, (std::vector<Box>{{kTitle, "Generate Done.", ui::MB_OK}}));
  // Compares with the title's own trimmed length, since the authored clip may differ slightly from
  // 3 s.
  ExpectRingtoneFile(made, title->TrimmedLength());

  // A folder without a disc lists nothing and leaves the list as it was.
  chosen_ = out_.path();
  form_->LoadDVDFolderActExecute();
  // The one remaining root is the header of the first disc.
  EXPECT_EQ(form_->Tree().RootNodeCount(), 1u);
}

}  // namespace

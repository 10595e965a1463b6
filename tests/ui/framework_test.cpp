/*
 * Exercises the ui layer over Qt in small independent tests: fonts, arithmetic, bitmaps, calls
 * between threads, dialogs, masks, actions, forms and the cursor. Message boxes and file dialogs
 * are answered by a hook instead of a window. A hook is global and may capture a test's locals, so
 * the test removes it with nullptr before it ends. Tests that need events run a loop that the
 * tested call or a posted one ends.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFont>
#include <QFontInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <thread>

#include "ui/action.h"
#include "ui/action_list.h"
#include "ui/application.h"
#include "ui/bitmap.h"
#include "ui/file_dialog.h"
#include "ui/form.h"
#include "ui/main_thread.h"
#include "ui/mask_edit.h"
#include "ui/message_box.h"
#include "ui/mul_div.h"
#include "ui/screen_cursor.h"
#include "ui/temp_cursor.h"

namespace {

// The windows ask for Windows fonts; the metric-compatible Liberation fonts stand in for them.
TEST(Application, WindowsFontNamesUseLiberation) {
  struct Case {
    const char* asked;
    const char* used;
  };
  const Case cases[] = {{"Arial", "Liberation Sans"},
                        {"Tahoma", "Liberation Sans"},
                        {"MS Sans Serif", "Liberation Sans"},
                        {"Times New Roman", "Liberation Serif"},
                        {"Courier New", "Liberation Mono"}};
  for (const Case& c : cases) {
    // The substitution is compared without regard to case. The QFontInfo check after it needs the
    // font itself, because QFontInfo reports the family really used, not the one asked for.
    EXPECT_EQ(QFont::substitute(c.asked).toLower(), QString(c.used).toLower()) << c.asked;
    QFont font(c.asked);
    font.setPixelSize(12);
    EXPECT_EQ(QFontInfo(font).family(), c.used) << c.asked << ": the font is installed";
  }
}

TEST(MulDiv, RoundsHalfAwayFromZeroWithWideProduct) {
  // The product is wider than int: 2000000000 * 3 / 4 passes through 6000000000 and still gives
  // 1500000000. A zero divisor or a result out of range gives -1, and the lowest int counts as out
  // of range too. As -1 is also the true answer for -1 * 1 / 2, a caller can't tell an error from
  // that result.
  struct Case {
    int a, b, c, expected;
  };
  const Case cases[] = {
      {400, 120, 96, 500},
      {300, 120, 96, 375},
      {60, 120, 96, 75},
      {8, 120, 96, 10},
      {1, 1, 2, 1},
      {-1, 1, 2, -1},
      {3, 1, 2, 2},
      {-3, 1, 2, -2},
      {5, 1, 3, 2},
      {5, -1, 3, -2},
      {7, 1, 0, -1},
      {2000000000, 3, 4, 1500000000},
      {2000000000, 2, 1, -1},
      {-2147483647 - 1, 1, 1, -1},
      {-2147483647, 1, 1, -2147483647},
      {7, 3, -2147483647 - 1, 0},
      {1, 1, -2, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ui::MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Bitmap, RowsArePaddedBgrAndColoursCompareAsBbggrr) {
  ui::TBitmap b(5, 2);
  EXPECT_EQ(b.Stride(), 16);  // 15 bytes rounded up to 16
  // RGB keeps red in the lowest byte, so this colour is 0x332211 as a number, while the row in
  // memory starts with blue. Pixel 4 begins at byte 4 * 3 = 12.
  b.SetPixel(4, 1, ui::RGB(0x11, 0x22, 0x33));
  const std::uint8_t* row = b.ScanLine(1);
  EXPECT_EQ(row[12], 0x33);  // blue first
  EXPECT_EQ(row[13], 0x22);
  EXPECT_EQ(row[14], 0x11);
  EXPECT_EQ(b.Pixel(4, 1), 0x332211u);
  EXPECT_EQ(b.View().pixelColor(4, 1), QColor(0x11, 0x22, 0x33));
}

TEST(Bitmap, BmpRoundTripAndNearestStretchKeepExactColours) {
  QTemporaryDir dir;
  ui::TBitmap b(4, 3);
  b.FillRect(QRect(0, 0, 4, 3), ui::clFuchsia);
  // One step of red away from clFuchsia, so any rounding or smoothing on the way would show.
  b.SetPixel(1, 1, ui::RGB(254, 0, 255));
  QString path = dir.filePath("x.bmp");
  ASSERT_TRUE(b.SaveToFile(path));
  ui::TBitmap loaded;
  int changes = 0;
  loaded.OnChange = [&] { ++changes; };
  ASSERT_TRUE(loaded.LoadFromFile(path));
  // A load changes size and pixels together but notifies once.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(loaded.Width(), 4);
  EXPECT_EQ(loaded.Pixel(0, 0), ui::clFuchsia);
  EXPECT_EQ(loaded.Pixel(1, 1), ui::RGB(254, 0, 255));
  // A load that fails returns false and leaves the former picture in place.
  EXPECT_FALSE(loaded.LoadFromFile(dir.filePath("missing.bmp")));
  EXPECT_EQ(loaded.Width(), 4);

  ui::TBitmap s;
  s.StretchFrom(loaded, 5, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      // Stretching from 4x3 to 5x4 repeats source pixels. Averaging neighbours would bring in a
      // third colour.
      ui::TColor c = s.Pixel(x, y);
      EXPECT_TRUE(c == ui::clFuchsia || c == ui::RGB(254, 0, 255)) << x << "," << y;
    }
  ui::TBitmap dst(3, 3);
  // Source pixel (x, y) lands on (x - 1, y + 1), so the odd pixel (1, 1) arrives at (0, 2). Row 0
  // is not covered and keeps the 0 of a new bitmap.
  dst.CopyRect(-1, 1, loaded, QRect(0, 0, 3, 3));  // clipped on the left
  EXPECT_EQ(dst.Pixel(0, 2), ui::RGB(254, 0, 255));
  EXPECT_EQ(dst.Pixel(0, 0), 0u);
}

TEST(MainThread, BlockingCallRunsInsideAModalLoop) {
  QDialog dialog;
  std::atomic<bool> ranOnMain{false};
  bool called = false;
  std::thread worker([&] {
    // The worker may get here before exec() starts; the call then waits until the dialog's own
    // loop takes events. Were such calls served by an outer loop only, exec() would never return.
    called = ui::CallOnMainThread([&] {
      ranOnMain = ui::IsMainThread();
      dialog.done(QDialog::Accepted);
    });
  });
  // Blocks until the worker's call closes the dialog from within its own loop.
  int result = dialog.exec();
  // `called` is a plain bool written by the worker, so it may be read only after the join.
  worker.join();
  EXPECT_TRUE(called);
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(result, QDialog::Accepted);
  // On the main thread the function has to run at once, since waiting there for its own loop would
  // hang.
  bool direct = false;
  EXPECT_TRUE(ui::CallOnMainThread([&] { direct = true; }));
  EXPECT_TRUE(direct);
}

TEST(MessageBox, FromAWorkerThreadShowsOnTheMainThreadWithTheTitle) {
  ui::Application::SetTitle("Corvana ClipMorph");
  std::vector<ui::MessageBoxRequest> seen;
  bool hookOnMain = false;
  // The hook runs on the main thread even for a worker's box, so `seen` needs no lock.
  ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
    hookOnMain = ui::IsMainThread();
    seen.push_back(r);
    return ui::IDNO;
  });
  std::atomic<int> answer{0};
  QEventLoop loop;
  std::thread worker([&] {
    // The empty caption is replaced by the application title. The loop must keep running until the
    // answer is back, therefore quit is posted only after MessageBox returns.
    answer = ui::MessageBox("Overwrite?", QString(), ui::MB_YESNO | ui::MB_ICONQUESTION);
    ui::PostToMainThread([&] { loop.quit(); });
  });
  loop.exec();
  worker.join();
  EXPECT_EQ(answer, ui::IDNO);
  EXPECT_TRUE(hookOnMain);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "Corvana ClipMorph");
  // The hook's answer is passed on as it is, even IDNO for a box with just an OK button.
  EXPECT_EQ(ui::MessageBoxA("x", "Convert", ui::MB_OK), ui::IDNO);
  EXPECT_EQ(seen.back().caption, "Convert");
  ui::SetMessageBoxHook(nullptr);
  EXPECT_EQ(ui::MessageBoxButtons(ui::MB_YESNOCANCEL), (std::vector<int>{ui::IDYES, ui::IDNO, ui::IDCANCEL}));
}

TEST(FileDialog, FilterTextsBecomeQtFilters) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The text is a list of caption|patterns pairs. A pattern is given in lower and upper case,
  // semicolons become spaces, and *.* becomes * because the former would demand a dot in the name.
  // A pair without patterns is dropped, so "Broken|" leaves nothing.
  const Case cases[] = {
      {"Audio Files|*.mp3;*.wav", "Audio Files (*.mp3 *.MP3 *.wav *.WAV)"},
      {"All Files (*.*)|*.*", "All Files (*.*) (*)"},
      {"Video|*.avi|All|*.*", "Video (*.avi *.AVI);;All (*)"},
      {"Broken|", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::TranslateFilter(c.in), QString(c.out)) << c.in;
  ui::SetFileDialogHook([](const ui::FileDialogRequest& r) {
    ui::FileDialogResult res;
    // Only the multiple choice is accepted, so SelectFolder below sees a cancelled dialog and must
    // return an empty string.
    res.accepted = r.kind == ui::FileDialogKind::OpenMultiple;
    if (res.accepted) res.files = {"/a.mp3", "/b.mp3"};
    return res;
  });
  EXPECT_EQ(ui::OpenFileNames(nullptr, "Add", "Audio|*.mp3").size(), 2);
  EXPECT_TRUE(ui::SelectFolder(nullptr, "Folder").isEmpty());
  ui::SetFileDialogHook(nullptr);
}

TEST(MaskEdit, TimeMaskTakesDigitsOnlyAndKeepsLiterals) {
  // Qt uses 9 for a required digit and 0 for an optional one, the reverse of this mask, so the two
  // are swapped: 90:00:00 becomes 09:99:99. The leading ! and the middle field go, the blank
  // character stays.
  EXPECT_EQ(ui::TMaskEdit::ToQtMask("!90:00:00;1;_"), "09:99:99;_");
  ui::TMaskEdit edit;
  edit.SetEditMask("!90:00:00;1;_");
  edit.SetText("00:01:05");
  EXPECT_EQ(edit.Text(), "00:01:05");
  EXPECT_EQ(edit.displayText().size(), 8);
  edit.SetText("");
  edit.setFocus();
  edit.setCursorPosition(0);
  // The letter is refused without moving the cursor, so 1 and 2 fill the first two places. Text()
  // then drops the blanks but keeps the colons.
  for (QChar c : QString("1a2")) {
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(&edit, &key);
  }
  EXPECT_EQ(edit.displayText(), "12:__:__");
  EXPECT_EQ(edit.Text(), "12::");
  int seenKey = 0;
  // The key comes by reference; setting it to 0 stops the edit from handling it.
  edit.OnKeyDown = [&](ui::TMaskEdit*, int& k, ui::TShiftState) {
    seenKey = k;
    k = 0;
  };
  QKeyEvent key(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, "3");
  QCoreApplication::sendEvent(&edit, &key);
  EXPECT_EQ(seenKey, Qt::Key_3);
  EXPECT_EQ(edit.displayText(), "12:__:__");  // swallowed
}

TEST(ActionList, UpdateRunsAtIdleAndExecuteOnlyWhenEnabled) {
  QWidget owner;
  ui::TActionList list(&owner);
  ui::TAction* act = list.Add("ActStart");
  int executes = 0, updates = 0;
  bool allow = false;
  QEventLoop loop;
  act->OnUpdate = [&](ui::TAction* a) {
    ++updates;
    a->SetEnabled(allow);
    loop.quit();
  };
  act->OnExecute = [&](ui::TAction*) { ++executes; };
  loop.exec();  // returns once the loop went idle and ran the Update handler
  EXPECT_GE(updates, 1);
  EXPECT_FALSE(act->Enabled());
  EXPECT_FALSE(act->Execute());
  // No loop runs from here on, so Execute itself must call OnUpdate first; otherwise the action
  // would still be disabled from the idle pass. Execute and trigger() then count one run each.
  allow = true;
  EXPECT_TRUE(act->Execute());
  act->Action()->trigger();
  EXPECT_EQ(executes, 2);
  EXPECT_EQ(list.Find("ActStart"), act);
}

TEST(Form, ModalResultClosesOnlyWhenNotNone) {
  ui::TForm form;
  int result = -1;
  // Posted before ShowModal, so it runs inside the modal loop, where the form is visible. mrNone
  // must leave it open for mrCancel to become the result.
  ui::PostToMainThread([&] {
    form.SetModalResult(ui::mrNone);
    EXPECT_TRUE(form.isVisible());
    form.SetModalResult(ui::mrCancel);
  });
  result = form.ShowModal();
  EXPECT_EQ(result, ui::mrCancel);
  QWidget owner;
  owner.setGeometry(100, 100, 400, 300);
  form.resize(100, 50);
  form.CenterOn(&owner);
  // Halving widths can round by a pixel, hence the tolerance.
  EXPECT_NEAR(form.geometry().center().x(), owner.frameGeometry().center().x(), 1);
}

TEST(ScreenCursor, OneSlotAndTempCursorRestores) {
  // The temporary cursor must bring back this one, not the default. Its destructor does so at the
  // end of the inner block.
  ui::ScreenCursor::Set(ui::crSizeWE);
  {
    ui::TTempCursor wait;
    EXPECT_EQ(ui::ScreenCursor::Get(), ui::crHourGlass);
  }
  EXPECT_EQ(ui::ScreenCursor::Get(), ui::crSizeWE);
  // The default means no override in Qt at all, so nothing is left behind for the tests that
  // follow.
  ui::ScreenCursor::Set(ui::crDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace

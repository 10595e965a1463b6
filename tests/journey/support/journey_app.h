#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/temp_folder.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

// One run of a product as a user starts it: a copy of the built bundle in a private folder,
// read-only as an installed one is, its launcher started there with a home folder (and data
// folder) of its own and the person preloaded, and the
// commands a journey gives the person. Only the devices are set up from outside: iPod folders
// through TRACKVAULT_FOLDERS and simulated phones. Every step fails the running test with what
// stood in the way; waits poll with a deadline, never sleep a fixed time.
namespace journey {

struct Result {
  bool ok = false;
  std::string text;
};

class JourneyApp {
 public:
  // `launcher` names the program in the bundle, or is a full path to start it by (a link in
  // an installed bin/ folder). `installedBundle`, when given, is an installed program folder
  // that runs where it is instead of a copy of the built one.
  explicit JourneyApp(const std::string& launcher, const std::string& installedBundle = std::string());
  ~JourneyApp();
  JourneyApp(const JourneyApp&) = delete;
  JourneyApp& operator=(const JourneyApp&) = delete;

  // The private folder of this run, with a trailing "/": home/ is the user's home, bundle/
  // the program folder. Fixtures may be made under it before Start.
  const std::string& folder() const { return temp_.path(); }
  std::string bundle() const { return folder() + "bundle/"; }
  std::string home() const { return folder() + "home/"; }
  // The folder where a product keeps what it writes for this user ($XDG_DATA_HOME/...).
  std::string userData(const std::string& productTitle) const {
    return home() + ".local/share/Corvana Studio/" + productTitle + "/";
  }

  void SetEnv(const std::string& name, const std::string& value) { env_[name] = value; }
  // The program reaches phones over USB, through the usbmuxd socket at `address` ("UNIX:path"),
  // instead of simulated ones.
  void OverUsb(const std::string& address) { usbmuxdAddress_ = address; }
  // Before Start: every file chooser is Qt's own dialog, answered through its widgets
  // (ChooseInFileDialog) instead of WaitChooser and Choose.
  void UseRealFileDialogs() { SetEnv("JOURNEY_REAL_FILE_DIALOG", "1"); }
  // Starts the launcher and waits until the person is ready.
  void Start();
  // Waits for the program to end by itself (after the journey closed it); its exit status.
  int WaitForExit(std::chrono::seconds timeout = std::chrono::seconds(60));
  bool Running();
  // The program's standard error so far.
  std::string Log() const;

  // A raw command; fails the test on a broken connection, never on a refused step.
  Result Send(const std::vector<std::string>& args);
  // A command that must succeed; its payload.
  std::string Do(const std::vector<std::string>& args);
  // Repeats a query until `done` holds for its payload or the time runs out; the last payload.
  std::string Until(const std::vector<std::string>& query, const std::function<bool(const Result&)>& done,
                    std::chrono::seconds timeout = std::chrono::seconds(60));

  // The person's gestures.
  void WaitShown(const std::string& path, std::chrono::seconds timeout = std::chrono::seconds(60));
  void WaitGone(const std::string& path, std::chrono::seconds timeout = std::chrono::seconds(60));
  void Click(const std::string& path) { Do({"click", path}); }
  void DoubleClick(const std::string& path) { Do({"click", path, "double"}); }
  // Keys go to the widget that has the focus; the path names the widget that must have it.
  void Type(const std::string& path, const std::string& text) { Keys({"type", path, text}); }
  void Key(const std::string& path, const std::string& key) { Keys({"key", path, key}); }
  std::string Text(const std::string& path) { return Do({"text", path}); }
  // Whether the widget shows, and whether it shows enabled.
  bool Shows(const std::string& path) { return Send({"state", path}).ok; }
  bool Enabled(const std::string& path);
  // Where the widget shows in its window.
  struct Place {
    int left = 0, top = 0, width = 0, height = 0;
  };
  Place Geometry(const std::string& path);
  // Drags the widget with the mouse from its centre by (dx, dy).
  void DragBy(const std::string& path, int dx, int dy) {
    Do({"dragwidget", path, std::to_string(dx), std::to_string(dy)});
  }
  std::string WaitText(const std::string& path, const std::function<bool(const std::string&)>& done,
                       std::chrono::seconds timeout = std::chrono::seconds(60));
  std::vector<std::string> Rows(const std::string& tree);
  void WaitRow(const std::string& tree, const std::string& text,
               std::chrono::seconds timeout = std::chrono::seconds(60));
  void ClickRow(const std::string& tree, const std::string& text, const std::string& press = "left",
                const std::string& modifiers = "") {
    Do({"clickrow", tree, text, press, modifiers});
  }
  void DragRow(const std::string& fromTree, const std::string& fromText, const std::string& toTree,
               const std::string& toText) {
    Do({"drag", fromTree, fromText, toTree, toText});
  }
  // Opens a combo box's list and picks a row.
  void PickCombo(const std::string& combo, const std::string& text);
  // Opens a tool-bar menu and picks an item ("Item" or "Sub>Item").
  void Menu(const std::string& toolbar, const std::string& button, const std::string& item);
  // Picks an item of the menu that shows (a context menu), waiting for it.
  void PickMenuItem(const std::string& item);
  // Waits for a message box; its "caption\ntext".
  std::string WaitBox(std::chrono::seconds timeout = std::chrono::seconds(60));
  void Answer(const std::string& button) { Do({"answer", button}); }
  // Waits for a file chooser ("kind\ttitle\tfolder\tfilter\tname") and answers it.
  std::string WaitChooser(std::chrono::seconds timeout = std::chrono::seconds(60));
  void Choose(const std::vector<std::string>& files);
  void CancelChooser() { Do({"cancelchooser"}); }
  // Writes the window's picture under the build folder's journey shots and checks its layout.
  void Review(const std::string& window, const std::string& shotName);
  // The windows the person's own review looked at so far (every window that showed), and the
  // layout problems it found in them, one "window: problem" each. The run's end fails the
  // test for each problem found.
  std::set<std::string> ReviewedWindows() const;
  std::vector<std::string> LayoutProblems() const;

  // A list as a person reads it: the captions of the columns that show, and each row that
  // shows with its cells in the same order, as painted (elided or cut off where they are).
  struct PaintedList {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
  };
  PaintedList PaintedRows(const std::string& list);

  // Qt's own file dialog that shows (see UseRealFileDialogs): waits for it, types the text
  // into its name field and presses Enter there, as a person answers it from the keyboard.
  void TypeIntoFileDialog(const std::string& text);
  // Waits for a row of the dialog's list of files and clicks it (with modifiers such as "ctrl").
  void ClickInFileDialog(const std::string& name, const std::string& modifiers = "");

  // Simulated phones.
  int CreatePhone(const std::string& mediaFolder);
  void AttachPhone(int phone) { Do({"phone", "attach", std::to_string(phone)}); }
  void DetachPhone(int phone) { Do({"phone", "detach", std::to_string(phone)}); }
  // The phone's call `call` runs normally `skip` times, then answers `result` `count` times
  // (-1: always), as a phone that fails does.
  void PhoneFault(int phone, const std::string& call, int skip, int count, int result) {
    Do({"phone", "fault", std::to_string(phone), call, std::to_string(skip), std::to_string(count),
        std::to_string(result)});
  }

 private:
  void Fail(const std::string& what);
  // A key command, asked again while the click before it is still under way.
  void Keys(const std::vector<std::string>& command);

  platform::TempFolder temp_{"journey"};
  std::string launcher_;
  bool copied_ = false;  // bundle() is our read-only copy, made writable again before removal
  std::map<std::string, std::string> env_;
  std::string usbmuxdAddress_;
  pid_t pid_ = -1;
  int listener_ = -1;
  int connection_ = -1;
  int exitStatus_ = -1;
};

// The parts of a text between separators ("a\tb" is "a", "b"); none for an empty text.
std::vector<std::string> SplitText(const std::string& text, char separator);

using testsupport::Exists;
using testsupport::Listing;
using testsupport::ReadFile;
// Runs a program with arguments (no shell) and returns whether it exited with 0.
inline bool RunProgram(const std::vector<std::string>& arguments) { return testsupport::Run(arguments); }

}  // namespace journey

/*
 * Runs the program under test as a child process and drives it over a Unix socket. Start spawns it
 * with a preloaded library and waits for the connection; after that Send writes one command line
 * and reads one reply, and the gestures and waits are built on it through Do and Until. Commands
 * therefore need Start first. The program's output goes to program.log, from which Fail quotes the
 * end and the layout review is read back. A step that cannot go on throws through Fail, while the
 * destructor reports layout problems as test failures and ends the program.
 */
#include "tests/journey/support/journey_app.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace journey {
namespace {

using Clock = std::chrono::steady_clock;

// How long one gesture may take before the program counts as hung.
constexpr auto kReplyTimeout = std::chrono::seconds(120);
// How often a wait looks again.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// A line feed ends a command, so one inside an argument travels as a backslash and an "n". Tabs
// pass unchanged and separate arguments in Send, so an argument must not hold one.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else
      out.push_back(c);
  }
  return out;
}

std::string ShotFolder() {
  std::string folder = std::string(SUITE_BUILD_DIR) + "/journey-shots/";
  // Fails without harm when the folder is already there.
  mkdir(folder.c_str(), 0755);
  return folder;
}

}  // namespace

// Empty parts in the middle are kept, but a separator at the end adds none: "a,,b," split at
// commas gives "a", "" and "b". An empty text gives no parts at all.
std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, separator)) parts.push_back(part);
  return parts;
}

// Only prepares the files; the program itself is started by Start, so a test can still set its
// environment in between.
JourneyApp::JourneyApp(const std::string& launcher, const std::string& installedBundle)
    : launcher_(launcher) {
  if (!RunProgram({"cp", JOURNEY_PERSON_LIBRARY, folder()}))
    throw std::runtime_error("cannot copy the person");
  if (!installedBundle.empty()) {
    // The person finds the bundle's libraries beside itself, through this link.
    std::string link = bundle().substr(0, bundle().size() - 1);
    // bundle() ends in a slash, which is cut off above because a link cannot be created under a
    // name with one.
    if (symlink(installedBundle.c_str(), link.c_str()) != 0)
      throw std::runtime_error("cannot link " + installedBundle);
  } else {
    // A user's installed bundle is read-only: every write must go to the user's own folders.
    if (!RunProgram({"cp", "-a", SUITE_BUNDLE_DIR, bundle()}))
      throw std::runtime_error("cannot copy the bundle");
    // Tells the destructor to give the copy its write permission back. A linked bundle must not be
    // touched, as the change would reach the installed one.
    copied_ = true;
    if (!RunProgram({"chmod", "-R", "a-w", bundle()}))
      throw std::runtime_error("cannot make the bundle read-only");
  }
  mkdir(home().c_str(), 0755);
  for (const char* sub : {"Documents", "Music", ".config"}) mkdir((home() + sub).c_str(), 0755);
}

JourneyApp::~JourneyApp() {
  // Every window the run showed has been looked over; what was wrong with one fails the test.
  for (const std::string& problem : LayoutProblems()) ADD_FAILURE() << "layout: " << problem;
  // Running also collects a program that has already ended, so the kill goes only to a child that
  // is still ours. The waitpid after it keeps the killed one from staying as a zombie.
  if (pid_ > 0 && Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (connection_ >= 0) close(connection_);
  if (listener_ >= 0) close(listener_);
  // Entries of a folder without write permission cannot be deleted by a normal user.
  if (copied_) RunProgram({"chmod", "-R", "u+w", bundle()});
}

// Does not return, and callers rely on that: they go on without checking again. Of a log of 10000
// characters the last 4000 are quoted, since the end tells most about a crash.
void JourneyApp::Fail(const std::string& what) {
  std::string log = Log();
  if (log.size() > 4000) log = "..." + log.substr(log.size() - 4000);
  throw std::runtime_error(what + "\n--- program output ---\n" + log);
}

void JourneyApp::Start() {
  std::string socketPath = folder() + "person.sock";
  // The socket listens before the program is spawned, so the connection cannot come too early.
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The struct is zeroed and one byte is left over, so the path stays terminated.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener_, 1) != 0)
    Fail("cannot listen on " + socketPath);

  std::map<std::string, std::string> env;
  // The environment is built in layers: the test's own, then JOURNEY_PROGRAM_ENV for names not yet
  // set, then the fixed values below, and at last env_, which overrides them all.
  for (char** item = environ; *item; ++item) {
    std::string entry = *item;
    auto equals = entry.find('=');
    if (equals != std::string::npos) env[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  for (const std::string& entry : SplitText(JOURNEY_PROGRAM_ENV, '|')) {
    auto equals = entry.find('=');
    if (equals != std::string::npos) env.emplace(entry.substr(0, equals), entry.substr(equals + 1));
  }
  // Without it, programs that follow the XDG rules fall back to .config under HOME, which is the
  // test's own folder.
  env.erase("XDG_CONFIG_HOME");
  env["XDG_DATA_HOME"] = home() + ".local/share";
  env["HOME"] = home().substr(0, home().size() - 1);
  env["JOURNEY_SOCKET"] = socketPath;
  env["LD_PRELOAD"] = folder() + "libjourney_person.so";
#ifdef __SANITIZE_ADDRESS__
  // The media plug-in brings in SDL and the codec libraries, whose global caches the leak
  // check would count as lost once the plug-in unloads them before exit; loaded from the
  // start they stay to the end.
  env["LD_PRELOAD"] += ":libSDL2-2.0.so.0:libavcodec.so.59";
#endif
  // Phones are simulated, unless the run goes over USB to a phone at the protocol level.
  env["SUITE_MOBILEDEVICE_USB"] = "0";
  if (!usbmuxdAddress_.empty()) {
    env.erase("SUITE_MOBILEDEVICE_USB");
    env["USBMUXD_SOCKET_ADDRESS"] = usbmuxdAddress_;
  }
  // try_emplace keeps a platform the caller has chosen, for instance to watch a run on a real
  // screen.
  env.try_emplace("QT_QPA_PLATFORM", "offscreen");
  env.try_emplace("SDL_AUDIODRIVER", "dummy");
  // The preloaded person comes before the sanitizer's runtime in a sanitized build.
  env["ASAN_OPTIONS"] =
      (env.count("ASAN_OPTIONS") ? env["ASAN_OPTIONS"] + ":" : "") + "verify_asan_link_order=0";
  for (const auto& [name, value] : env_) env[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
  // These pointers lead into the strings of `entries`, which must stay alive and unchanged until
  // the spawn.
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string program = launcher_.front() == '/' ? launcher_ : bundle() + launcher_;
  std::string logPath = folder() + "program.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Standard error becomes a duplicate of standard output, so both share one file position and do
  // not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, home().c_str());
  std::vector<std::string> command{program};
  // Erasing moves the strings that follow, which makes the old pointers useless, so the pointer
  // list is built anew.
  auto withoutPreload = [&] {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const std::string& e) { return e.rfind("LD_PRELOAD=", 0) == 0; }),
                  entries.end());
    envp.clear();
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
  };
  // Root writes through missing write permissions; without that capability it sees the
  // read-only bundle as a user does. The person joins the program only, not the wrapper.
  if (geteuid() == 0) {
    command = {"/usr/bin/setpriv",
               "--bounding-set",
               "-dac_override,-dac_read_search",
               "/usr/bin/env",
               "LD_PRELOAD=" + env["LD_PRELOAD"],
               program};
    withoutPreload();
  }
  // JOURNEY_DEBUGGER=1 runs the program under gdb and leaves its backtrace in the output.
  if (std::getenv("JOURNEY_DEBUGGER")) {
    // Replaces whichever command was chosen before. The preload is set inside gdb for the program
    // alone, and without a start-up shell no shell loads it either.
    command = {"/usr/bin/gdb", "-batch",
               "-ex",          "set startup-with-shell off",
               "-ex",          "set environment LD_PRELOAD=" + env["LD_PRELOAD"],
               "-ex",          "run",
               "-ex",          "bt",
               "--args",       program};
    withoutPreload();
  }
  // Built only now, as the pointers lead into `command`, which the branches above may replace.
  std::vector<char*> argv;
  for (std::string& part : command) argv.push_back(part.data());
  argv.push_back(nullptr);
  int spawned = posix_spawn(&pid_, command[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) Fail("cannot start " + program);

  auto deadline = Clock::now() + kReplyTimeout;
  // Waits in short turns, so that a program that dies at its start fails the test at once and not
  // after the full timeout.
  while (connection_ < 0) {
    pollfd wait{listener_, POLLIN, 0};
    if (poll(&wait, 1, 100) > 0) connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection_ < 0 && (!Running() || Clock::now() > deadline)) Fail("the program did not start");
  }
  // The person answers once the program's application object runs its events.
  Until({"ping"}, [](const Result&) { return true; });
  // A program that answers may not have a window yet; Start returns when one is listed.
  Until({"windows"}, [](const Result& r) { return r.ok && !r.text.empty(); });
}

// An ended child can be collected only once, so its status is kept in exitStatus_ and later calls
// answer from there.
bool JourneyApp::Running() {
  if (pid_ <= 0) return false;
  if (exitStatus_ >= 0) return false;
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    // A death by signal is told as shells do: SIGKILL, 9, gives 137.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

int JourneyApp::WaitForExit(std::chrono::seconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (Running()) {
    if (Clock::now() > deadline) Fail("the program did not end");
    std::this_thread::sleep_for(kPollInterval);
  }
  return exitStatus_;
}

std::string JourneyApp::Log() const { return ReadFile(folder() + "program.log"); }

// A reply is a header with a word and the payload's length, a line feed, and then that many bytes:
// "ok 5", a line feed, "hello". The length lets the payload hold line feeds itself. Exactly one
// reply is read per command, which keeps the two sides in step.
Result JourneyApp::Send(const std::vector<std::string>& args) {
  std::string line;
  for (std::size_t i = 0; i < args.size(); ++i) line += (i ? "\t" : "") + Escape(args[i]);
  line += "\n";
  // A program that went away must fail the journey with its output, not end it by a signal.
  if (send(connection_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
    Fail("the program is gone (at \"" + args[0] + "\")");
  auto deadline = Clock::now() + kReplyTimeout;
  std::string header;
  std::string payload;
  std::size_t need = 0;
  bool haveHeader = false;
  while (!haveHeader || payload.size() < need) {
    pollfd wait{connection_, POLLIN, 0};
    int ready = poll(&wait, 1, 100);
    // Nothing came within 100 ms: see whether the program still lives and has time left, then wait
    // on.
    if (ready <= 0) {
      if (!Running())
        Fail("the program ended (status " + std::to_string(exitStatus_) + ") at \"" + args[0] + "\"");
      if (Clock::now() > deadline) Fail("the program does not answer \"" + args[0] + "\"");
      continue;
    }
    char buffer[4096];
    // The header is read byte by byte, so that none of the payload is swallowed with it; after
    // that, no more than the missing bytes is asked for.
    ssize_t n = read(connection_, buffer, haveHeader ? std::min(sizeof buffer, need - payload.size()) : 1);
    if (n <= 0) Fail("the program is gone (at \"" + args[0] + "\")");
    if (haveHeader) {
      payload.append(buffer, static_cast<std::size_t>(n));
    } else if (buffer[0] == '\n') {
      haveHeader = true;
      need = std::stoul(header.substr(header.find(' ') + 1));
    } else {
      header.push_back(buffer[0]);
    }
  }
  return Result{header.rfind("ok ", 0) == 0, payload};
}

// For commands that must succeed at the first try; a refusal fails the journey with the command
// and its answer.
std::string JourneyApp::Do(const std::vector<std::string>& args) {
  Result result = Send(args);
  if (!result.ok) {
    std::string what;
    for (const std::string& arg : args) what += arg + " ";
    Fail(what + "-> " + result.text);
  }
  return result.text;
}

// Asks again only while the answer is this one text, which has to match kClickUnderWay in
// widget_actions.h letter for letter. Any other refusal ends the wait and fails at once, without
// using up the timeout.
void JourneyApp::Keys(const std::vector<std::string>& command) {
  Result last;
  Until(command, [&](const Result& r) {
    last = r;
    return r.ok || r.text != "a click is still under way";
  });
  if (!last.ok) {
    std::string what;
    for (const std::string& arg : command) what += arg + " ";
    Fail(what + "-> " + last.text);
  }
}

// Asks at least once, whatever the timeout. Refusals are passed to `done` as well, so a caller can
// wait for one, as WaitGone does. The time is checked after the answer, so a last answer that fits
// still counts.
std::string JourneyApp::Until(const std::vector<std::string>& query,
                              const std::function<bool(const Result&)>& done, std::chrono::seconds timeout) {
  auto deadline = Clock::now() + timeout;
  Result result;
  while (true) {
    result = Send(query);
    if (done(result)) return result.text;
    if (Clock::now() > deadline) {
      std::string what;
      for (const std::string& arg : query) what += arg + " ";
      std::string windows = Send({"windows"}).text;
      Fail("waited in vain on: " + what + "(last: " + result.text + ")\nwindows:\n" + windows);
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

void JourneyApp::WaitShown(const std::string& path, std::chrono::seconds timeout) {
  Until(
      {"state", path}, [](const Result& r) { return r.ok; }, timeout);
}

// Any refusal of the state counts as gone, so a path that never showed ends the wait at once.
void JourneyApp::WaitGone(const std::string& path, std::chrono::seconds timeout) {
  Until(
      {"state", path}, [](const Result& r) { return !r.ok; }, timeout);
}

// The state of a disabled widget, "visible disabled", does not contain "enabled", so a plain
// search is enough.
bool JourneyApp::Enabled(const std::string& path) {
  return Do({"state", path}).find("enabled") != std::string::npos;
}

JourneyApp::Place JourneyApp::Geometry(const std::string& path) {
  Place place;
  std::stringstream text(Do({"geometry", path}));
  text >> place.left >> place.top >> place.width >> place.height;
  return place;
}

std::string JourneyApp::WaitText(const std::string& path, const std::function<bool(const std::string&)>& done,
                                 std::chrono::seconds timeout) {
  return Until(
      {"text", path}, [&](const Result& r) { return r.ok && done(r.text); }, timeout);
}

std::vector<std::string> JourneyApp::Rows(const std::string& tree) {
  return SplitText(Do({"rows", tree}), '\n');
}

// Compares whole cells, in any column: "Song 1" is not found in a row that only has "Song 10".
void JourneyApp::WaitRow(const std::string& tree, const std::string& text, std::chrono::seconds timeout) {
  Until(
      {"rows", tree},
      [&](const Result& r) {
        if (!r.ok) return false;
        for (const std::string& row : SplitText(r.text, '\n'))
          for (const std::string& cell : SplitText(row, '\t'))
            if (cell == text) return true;
        return false;
      },
      timeout);
}

// The click only starts the opening of the list, so "is not open" means to ask again. Any other
// refusal, such as a missing entry, fails at once.
void JourneyApp::PickCombo(const std::string& combo, const std::string& text) {
  Click(combo);
  Result last;
  Until({"clickrow", combo, text}, [&](const Result& r) {
    last = r;
    return r.ok || r.text.find("is not open") == std::string::npos;
  });
  if (!last.ok) Fail("pick " + text + " in " + combo + " -> " + last.text);
}

void JourneyApp::Menu(const std::string& toolbar, const std::string& button, const std::string& item) {
  Do({"toolbutton", toolbar, button});
  PickMenuItem(item);
}

void JourneyApp::PickMenuItem(const std::string& item) {
  // "No menu shows" means the menu is still opening; any other refusal is the answer.
  Result last;
  Until({"menu", item}, [&](const Result& r) {
    last = r;
    return r.ok || r.text.find("no menu shows") == std::string::npos;
  });
  if (!last.ok) Fail("menu " + item + " -> " + last.text);
}

std::string JourneyApp::WaitBox(std::chrono::seconds timeout) {
  return Until(
      {"box"}, [](const Result& r) { return r.ok; }, timeout);
}

std::string JourneyApp::WaitChooser(std::chrono::seconds timeout) {
  return Until(
      {"chooser"}, [](const Result& r) { return r.ok; }, timeout);
}

void JourneyApp::Choose(const std::vector<std::string>& files) {
  std::vector<std::string> args{"choose"};
  args.insert(args.end(), files.begin(), files.end());
  Do(args);
}

// The picture is taken first, so it is there to look at when the layout check fails. Layout
// problems do not stop the test.
void JourneyApp::Review(const std::string& window, const std::string& shotName) {
  Do({"shot", window, ShotFolder() + shotName + ".png"});
  std::string problems = Do({"layout", window});
  EXPECT_EQ(problems, "") << "layout of " << window;
}

namespace {

// The program's output lines that start with `prefix`, without it.
std::vector<std::string> LogLines(const std::string& log, const std::string& prefix) {
  std::vector<std::string> lines;
  for (const std::string& line : SplitText(log, '\n'))
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
  return lines;
}

}  // namespace

std::set<std::string> JourneyApp::ReviewedWindows() const {
  std::vector<std::string> windows = LogLines(Log(), "journey reviewed: ");
  return {windows.begin(), windows.end()};
}

std::vector<std::string> JourneyApp::LayoutProblems() const { return LogLines(Log(), "journey layout: "); }

JourneyApp::PaintedList JourneyApp::PaintedRows(const std::string& list) {
  const std::string text = Do({"painted", list});
  PaintedList painted;
  const std::size_t end = text.find('\n');
  // Unlike SplitText, this keeps an empty last cell, so the columns stay aligned: "a" and a tab
  // give "a" and "". On the last cell the length runs past the end, and substr cuts it there.
  auto cells = [](const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
      std::size_t tab = line.find('\t', start);
      out.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) return out;
      start = tab + 1;
    }
  };
  const std::string header = text.substr(0, end);
  if (!header.empty()) painted.header = cells(header);
  if (end != std::string::npos)
    for (const std::string& row : SplitText(text.substr(end + 1), '\n')) painted.rows.push_back(cells(row));
  return painted;
}

// The name "QFileDialog" is the one WindowReview gives to Qt's chooser when it shows without a
// name.
void JourneyApp::TypeIntoFileDialog(const std::string& text) {
  WaitShown("QFileDialog/fileNameEdit");
  Type("QFileDialog/fileNameEdit", text);
  Key("QFileDialog/fileNameEdit", "Return");
}

// The ping only sets the pace and the timeout; the click itself is tried in the condition, which
// ends the wait with the first one that succeeds. The tree is tried only when the list does not
// show.
void JourneyApp::ClickInFileDialog(const std::string& name, const std::string& modifiers) {
  // The dialog reads its folder in the background: the row comes when it has. Its files show
  // in a list or, in the detail view, in a tree.
  Until({"ping"}, [&](const Result&) {
    Result clicked = Send({"clickrow", "QFileDialog/listView", name, "left", modifiers});
    if (!clicked.ok && clicked.text.find("does not show") != std::string::npos)
      clicked = Send({"clickrow", "QFileDialog/treeView", name, "left", modifiers});
    return clicked.ok;
  });
}

// Asks until the phone is created; the answer is its number as text.
int JourneyApp::CreatePhone(const std::string& mediaFolder) {
  std::string id = Until({"phone", "create", mediaFolder}, [](const Result& r) { return r.ok; });
  return std::stoi(id);
}

}  // namespace journey

// The person at the keyboard of a journey: preloaded into a launcher of a bundle copy, it
// takes commands from the journey test over a socket and carries them out on the program's
// windows with the mouse and the keys, answering file choosers the way the ui layer lets a
// person answer them (or, when the journey asks for it, Qt's own file dialog through its
// widgets), and reviewing the layout of every window that shows. It only acts on what shows; it never calls
// the program's handlers.
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/program_folder.h"
#include "platform/thread_handoff.h"
#include "tests/journey/person/layout_check.h"
#include "tests/journey/person/painted_rows.h"
#include "tests/journey/person/widget_actions.h"
#include "tests/journey/person/window_review.h"
#include "ui/file_dialog.h"

namespace {

using journey::Press;

// The outcome of one command: text is the result when ok is true and the reason when it is false.
struct Reply {
  bool ok = true;
  QString text;
};

Reply Failed(const QString& why) { return Reply{false, why}; }
// The widget actions return an empty string for success. The text must stay a reference: callers
// fill that variable in the same call that yields the first argument, and a copy could be taken
// before it is filled.
Reply Done(const QString& why, const QString& text = QString()) {
  return why.isEmpty() ? Reply{true, text} : Failed(why);
}

// Runs on the main thread and waits; a modal loop there still runs it.
template <class Function>
Reply OnMain(Function function) {
  // The person's thread starts before the program's main(), so an early command can find no
  // application object.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return Failed(QStringLiteral("the program has no application object yet"));
  Reply reply;
  // The blocking connection returns only after the function has run, which is why it may hold
  // references to locals here. It also means OnMain must not be called on the main thread, where
  // it would wait for itself.
  QMetaObject::invokeMethod(app, platform::HandOff([&] {
                              journey::StartWindowReview();
                              reply = function();
                              platform::HandOffRelease(&reply);
                            }),
                            Qt::BlockingQueuedConnection);
  platform::HandOffAcquire(&reply);
  return reply;
}

// A file chooser that shows until the journey answers it.
class Chooser {
 public:
  // Blocks its caller like a real dialog, but in an event loop of its own, so that windows keep
  // painting and commands sent through OnMain still run while the chooser waits.
  ui::FileDialogResult Show(const ui::FileDialogRequest& request) {
    {
      std::lock_guard lock(mutex_);
      request_ = request;
      // An answer left from before must not close this chooser.
      answer_.reset();
    }
    QEventLoop loop;
    QTimer poll;
    // Answer comes from the socket's thread and only stores its result, so the loop looks for it
    // every 10 ms.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      std::lock_guard lock(mutex_);
      if (answer_) loop.quit();
    });
    poll.start(10);
    // The mutex must be free while the loop runs, since both the timer and Answer take it.
    loop.exec();
    std::lock_guard lock(mutex_);
    ui::FileDialogResult result = *answer_;
    request_.reset();
    answer_.reset();
    return result;
  }

  // "kind\ttitle\tfolder\tfilter" of the chooser that shows.
  Reply Describe() {
    std::lock_guard lock(mutex_);
    // After an answer the request stays until Show wakes up; in that gap the chooser counts as
    // closed, so it can be neither described nor answered twice.
    if (!request_ || answer_) return Failed(QStringLiteral("no file chooser shows"));
    // Indexed by the numeric value of the request's kind, so the order here must follow the
    // enumeration.
    static const char* kinds[] = {"open", "open-multiple", "save", "folder"};
    // The request's file name goes last, after the filter.
    return Reply{true, QStringList{kinds[static_cast<int>(request_->kind)], request_->title, request_->folder,
                                   request_->filter, request_->fileName}
                           .join('\t')};
  }

  Reply Answer(bool accepted, const QStringList& files) {
    std::lock_guard lock(mutex_);
    if (!request_ || answer_) return Failed(QStringLiteral("no file chooser shows"));
    // A refused answer stores nothing, so the chooser keeps showing and can be answered again.
    if (accepted && files.size() > 1 && request_->kind != ui::FileDialogKind::OpenMultiple)
      return Failed(QStringLiteral("this chooser takes one file"));
    // A cancelled chooser returns no files, whatever was passed; the filter index goes back as it
    // was requested.
    answer_ = ui::FileDialogResult{accepted, accepted ? files : QStringList{}, request_->filterIndex};
    return Reply{};
  }

 private:
  std::mutex mutex_;  // guards request_ and answer_
  // Set from the moment a chooser shows until Show returns; answer_ is set only between the
  // journey's answer and that return.
  std::optional<ui::FileDialogRequest> request_;
  std::optional<ui::FileDialogResult> answer_;
};

// One chooser shared by the thread that shows it and the socket's thread that answers it; a local
// static is built once even if both arrive together.
Chooser& TheChooser() {
  static Chooser chooser;
  return chooser;
}

// The simulated phones of the bundle's mobile device library, once the program has loaded it.
Reply Phone(const QStringList& args) {
  std::string library = platform::ProgramFolder() + "MobileDevice/mobiledevice.so";
  // RTLD_NOLOAD gives a handle only if the library is already in the process, so the commands
  // reach the very phones the program sees and never load the library themselves.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return Failed(QStringLiteral("the program has not loaded the mobile device library"));
  auto symbol = [handle](const char* name) { return dlsym(handle, name); };
  QString what = args.value(1);
  Reply reply;
  if (what == "create") {
    auto create = reinterpret_cast<std::int32_t (*)(const char*)>(symbol("SimPhoneCreate"));
    // Zero means failure here, whether the symbol is absent or the call itself returned 0.
    std::int32_t id = create ? create(args.value(2).toStdString().c_str()) : 0;
    reply = id ? Reply{true, QString::number(id)} : Failed(QStringLiteral("no phone made"));
  } else if (what == "attach" || what == "detach") {
    auto call = reinterpret_cast<std::int32_t (*)(std::int32_t)>(
        symbol(what == "attach" ? "SimPhoneAttach" : "SimPhoneDetach"));
    // Here 0 from the library is success, the reverse of the id returned for "create".
    reply = call && call(args.value(2).toInt()) == 0 ? Reply{} : Failed("phone " + what + " failed");
  } else if (what == "paired") {
    auto call = reinterpret_cast<void (*)(std::int32_t, std::int32_t)>(symbol("SimPhoneSetPaired"));
    if (call) call(args.value(2).toInt(), args.value(3).toInt());
    // The control returns nothing, so the reply says only that it exists.
    reply = call ? Reply{} : Failed(QStringLiteral("no pairing control"));
  } else if (what == "fault") {
    auto call =
        reinterpret_cast<void (*)(std::int32_t, const char*, std::int32_t, std::int32_t, std::int32_t)>(
            symbol("SimPhoneSetFault"));
    if (call)
      call(args.value(2).toInt(), args.value(3).toStdString().c_str(), args.value(4).toInt(),
           args.value(5).toInt(), args.value(6).toInt());
    reply = call ? Reply{} : Failed(QStringLiteral("no fault control"));
  } else {
    reply = Failed("unknown phone command " + what);
  }
  // Even with RTLD_NOLOAD, dlopen adds a reference, which is given back here; the program's own
  // keeps the library loaded.
  dlclose(handle);
  return reply;
}

// Anything else, including a missing argument, is a plain left press.
Press PressOf(const QString& text) {
  if (text == "right") return Press::Right;
  if (text == "double") return Press::Double;
  return Press::Left;
}

Qt::KeyboardModifiers ModifiersOf(const QString& text) {
  Qt::KeyboardModifiers modifiers;
  // Looked for as parts of the text, so "ctrl+shift" sets both.
  if (text.contains("ctrl")) modifiers |= Qt::ControlModifier;
  if (text.contains("shift")) modifiers |= Qt::ShiftModifier;
  return modifiers;
}

// Runs on the socket's thread. Commands that touch widgets go through OnMain; ping, the chooser
// and the phone commands are answered on this thread. value() gives an empty string for an
// argument that was not sent, so short commands need no length check.
Reply Execute(const QStringList& args) {
  const QString command = args.value(0);
  auto main = [](auto function) { return OnMain(function); };
  if (command == "ping") return Reply{};
  if (command == "windows")
    return main([] {
      QString text;
      return Done(journey::ListWindows(text), text);
    });
  if (command == "widgets")
    return main([&] {
      QString text;
      return Done(journey::ListWidgets(args.value(1), text), text);
    });
  if (command == "click")
    return main([&] {
      return Done(journey::Click(args.value(1), PressOf(args.value(2)), ModifiersOf(args.value(3))));
    });
  if (command == "type") return main([&] { return Done(journey::Type(args.value(1), args.value(2))); });
  if (command == "key") return main([&] { return Done(journey::Key(args.value(1), args.value(2))); });
  if (command == "text")
    return main([&] {
      QString text;
      return Done(journey::ReadText(args.value(1), text), text);
    });
  if (command == "state")
    return main([&] {
      QString text;
      return Done(journey::ReadState(args.value(1), text), text);
    });
  if (command == "colours")
    return main([&] {
      int colours = 0;
      QString why = journey::CountColours(args.value(1), colours);
      // The number must be made after the count is filled, so this takes a statement of its own
      // instead of sharing one call with CountColours.
      return Done(why, QString::number(colours));
    });
  if (command == "focus")
    return main([] {
      QString text;
      return Done(journey::ReadFocus(text), text);
    });
  if (command == "focusname")
    return main([] {
      QString name;
      return Done(journey::ReadFocusName(name), name);
    });
  if (command == "geometry")
    return main([&] {
      QString text;
      return Done(journey::ReadGeometry(args.value(1), text), text);
    });
  if (command == "overlaps")
    return main([&] {
      QString text;
      return Done(journey::ReadOverlaps(args.value(1), text), text);
    });
  if (command == "dragat")
    return main([&] {
      return Done(journey::DragAt(QPoint(args.value(2).toInt(), args.value(3).toInt()), args.value(1),
                                  args.value(4).toInt(), args.value(5).toInt()));
    });
  if (command == "dragwidget")
    return main([&] {
      return Done(journey::DragWidget(args.value(1), args.value(2).toInt(), args.value(3).toInt()));
    });
  if (command == "rows")
    return main([&] {
      QString text;
      return Done(journey::ReadRows(args.value(1), text), text);
    });
  if (command == "painted")
    return main([&] {
      QString text;
      return Done(journey::ReadPaintedRows(args.value(1), text), text);
    });
  if (command == "reviewed") return main([] { return Reply{true, journey::ReviewedWindows()}; });
  if (command == "clickrow")
    return main([&] {
      return Done(journey::ClickRow(args.value(1), args.value(2), PressOf(args.value(3)),
                                    ModifiersOf(args.value(4))));
    });
  if (command == "drag")
    return main(
        [&] { return Done(journey::DragRow(args.value(1), args.value(2), args.value(3), args.value(4))); });
  if (command == "toolbutton")
    return main([&] { return Done(journey::ClickToolButton(args.value(1), args.value(2))); });
  if (command == "menu") return main([&] { return Done(journey::ClickMenuItem(args.value(1))); });
  if (command == "box")
    return main([] {
      QString text;
      return Done(journey::ReadMessageBox(text), text);
    });
  if (command == "answer") return main([&] { return Done(journey::AnswerMessageBox(args.value(1))); });
  if (command == "shot") return main([&] { return Done(journey::SaveShot(args.value(1), args.value(2))); });
  if (command == "layout")
    return main([&] {
      QString problems = journey::CheckLayout(args.value(1));
      // Layout problems come back as the text of a successful reply, so the journey has to look at
      // the text and not only at ok.
      return Reply{true, problems};
    });
  // The chooser commands rely on the Chooser's mutex and need no turn on the main thread.
  if (command == "chooser") return TheChooser().Describe();
  // Everything after the command's name is a chosen file.
  if (command == "choose") return TheChooser().Answer(true, args.mid(1));
  if (command == "cancelchooser") return TheChooser().Answer(false, {});
  if (command == "phone") return Phone(args);
  return Failed("unknown command " + command);
}

// Reads byte by byte, so nothing past the line is taken and no buffer has to live between calls.
// At the end of the stream or on an error an unfinished line is not carried out.
bool ReadLine(int fd, std::string& line) {
  line.clear();
  char c;
  while (true) {
    ssize_t n = read(fd, &c, 1);
    if (n <= 0) return false;
    if (c == '\n') return true;
    line.push_back(c);
  }
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A socket may take only part of the text, so the rest is sent in further turns.
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Answers one command at a time, in the order they come, until the other side closes the
// connection or a reply cannot be sent.
void Serve(std::string socketPath) {
  // Close-on-exec keeps the socket out of programs started from this one, which could otherwise
  // hold the connection open after it ends.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address starts zeroed and its last byte is never written, so the path stays terminated.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    std::fprintf(stderr, "journey person: cannot reach %s\n", socketPath.c_str());
    return;
  }
  std::string line;
  while (ReadLine(fd, line)) {
    QStringList args = QString::fromStdString(line).split('\t');
    // A line break ends a command, so one inside an argument travels as a backslash and an n, and
    // is restored only after the split.
    for (QString& arg : args) arg.replace("\\n", "\n");
    Reply reply = Execute(args);
    std::string payload = reply.text.toStdString();
    // The length counts UTF-8 bytes, not characters, and lets the text hold line breaks: "é" goes
    // out as "ok 2", a line break and two bytes.
    if (!WriteAll(fd, (reply.ok ? "ok " : "fail ") + std::to_string(payload.size()) + "\n" + payload)) break;
  }
  close(fd);
}

// Started with the program; the settings that brought it are taken away at once, so that
// programs the bundle starts in turn carry no person.
__attribute__((constructor)) void StartPerson() {
  // Runs while the library is being loaded, before main(); without this variable the person stays
  // away.
  const char* socketPath = std::getenv("JOURNEY_SOCKET");
  if (!socketPath) return;
  // Copied before unsetenv, because getenv points into the environment itself.
  std::string path = socketPath;
  unsetenv("JOURNEY_SOCKET");
  unsetenv("LD_PRELOAD");
  // With real choosers the person answers Qt's own file dialog through its widgets.
  const bool realChoosers = std::getenv("JOURNEY_REAL_FILE_DIALOG") != nullptr;
  unsetenv("JOURNEY_REAL_FILE_DIALOG");
  // Set before the thread starts and before main() runs, so the first chooser the program opens
  // already comes here.
  if (!realChoosers)
    ui::SetFileDialogHook([](const ui::FileDialogRequest& request) { return TheChooser().Show(request); });
  // Nobody waits for this thread: it ends with its connection or with the process, and holds its
  // own copy of the path.
  std::thread(Serve, path).detach();
}

}  // namespace

/*
 * Runs file and folder choosers and remembers where the user last chose. RunFileDialog fills in
 * the start folder, lets RunChooser show the Qt dialog or ask the hook, and then stores the folder
 * of an accepted choice. With an application present, the chooser runs through CallOnMainThread,
 * whichever thread asked. The convenience functions at the end only build a request and unpack the
 * files of the result.
 */
#include "ui/file_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <mutex>
#include <string>

#include "platform/remembered_folders.h"
#include "platform/special_folders.h"
#include "ui/main_thread.h"

namespace ui {

namespace {

std::mutex g_hookLock;  // guards g_hook
FileDialogHook g_hook;

// Turns a semicolon list into Qt's space-separated one, without duplicates: "*.mp3; *.*" becomes
// "*.mp3 *.MP3 *".
QString TranslatePatterns(const QString& patterns) {
  QStringList out;
  for (QString p : patterns.split(';', Qt::SkipEmptyParts)) {
    p = p.trimmed();
    if (p.isEmpty()) continue;
    if (p == "*.*") p = "*";
    if (!out.contains(p)) out << p;
    QString upper = p.toUpper();
    if (upper != p && !out.contains(upper)) out << upper;
  }
  return out.join(' ');
}

// These names are the keys under which folders are remembered, so changing one loses touch with
// what was stored under it. Given has no name, and without rememberAs such a request neither reads
// nor stores a folder.
QString StartName(FileDialogStart start) {
  switch (start) {
    case FileDialogStart::Music:
      return QStringLiteral("music");
    case FileDialogStart::Videos:
      return QStringLiteral("videos");
    case FileDialogStart::Pictures:
      return QStringLiteral("pictures");
    case FileDialogStart::Documents:
      return QStringLiteral("documents");
    case FileDialogStart::Given:
      break;
  }
  return QString();
}

std::string StartFolder(FileDialogStart start) {
  switch (start) {
    case FileDialogStart::Music:
      return platform::MusicFolder();
    case FileDialogStart::Videos:
      return platform::VideosFolder();
    case FileDialogStart::Pictures:
      return platform::PicturesFolder();
    case FileDialogStart::Documents:
      return platform::DocumentsFolder();
    case FileDialogStart::Given:
      break;
  }
  return {};
}

QString MemoryName(const FileDialogRequest& request) {
  return request.rememberAs.isEmpty() ? StartName(request.startIn) : request.rememberAs;
}

// The chooser itself, or the hook that stands in for it.
FileDialogResult RunChooser(const FileDialogRequest& request);

// The request with the folder it starts in.
FileDialogRequest WithStartFolder(const FileDialogRequest& request) {
  // Only the folder changes in the copy. startIn and rememberAs stay as asked, so RememberChoice
  // later arrives at the same memory name.
  FileDialogRequest resolved = request;
  const QString memory = MemoryName(request);
  const std::string last =
      memory.isEmpty() ? std::string() : platform::RememberedFolder(memory.toStdString());
  if (!last.empty())
    resolved.folder = QString::fromStdString(last);
  else if (resolved.folder.isEmpty())
    resolved.folder = QString::fromStdString(StartFolder(request.startIn));
  return resolved;
}

// Keeps the folder of what the user chose for the next chooser of its kind.
void RememberChoice(const FileDialogRequest& request, const FileDialogResult& result) {
  const QString memory = MemoryName(request);
  // A cancelled or empty choice leaves the folder remembered earlier in place.
  if (memory.isEmpty() || !result.accepted || result.files.isEmpty() || result.files.first().isEmpty())
    return;
  const QString chosen = result.files.first();
  // A chosen folder is kept itself, since absolutePath would give its parent. For files the
  // containing folder counts: "/music/set/a.wav" stores "/music/set". With several files the first
  // one decides.
  const QString folder = request.kind == FileDialogKind::Folder ? chosen : QFileInfo(chosen).absolutePath();
  platform::RememberFolder(memory.toStdString(), folder.toStdString());
}

}  // namespace

QString TranslateFilter(const QString& filter) {
  QStringList parts = filter.split('|');
  QStringList out;
  // Parts are taken in pairs, so a last description without patterns is ignored.
  // "Audio|*.wav|All|*.*" becomes "Audio (*.wav *.WAV);;All (*)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i].trimmed();
    QString patterns = TranslatePatterns(parts[i + 1]);
    if (patterns.isEmpty()) continue;
    // An entry without a description shows its patterns as the description.
    out << (desc.isEmpty() ? patterns : desc) + " (" + patterns + ")";
  }
  return out.join(";;");
}

void SetFileDialogHook(FileDialogHook hook) {
  std::lock_guard<std::mutex> lock(g_hookLock);
  g_hook = std::move(hook);
}

FileDialogResult RunFileDialog(const FileDialogRequest& asked) {
  const FileDialogRequest request = WithStartFolder(asked);
  FileDialogResult result = RunChooser(request);
  RememberChoice(request, result);
  return result;
}

namespace {

FileDialogResult RunChooser(const FileDialogRequest& request) {
  FileDialogResult result;
  // Copies the hook under the lock and calls it after the lock is released, so a hook may itself
  // call SetFileDialogHook without blocking on the mutex.
  auto currentHook = [] {
    std::lock_guard<std::mutex> lock(g_hookLock);
    return g_hook;
  };
  // Qt widgets need an application, so without one only the hook can answer, on the calling
  // thread. With no hook either, the result is a cancelled one.
  if (!QCoreApplication::instance()) {
    FileDialogHook hook = currentHook();
    if (hook) result = hook(request);
    if (result.files.isEmpty()) result.accepted = false;
    return result;
  }
  // The lambda works on result and request by reference, and result is read right after, so this
  // relies on the call returning only when the lambda has finished.
  CallOnMainThread([&] {
    FileDialogHook hook = currentHook();
    if (hook) {
      result = hook(request);
      // Leaves only the lambda; the check for an empty file list below still applies to the hook's
      // answer.
      return;
    }
    QFileDialog dialog(request.owner, request.title, request.folder);
    QStringList filters = TranslateFilter(request.filter).split(";;", Qt::SkipEmptyParts);
    switch (request.kind) {
      case FileDialogKind::Open:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
      case FileDialogKind::OpenMultiple:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
      case FileDialogKind::Save:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        break;
      case FileDialogKind::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (request.kind != FileDialogKind::Folder && !filters.isEmpty()) {
      dialog.setNameFilters(filters);
      // Callers count from 1 and the list from 0, so 2 selects filters[1]. An index out of range
      // leaves Qt's own selection.
      int index = request.filterIndex - 1;
      if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
    }
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    // On cancel the result keeps its defaults: not accepted, no files, filter index 1.
    if (dialog.exec() != QDialog::Accepted) return;
    result.accepted = true;
    result.files = dialog.selectedFiles();
    // Back to counting from 1. indexOf gives -1 when the filter is not in the list, as for
    // folders, and the index then becomes 0.
    result.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  });
  if (result.files.isEmpty()) result.accepted = false;
  return result;
}

}  // namespace

QStringList OpenFileNames(QWidget* owner, const QString& title, const QString& filter, const QString& folder,
                          FileDialogStart startIn) {
  // rememberAs stays empty, so the remembered folder goes by startIn alone.
  return RunFileDialog({FileDialogKind::OpenMultiple, owner, title, filter, folder, QString(), 1, startIn})
      .files;
}

QString OpenFileName(QWidget* owner, const QString& title, const QString& filter, const QString& folder) {
  // startIn stays Given, so the caller's folder is used as it is and the choice is not remembered.
  QStringList files = RunFileDialog({FileDialogKind::Open, owner, title, filter, folder, QString(), 1}).files;
  return files.isEmpty() ? QString() : files.front();
}

QString SaveFileName(QWidget* owner, const QString& title, const QString& filter, const QString& fileName) {
  QStringList files =
      RunFileDialog({FileDialogKind::Save, owner, title, filter, QString(), fileName, 1}).files;
  return files.isEmpty() ? QString() : files.front();
}

QString SelectFolder(QWidget* owner, const QString& title, const QString& folder, FileDialogStart startIn) {
  QStringList files =
      RunFileDialog({FileDialogKind::Folder, owner, title, QString(), folder, QString(), 1, startIn}).files;
  return files.isEmpty() ? QString() : files.front();
}

}  // namespace ui

#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace ui {

// Turns a filter text "desc|pattern;pattern|desc|pattern" into Qt's "desc (pattern pattern);;...".
// "*.*" becomes "*", so files without an extension show too, and each extension pattern also
// matches its upper-case form, since the names on this platform are case-sensitive.
QString TranslateFilter(const QString& filter);

enum class FileDialogKind { Open, OpenMultiple, Save, Folder };

// The user's folder for a kind of file (XDG user folders), where a chooser for it starts.
enum class FileDialogStart { Given, Music, Videos, Pictures, Documents };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  QWidget* owner = nullptr;
  QString title;
  QString filter;  // as the caller wrote it, before translation
  QString folder;  // start folder
  QString fileName;
  int filterIndex = 1;  // 1-based, as the callers count
  // Where the chooser starts: the folder last chosen under `rememberAs` (which defaults to the
  // name of `startIn`), else `folder`, else the user's folder of `startIn`. What the user
  // chooses is remembered under that name (platform/remembered_folders).
  FileDialogStart startIn = FileDialogStart::Given;
  QString rememberAs = {};
};

struct FileDialogResult {
  bool accepted = false;
  QStringList files;  // the chosen files, or the chosen folder
  int filterIndex = 1;
};

FileDialogResult RunFileDialog(const FileDialogRequest& request);

// Convenience forms; an empty result means cancelled.
QStringList OpenFileNames(QWidget* owner, const QString& title, const QString& filter,
                          const QString& folder = QString(),
                          FileDialogStart startIn = FileDialogStart::Given);
QString OpenFileName(QWidget* owner, const QString& title, const QString& filter,
                     const QString& folder = QString());
QString SaveFileName(QWidget* owner, const QString& title, const QString& filter,
                     const QString& fileName = QString());
QString SelectFolder(QWidget* owner, const QString& title, const QString& folder = QString(),
                     FileDialogStart startIn = FileDialogStart::Given);

// Replaces the dialogs by a function (tests answer dialogs this way); empty restores them.
using FileDialogHook = std::function<FileDialogResult(const FileDialogRequest&)>;
void SetFileDialogHook(FileDialogHook hook);

}  // namespace ui

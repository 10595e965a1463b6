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

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  QWidget* owner = nullptr;
  QString title;
  QString filter;  // as the caller wrote it, before translation
  QString folder;  // start folder
  QString fileName;
  int filterIndex = 1;  // 1-based, as the callers count
};

struct FileDialogResult {
  bool accepted = false;
  QStringList files;  // the chosen files, or the chosen folder
  int filterIndex = 1;
};

FileDialogResult RunFileDialog(const FileDialogRequest& request);

// Convenience forms; an empty result means cancelled.
QStringList OpenFileNames(QWidget* owner, const QString& title, const QString& filter,
                          const QString& folder = QString());
QString OpenFileName(QWidget* owner, const QString& title, const QString& filter,
                     const QString& folder = QString());
QString SaveFileName(QWidget* owner, const QString& title, const QString& filter,
                     const QString& fileName = QString());
QString SelectFolder(QWidget* owner, const QString& title, const QString& folder = QString());

// Replaces the dialogs by a function (tests answer dialogs this way); empty restores them.
using FileDialogHook = std::function<FileDialogResult(const FileDialogRequest&)>;
void SetFileDialogHook(FileDialogHook hook);

}  // namespace ui

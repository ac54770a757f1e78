#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "db/Result.h"

// Shows an error message to the user (a platform error dialog with one OK button in the
// windowed program). Installed by the program; tests install their own.
using ErrorDialogFn = std::function<void(const QString& message)>;

// True when `target` exists, or when `source` exists and was copied to `target`. Otherwise shows
// `message` through `showError` when it is not empty, creates an empty `target` when
// `createEmpty`, and returns false.
bool EnsureSettingsFile(const QString& target, const QString& source, const QString& message,
                        bool createEmpty, const ErrorDialogFn& showError);

// Takes the group's and others' permission bits away from the settings directory `dir` and from
// every file and folder below it (symbolic links are left alone). Returns the paths that were
// changed, relative to `dir` ("." for the directory itself), in the order met.
QStringList TightenSettingsFiles(const QString& dir);
// The status text that reports the paths TightenSettingsFiles() changed.
QString TightenedFilesText(const QStringList& paths);

// Renames a damaged file to "<path>.damaged-<yyyyMMdd-HHmmss>" (with "-2", "-3", ... when that
// name is taken), so that it is kept but no longer used. Returns the new path.
db::Result<QString> MoveDamagedFileAside(const QString& path);

// True when files can be created in `dir`: not so on a read-only file system or in a folder the
// user may not write.
bool FolderIsWritable(const QString& dir);
// Copies the files and folders below `from` into the existing folder `to` (symbolic links are
// left out); the copies are the user's alone. Fails on the first file that cannot be copied.
db::Result<> CopyFolderContents(const QString& from, const QString& to);
// What the window says when the settings folder `dir` is read-only and the program works on the
// copy in `copy`.
QString ReadOnlySettingsText(const QString& dir, const QString& copy);

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "db/Result.h"

// The files behind SQL tabs. A tab the user never saved keeps its text in an automatic file in the
// settings directory, named after the tab caption plus ".sql"; any other file is a user file and
// is written only on an explicit save.

// Settings directory + caption + ".sql".
QString AutomaticFileName(const QString& settingsDir, const QString& caption);

// The file's directory is the settings directory (compared ignoring case; `settingsDir` may end
// with a delimiter or not).
bool IsInSettingsDir(const QString& path, const QString& settingsDir);

// The caption of a new tab for `name` (a file path or a bare caption such as "Query3"): the file
// name without directory and extension for a file in the settings directory, otherwise `name`
// itself (a user file's caption is corrected when its file name is set).
QString TabCaptionForName(const QString& name, const QString& settingsDir);

// The tab number of an automatic query file: the number of the first match of "Query(\d+)\.sql"
// (ignoring case) in the file name, for a file in the settings directory. Nothing otherwise, or
// when the number does not fit an int.
std::optional<int> AutomaticTabNumber(const QString& path, const QString& settingsDir);

// A catalogue-query replacement ("db" + driver id + ".sql") in the settings directory. It is
// the user's own file even though it lies there: never reopened as a tab, never deleted.
bool IsCatalogReplacementFile(const QString& path, const QString& settingsDir);

// Deletes `path` only when it lies in the settings directory and is not a catalogue-query
// replacement; a user file is never deleted. True when the file is gone afterwards.
bool DeleteAutomaticFile(const QString& path, const QString& settingsDir);

// The next tab number above `counter` whose automatic file "Query<N>.sql" does not exist in the
// settings directory, so a new tab never takes over a file that holds someone's text.
int NextFreeTabNumber(int counter, const QString& settingsDir);

// Largest file an editor tab loads.
constexpr qint64 kMaxTabFileSize = qint64(256) * 1024 * 1024;

// A tab file's text as read from disk.
struct TabFileText {
    QString text;
    QString error; // empty on success
};

// Reads a tab file: a byte-order mark selects its Unicode encoding; without one the locale's
// encoding is used, and bytes that are not valid in it make the whole file read as Latin-1 so
// that saving it again keeps every character. Files larger than kMaxTabFileSize are refused.
TabFileText ReadTabFile(const QString& path);

// Writes `text` as UTF-8 without byte-order mark through a temporary file in the same folder and
// a rename, so the old content stays whole until the new one is complete.
db::Result<> WriteTabFile(const QString& path, const QString& text);

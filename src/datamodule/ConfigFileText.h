#pragma once

#include <QString>
#include <QStringList>

#include "db/Result.h"

// Saving a configuration file from the configuration viewer.
class ConfigFileText {
public:
    // The lines as saved: when the first line holds "[", an empty line goes above it, so a saved
    // file never starts with a section header (a file that already starts with an empty line is
    // left as it is).
    static QStringList LinesForSaving(const QStringList& lines);
    // Writes the lines (LinesForSaving applied) in UTF-8 without byte-order mark, each followed
    // by the platform's line break.
    static db::Result<> Save(const QString& path, const QStringList& lines);
    // The lines of a file (its byte-order mark, or the locale's encoding without one); empty when
    // it does not exist.
    static QStringList Load(const QString& path);
};

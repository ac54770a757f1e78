#pragma once

#include <QString>

#include "db/Result.h"

// The ".sql" file type of the desktop (freedesktop.org): a desktop entry and the program icon for
// the current user, the entry made the default application of "application/sql" with `xdg-mime
// default`, and the desktop database refreshed. Opening a ".sql" file from the desktop then starts
// the program with the file's path as its first argument.
struct SqlFileAssociation {
    QString executable; // full path of the program
    QString iconFile;   // the program icon (SVG) to install; none when empty or missing
    QString dataHome;   // $XDG_DATA_HOME, or ~/.local/share when empty

    static constexpr const char* kDesktopFile = "skarvo.desktop";
    static constexpr const char* kMimeType = "application/sql";

    // The desktop entry's text for `executable`.
    static QString DesktopEntryText(const QString& executable);
    // The data home in use: `dataHome`, $XDG_DATA_HOME or ~/.local/share.
    QString EffectiveDataHome() const;

    // Writes the entry and the icon, runs `xdg-mime default` and `update-desktop-database`.
    // A missing update-desktop-database is no failure (the desktop reads the entry anyway); every
    // other step that fails gives its error and stops (files already written stay).
    db::Result<> Associate() const;
};

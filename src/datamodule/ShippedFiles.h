#pragma once

#include <QString>

// The folder of the files shipped with the program (skvo.db, the word lists, the definition
// files, the demo database, the icon). In the build tree and in a portable copy they lie beside
// the executable; an installation (cmake --install, the Debian package) keeps them in
// <prefix>/share/skarvo beside <prefix>/bin. Without trailing separator.
QString ShippedFilesDir(const QString& executableDir);

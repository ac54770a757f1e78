#pragma once

#include <QString>

// The font family the SQL editors use for the configured `family`: that family when it is
// installed, otherwise (an empty setting, a family of another system such as "Consolas", or an
// alias such as "Sans Serif") the system's fixed-width family, so code never shows in a
// proportional font by accident.
QString SQLFontFamily(const QString& family);

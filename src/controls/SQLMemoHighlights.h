#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class TDM;
class TQoMemo;

// Theme colours of the SQL editor (also used by the script mapper's template).
struct SQLMemoColors {
    QColor keyWord, function, comment, strConst, digits, foundText, currLine, text;
};
SQLMemoColors SQLMemoThemeColors(bool dark);

// Configures an editor for SQL: markers of strings and comments, block selection, and the keyword
// and function lists read from "Keywords.ini" and "Functions.ini" of the settings directory (that
// of `dm`, or `settingsDir` with a trailing delimiter). Installs the style step below as the
// editor's OnApplyStyle and runs it once; with `dm` the style takes the SQL font of its settings
// each time it is applied (without, the default SQL font family).
void InitSQLMemoHighlights(TQoMemo& memo, TDM* dm);
void InitSQLMemoHighlights(TQoMemo& memo, const QString& settingsDir);

// `base` with the SQL font of the settings of `dm` (family and size; the family falls back to an
// installed monospace one; without `dm`, the default family and the size of `base`).
QFont SQLFontOf(TDM* dm, QFont base);

// The SQL editor's style: the theme's colours, the SQL font when given (with none, the editor's
// font in the default SQL font family), and exactly two special rules: the
// cross-DBMS table reference framed by a dashed stroke in the function colour, and the script
// command in the digit colour. Applying it again replaces the rules.
void ApplySQLMemoStyle(TQoMemo& memo, bool dark, const std::optional<QFont>& sqlFont = std::nullopt);

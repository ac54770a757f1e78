#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class TQoMemo;

// Theme colours of the SQL editor (also used by the script mapper's template).
struct SQLMemoColors {
    QColor keyWord, function, comment, strConst, digits, foundText, currLine, text;
};
SQLMemoColors SQLMemoThemeColors(bool dark);

// Configures an editor for SQL: markers of strings and comments, block selection, and the keyword
// and function lists read from "Keywords.ini" and "Functions.ini" of the settings directory (the
// data module's, or `settingsDir` with a trailing delimiter). Installs the style step below as the
// editor's OnApplyStyle and runs it once.
void InitSQLMemoHighlights(TQoMemo& memo);
void InitSQLMemoHighlights(TQoMemo& memo, const QString& settingsDir);

// The SQL editor's style: the theme's colours, the SQL font of the options when given (or, with
// none, of the data module's settings when there is one), and exactly two special rules: the
// cross-DBMS table reference framed by a dashed stroke in the function colour, and the script
// command in the digit colour. Applying it again replaces the rules.
void ApplySQLMemoStyle(TQoMemo& memo, bool dark, const std::optional<QFont>& sqlFont = std::nullopt);

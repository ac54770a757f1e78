/*
 * Sets up highlighting for the SQL editors. The word delimiters, quote and comment syntax, and the
 * keyword and function lists come from the settings directory. A style hook then applies the theme
 * colours, the SQL font and two special patterns each time the memo's style is applied. The TDM
 * overload takes the font family and size from the settings. The directory overload keeps the
 * memo's size and only replaces the family.
 */
#include "SQLMemoHighlights.h"

#include "controls/Theme.h"
#include "controls/SQLFontFamily.h"
#include "controls/TQoMemo.h"
#include "datamodule/TDM.h"
#include "text/TableReferences.h"

SQLMemoColors SQLMemoThemeColors(bool dark)
{
    SQLMemoColors c;
    // Only the keyword, comment, string, found-text, current-line and text colours depend on the
    // theme; the function and digit colours are the same in both.
    c.keyWord = QColor::fromRgba(dark ? 0xFF1E90FF : 0xFF4169E1);
    c.function = QColor::fromRgba(0xFFFF00FF);
    c.comment = QColor::fromRgba(dark ? 0xFF228B22 : 0xFF008000);
    c.strConst = QColor::fromRgba(dark ? 0xFFE33758 : 0xFFFF0000);
    c.digits = QColor::fromRgba(0xFF008080);
    c.foundText = QColor::fromRgba(dark ? 0xFFB8860B : 0xFFFFD700);
    c.currLine = QColor::fromRgba(dark ? 0xFF808080 : 0xFFD3D3D3);
    c.text = QColor::fromRgba(dark ? 0xFFF8F8FF : 0xFF000000);
    return c;
}

namespace {
void InitSQLMemoLists(TQoMemo& memo, const QString& settingsDir)
{
    TQoHighlightOptions& o = memo.HighlightOptions();
    o.SetWordDelims(QStringLiteral(" '/*(),=;:^\t"));
    o.SetStringConst(QStringLiteral("'"));
    o.SetSingleLineCommentRegEx(QStringLiteral("--"));
    o.SetMultiLineCommentStart(QStringLiteral("/*"));
    o.SetMultiLineCommentEnd(QStringLiteral("*/"));
    o.SetMLCommOnSingleLineRegEx(QStringLiteral("/\\*.*?\\*/"));
    o.SetMLStrConstOnSingleLineRegEx(QStringLiteral("'.*?'"));
    memo.SetAllowBlockSelection(true);
    if (!settingsDir.isEmpty()) {
        // A missing list leaves the editor without keywords (or functions); start-up reports it.
        (void)o.KeyWords().loadFromFile(settingsDir + QStringLiteral("Keywords.ini"));
        // Each list goes through ClearSyntaxHLList right after loading, and Changed() is called
        // after both. With an empty settings directory, neither list is loaded.
        TQoHighlightOptions::ClearSyntaxHLList(o.KeyWords());
        (void)o.Functions().loadFromFile(settingsDir + QStringLiteral("Functions.ini"));
        TQoHighlightOptions::ClearSyntaxHLList(o.Functions());
        o.Changed();
    }
}
} // namespace

void InitSQLMemoHighlights(TQoMemo& memo, TDM* dm)
{
    InitSQLMemoLists(memo, dm ? dm->SettingsDir() : QString());
    // The hook captures the TDM pointer, so `dm` must outlive the memo's hook. The theme is read
    // on every ApplyStyle, so a theme switch shows at the next call.
    memo.OnApplyStyle = [dm](TQoMemo& m) { ApplySQLMemoStyle(m, Theme::isDark(), SQLFontOf(dm, m.font())); };
    memo.ApplyStyle();
}

void InitSQLMemoHighlights(TQoMemo& memo, const QString& settingsDir)
{
    InitSQLMemoLists(memo, settingsDir);
    memo.OnApplyStyle = [](TQoMemo& m) { ApplySQLMemoStyle(m, Theme::isDark()); };
    memo.ApplyStyle();
}

QFont SQLFontOf(TDM* dm, QFont base)
{
    // Without `dm` the configured family is empty, so the system's fixed-width family is used and
    // `base` keeps its point size.
    base.setFamily(SQLFontFamily(dm ? dm->settings().sqlFontFamily : QString()));
    if (dm)
        base.setPointSize(dm->settings().sqlFontSize);
    return base;
}

void ApplySQLMemoStyle(TQoMemo& memo, bool dark, const std::optional<QFont>& sqlFont)
{
    const SQLMemoColors c = SQLMemoThemeColors(dark);
    TQoHighlightOptions& o = memo.HighlightOptions();
    o.SetColorKeyWord(c.keyWord);
    o.SetColorFunction(c.function);
    o.SetColorComment(c.comment);
    o.SetColorStrConst(c.strConst);
    o.SetColorDigits(c.digits);
    memo.SetFoundTextColor(c.foundText);
    memo.SetCurrLineColor(c.currLine);
    memo.SetTextColor(c.text);

    // Without an explicit font, only the family is replaced; the memo's current size stays.
    if (sqlFont) {
        memo.setFont(*sqlFont);
    } else {
        memo.setFont(SQLFontOf(nullptr, memo.font()));
    }

    // Table references get the function colour plus a dashed frame pen of the same colour. The
    // second rule sets only a text colour, so it has no frame.
    TSpecialHL reference;
    reference.RegEx = TableReferencePattern();
    reference.TextColor = c.function;
    QPen dashed(c.function);
    dashed.setStyle(Qt::DashLine);
    reference.RectBrush = dashed;
    TSpecialHL command;
    command.RegEx = QStringLiteral("{\\$CMD\\s+(.*)}");
    command.TextColor = c.digits;
    memo.SetSpecialHL({reference, command});
}

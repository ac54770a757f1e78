#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the SQL font dialog lists and preselects, apart from any widget.
namespace text {

// The sizes offered for the SQL font.
const QList<int>& FontDialogSizes();

// Installed families sorted without regard to case, later duplicates (ignoring case) dropped.
QStringList SortedFontFamilies(const QStringList& families);

// The family to preselect: the current editor's family (none without a tab, which asks for
// "Consolas"); when that is not installed "Courier New"; when neither is, `monospaceFallback`
// (the platform's fixed-width family). Names compare without regard to case and the installed
// spelling is returned.
QString PreselectedFontFamily(const QStringList& installed, const std::optional<QString>& editorFamily,
                              const QString& monospaceFallback);

// Index in FontDialogSizes() of `size`, -1 when it is not offered.
int FontSizeIndex(int size);

} // namespace text

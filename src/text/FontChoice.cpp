/*
 * Helpers for the SQL font dialog: a fixed list of sizes, a sorted and deduplicated list of
 * families, and the family and size to preselect. PreselectedFontFamily tries its candidates in
 * order through installedSpelling, and FontSizeIndex looks sizes up in the same static list the
 * dialog shows.
 */
#include "FontChoice.h"

#include <QSet>

#include <algorithm>

namespace text {

const QList<int>& FontDialogSizes()
{
    static const QList<int> sizes{8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 32, 48, 64};
    return sizes;
}

QStringList SortedFontFamilies(const QStringList& families)
{
    QStringList sorted = families;
    // A stable sort keeps case-equal families in input order, so the first spelling of each is the
    // one kept below; "arial" after "Arial" is dropped.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList out;
    QSet<QString> seen;
    for (const QString& f : std::as_const(sorted)) {
        const QString key = f.toCaseFolded();
        if (!seen.contains(key)) {
            seen.insert(key);
            out << f;
        }
    }
    return out;
}

namespace {
std::optional<QString> installedSpelling(const QStringList& installed, const QString& family)
{
    for (const QString& f : installed)
        if (f.compare(family, Qt::CaseInsensitive) == 0)
            return f;
    return std::nullopt;
}
} // namespace

QString PreselectedFontFamily(const QStringList& installed, const std::optional<QString>& editorFamily,
                              const QString& monospaceFallback)
{
    // The fallback is tried last so its installed spelling is used when present; when nothing
    // matches, it is returned as passed.
    for (const QString& wanted : {editorFamily.value_or(QStringLiteral("Consolas")), QStringLiteral("Courier New"),
                                  monospaceFallback})
        if (const auto f = installedSpelling(installed, wanted))
            return *f;
    return monospaceFallback;
}

int FontSizeIndex(int size)
{
    return int(FontDialogSizes().indexOf(size));
}

} // namespace text

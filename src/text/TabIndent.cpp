/*
 * Builds a multi-line selection's tab-indented replacement and counts the tabs it inserts.
 */
#include "TabIndent.h"

namespace text {

TabIndentResult indentSelectedText(const QString& selected)
{
    TabIndentResult r;
    r.text.reserve(selected.size() + 16);
    r.text.append(QLatin1Char('\t'));
    r.added = 1;
    for (qsizetype i = 0; i < selected.size(); ++i) {
        const QChar c = selected.at(i);
        r.text.append(c);
        // A trailing line break gets no tab, which leaves the following line unindented.
        if (c == QLatin1Char('\n') && i + 1 < selected.size()) {
            r.text.append(QLatin1Char('\t'));
            ++r.added;
        }
    }
    return r;
}

} // namespace text

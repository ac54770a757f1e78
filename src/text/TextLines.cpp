/*
 * Splits text into lines at CR LF, LF or CR, and trims characters of code below 33 from both ends
 * of a view without copying it.
 */
#include "TextLines.h"

namespace text {

QStringList splitTextLines(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out << text.mid(start, i - start);
            // A CR directly followed by LF is one line end, so the LF is skipped instead of
            // producing an empty line.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // Text after the last line end is the final line. Empty text gives an empty list.
    if (start < n)
        out << text.mid(start);
    return out;
}

QStringView trimControl(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() < 33)
        ++b;
    while (e > b && s.at(e - 1).unicode() < 33)
        --e;
    return s.mid(b, e - b);
}

} // namespace text

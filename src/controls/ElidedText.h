#pragma once

#include <QString>

class QFontMetricsF;

// `text` as it fits into `width` with font metrics `fm`: whole when it fits, otherwise cut at
// its end and marked with "…", so that a value too wide for its cell never shows as a shorter
// value (1500000 clipped to "1500"). Very long texts are measured only as far as can be seen.
QString ElidedText(const QString& text, const QFontMetricsF& fm, qreal width);

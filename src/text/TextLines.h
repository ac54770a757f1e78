#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace text {

// The lines of a text (CR LF, LF or CR line ends); a final line end adds no empty line.
QStringList splitTextLines(const QString& text);

// `s` without leading and trailing characters of code below 33.
QStringView trimControl(QStringView s);

} // namespace text

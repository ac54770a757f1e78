/*
 * Reads and writes a configuration file as a list of lines. Loading decodes by byte-order mark,
 * and saving writes UTF-8 through an atomic file write.
 */
#include "ConfigFileText.h"

#include <QFile>

#include "TDM.h"
#include "text/AtomicFileWrite.h"
#include "text/TextCodec.h"

QStringList ConfigFileText::LinesForSaving(const QStringList& lines)
{
    QStringList out = lines;
    if (!out.isEmpty() && out.first().contains(QLatin1Char('[')))
        out.prepend(QString());
    return out;
}

db::Result<> ConfigFileText::Save(const QString& path, const QStringList& lines)
{
    QString text;
    for (const QString& line : LinesForSaving(lines))
        text += line + LineBreak();
    if (const QString failure = text::writeFileAtomically(path, text.toUtf8()); !failure.isEmpty())
        return db::Error::make(failure);
    return db::Ok();
}

QStringList ConfigFileText::Load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = text::decodeFileText(f.readAll());
    // CRLF is replaced before a lone CR, so each CRLF pair becomes one newline, not two. A final
    // break drops the empty last entry, but an empty file still gives one empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    return lines;
}

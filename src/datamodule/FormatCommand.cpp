/*
 * Turns the command-line options into a streaming SQL formatting run. FormatDialectFamily maps the
 * -dialect name to a family. RunFormatCommand checks the width and dialect, then opens the named
 * file or falls back to the input device. It pulls text in pieces from a ScriptSource and pushes
 * them into a SqlFormatStream, which writes UTF-8 to `out` through one callback. The stream is
 * built only once the input's first line break is known, because its options carry that break;
 * text read before then is held aside.
 */
#include "FormatCommand.h"

#include <QFile>

#include "db/ScriptSource.h"
#include "db/SqlLexicon.h"
#include "text/SqlFormatStream.h"
#include "text/TextCodec.h"

namespace {

// Counts the display columns of a line in a fixed-width font, with a tab advancing to the next
// multiple of four: at column 5 a tab gives 8, and at column 4 it also gives 8, not 4.
qreal fixedWidthColumns(const QString& line)
{
    qsizetype col = 0;
    for (QChar c : line)
        col = c == u'\t' ? (col / 4 + 1) * 4 : col + 1;
    return qreal(col);
}

// The line break of the text so far: "\r\n" after a CR, "\n" after a line feed; empty when the
// text holds none yet.
QString firstLineBreak(QStringView text)
{
    for (const QChar c : text) {
        if (c == u'\r')
            return QStringLiteral("\r\n");
        if (c == u'\n')
            return QStringLiteral("\n");
    }
    return {};
}

} // namespace

std::optional<db::SqlFamily> FormatDialectFamily(const QString& name)
{
    using db::SqlFamily;
    // Each family has three accepted names, checked in table order; the first case-insensitive
    // match wins. The empty name belongs to the standard family, so an unset -dialect formats
    // standard SQL.
    static const struct {
        const char* names[3];
        SqlFamily family;
    } dialects[] = {
        {{"", "std", "standard"}, SqlFamily::Standard},
        {{"pg", "postgres", "postgresql"}, SqlFamily::PostgreSQL},
        {{"mysql", "mariadb", "my"}, SqlFamily::MySQL},
        {{"sqlite", "sqlite3", "lite"}, SqlFamily::SQLite},
        {{"fb", "firebird", "ib"}, SqlFamily::Firebird},
        {{"mssql", "sqlserver", "tsql"}, SqlFamily::SqlServer},
        {{"ora", "oracle", "plsql"}, SqlFamily::Oracle},
    };
    for (const auto& d : dialects)
        for (const char* n : d.names)
            if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                return d.family;
    return std::nullopt;
}

int RunFormatCommand(const CommandLine& cl, QIODevice& out, QTextStream& err, QIODevice& in)
{
    // Used when -width is not given. A given value must parse as a whole number above zero, so
    // "0", "-5" or "abc" end the run with 0.
    int width = 100;
    if (!cl.formatWidth.isEmpty()) {
        bool ok = false;
        width = cl.formatWidth.toInt(&ok);
        if (!ok || width <= 0) {
            err << QStringLiteral("The width \"%1\" is not a positive number.").arg(cl.formatWidth) << Qt::endl;
            return 0;
        }
    }
    const std::optional<db::SqlFamily> family = FormatDialectFamily(cl.formatDialect);
    if (!family) {
        err << QStringLiteral("The dialect \"%1\" is not one of pg, mysql, sqlite, fb, mssql, ora.").arg(cl.formatDialect)
            << Qt::endl;
        return 0;
    }
    QFile file(cl.formatFile);
    // Standard input unless a file is named; in that case `file` stays unopened.
    QIODevice* source = &in;
    if (!cl.formatFile.isEmpty()) {
        if (!file.open(QIODevice::ReadOnly)) {
            err << QStringLiteral("Cannot read the file \"%1\": %2").arg(cl.formatFile, file.errorString()) << Qt::endl;
            return 0;
        }
        source = &file;
    }

    text::SqlFormatOptions options;
    options.width = fixedWidthColumns;
    options.viewportWidth = width;
    options.rules = db::sqlRegionRules(*family);
    bool writeFailed = false;
    // Once a write comes up short the flag stays set, and the short-circuit stops later pieces
    // from being written. The failure is reported only after the stream has finished.
    const auto write = [&](QStringView piece) {
        const QByteArray bytes = text::encodeUtf8Escaped(piece);
        writeFailed = writeFailed || out.write(bytes) != bytes.size();
    };
    std::optional<text::SqlFormatStream> stream;
    db::ScriptSource reader(source, 1 << 18);
    QString pending; // read before the first line break is known
    QString piece;
    while (reader.read(piece)) {
        // Until a line break turns up, pieces pile up in `pending`. The first break found fixes
        // the stream's line break, and everything held so far goes in as one write; later pieces
        // pass straight through.
        if (!stream) {
            pending += piece;
            const QString lineBreak = firstLineBreak(pending);
            if (!lineBreak.isEmpty()) {
                options.lineBreak = lineBreak;
                stream.emplace(options, write);
                stream->write(pending);
                pending.clear();
            }
        } else {
            stream->write(piece);
        }
        piece.clear();
    }
    if (reader.failed()) {
        err << QStringLiteral("Cannot read the file \"%1\": %2")
                   .arg(cl.formatFile.isEmpty() ? QStringLiteral("-") : cl.formatFile, reader.errorText())
            << Qt::endl;
        return 0;
    }
    // Input ended before any break, including empty input. The stream is built now so that the
    // held text is still formatted and finished.
    if (!stream) {
        options.lineBreak = QStringLiteral("\n"); // no line break in the input: no CR either
        stream.emplace(options, write);
        stream->write(pending);
    }
    // Flushes what the stream still holds. This can write, so the write check has to come after
    // it.
    stream->finish();
    if (writeFailed) {
        err << QStringLiteral("The output could not be written: %1").arg(out.errorString()) << Qt::endl;
        return 0;
    }
    return 1;
}

/*
 * Turns the process arguments into a CommandLine. Only argument 1 selects the mode, and the modes
 * are checked in this order: an existing file opens at startup, "-format" collects its options,
 * and "-scriptfile" sets up the console runner. Any other argument keeps the defaults.
 */
#include "CommandLine.h"

QString TrimControl(const QString& text)
{
    qsizetype start = 0, end = text.size();
    // Codes up to 32 cover the space and all C0 control characters.
    while (start < end && text[start].unicode() <= 32)
        ++start;
    while (end > start && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

CommandLine ParseCommandLine(const QStringList& args,
                             const std::function<bool(const QString&)>& isFile)
{
    CommandLine cl;
    QStringList trimmed;
    for (const QString& a : args)
        trimmed << TrimControl(a);
    const QString first = trimmed.value(1);
    const QString kSwitch = QStringLiteral("-scriptfile");

    // The file test comes first, so an existing file named like a switch is opened rather than
    // taken as that switch.
    if (!first.isEmpty() && isFile && isFile(first)) {
        cl.startupFile = first;
        return cl;
    }
    if (first.compare(QStringLiteral("-format"), Qt::CaseInsensitive) == 0) {
        cl.formatSql = true;
        cl.showSplash = false;
        for (qsizetype i = 2; i < trimmed.size(); ++i) {
            // An option at the end without its value gets "?". The first other argument becomes
            // the file, and later ones are ignored.
            if (trimmed[i].compare(QStringLiteral("-width"), Qt::CaseInsensitive) == 0)
                cl.formatWidth = trimmed.value(++i, QStringLiteral("?"));
            else if (trimmed[i].compare(QStringLiteral("-dialect"), Qt::CaseInsensitive) == 0)
                cl.formatDialect = trimmed.value(++i, QStringLiteral("?"));
            else if (cl.formatFile.isEmpty())
                cl.formatFile = trimmed[i];
        }
        return cl;
    }
    if (first.compare(kSwitch, Qt::CaseInsensitive) == 0) {
        cl.console = true;
        cl.showSplash = false;
        cl.consoleArgs = trimmed;
        for (int i = 0; i < 6; ++i)
            cl.consoleArgs << QString();
        cl.runScript = cl.consoleArgs.value(1) == kSwitch;
        // Options follow the script file and the database path.
        for (qsizetype i = 4; i < trimmed.size(); ++i)
            if (trimmed[i].compare(QStringLiteral("-encoding"), Qt::CaseInsensitive) == 0)
                cl.scriptEncoding = trimmed.value(++i, QStringLiteral("?"));
    }
    return cl;
}

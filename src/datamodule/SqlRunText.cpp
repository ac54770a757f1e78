/*
 * Prepares a run's input and hints: the statement list for a run mode, the table of an
 * unconditional delete, and a result frame's hint.
 */
#include "SqlRunText.h"

#include <QRegularExpression>

#include "CommandLine.h"
#include "SqlCommands.h"

QStringList RunStatementList(const QString& text, TSQLRunMode mode, const QString& delimiter,
                             db::SqlFamily family)
{
    // Batch and Script modes pass an empty delimiter, so only script commands cut.
    return SplitCommandText(text, mode == rmNormal ? delimiter : QString(), family);
}

QString DeleteAllTableName(const QString& statement)
{
    // The "$" anchor ties the match to the end, so "delete from Orders;;" captures "Orders".
    static const QRegularExpression re(QStringLiteral("DELETE\\s+FROM\\s+(\\w+)\\s*;*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(statement);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString StatementHintText(const QString& statement)
{
    qsizetype start = 0;
    // Skips every leading character at or below U+0020, the space character.
    while (start < statement.size() && statement.at(start).unicode() <= 32)
        ++start;
    return statement.mid(start, 1000);
}

#include "DefaultDatabase.h"

#include "TDM.h"
#include "TreePath.h"
#include "db/Query.h"

namespace {
QString firstValue(TDM& dm, const QString& sql)
{
    db::Query q(&dm.fdcIntDB());
    if (!q.exec(sql).ok() || q.eof())
        return QString();
    return q.value(0).toString();
}
} // namespace

QString ResolveDefaultDB(TDM& dm, const QString& current)
{
    if (!current.isEmpty()) {
        const QString stored = firstValue(
            dm, QStringLiteral("SELECT FullName FROM Tree WHERE FullName = '%1' COLLATE NOCASE "
                               "ORDER BY FullName LIMIT 1; ")
                    .arg(QuotedSqlText(current)));
        if (!stored.isEmpty())
            return stored;
    }
    return firstValue(dm, QStringLiteral("SELECT FullName FROM Tree WHERE Level = 2 "
                                         "ORDER BY FullName LIMIT 1; "));
}

/*
 * Looks up the default database in the tree store in two steps: an exact path match ignoring case,
 * then the first Level 2 row.
 */
#include "DefaultDatabase.h"

#include "TDM.h"
#include "db/Query.h"

namespace {
// First column of the first row, or empty when the query fails or finds nothing.
QString firstValue(TDM& dm, const QString& sql, const QVariantList& params = {})
{
    db::Query q(&dm.fdcIntDB());
    q.setParams(params);
    if (!q.exec(sql).ok() || q.eof())
        return QString();
    return q.value(0).toString();
}
} // namespace

QString ResolveDefaultDB(TDM& dm, const QString& current)
{
    if (!current.isEmpty()) {
        const QString stored = firstValue(
            dm,
            QStringLiteral("SELECT FullName FROM Tree WHERE FullName = ? COLLATE NOCASE "
                           "ORDER BY FullName LIMIT 1; "),
            {current});
        if (!stored.isEmpty())
            return stored;
    }
    return firstValue(dm, QStringLiteral("SELECT FullName FROM Tree WHERE Level = 2 "
                                         "ORDER BY FullName LIMIT 1; "));
}

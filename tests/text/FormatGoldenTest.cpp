// The formatter on the golden inputs of tests/data/format: each <name>.<dialect>.sql formatted as
// the SQL editor of a tab of that dialect formats it (80 columns, four per tab, LF line breaks),
// compared byte for byte with <name>.<dialect>.expected. scripts/update-golden rewrites those.
#include <QFile>

#include <gtest/gtest.h>

#include <map>

#include "Golden.h"
#include "TestEnv.h"
#include "db/SqlFamily.h"
#include "db/SqlLexicon.h"
#include "text/SqlFormatter.h"

namespace {

// The dialect a golden input is written in: the part of its name before ".sql".
db::SqlFamily familyOf(const QString& fileName)
{
    static const std::map<QString, db::SqlFamily> families = {
        {QStringLiteral("standard"), db::SqlFamily::Standard}, {QStringLiteral("postgresql"), db::SqlFamily::PostgreSQL},
        {QStringLiteral("mysql"), db::SqlFamily::MySQL},       {QStringLiteral("sqlite"), db::SqlFamily::SQLite},
        {QStringLiteral("firebird"), db::SqlFamily::Firebird}, {QStringLiteral("sqlserver"), db::SqlFamily::SqlServer},
        {QStringLiteral("oracle"), db::SqlFamily::Oracle},
    };
    const QStringList parts = fileName.split(u'.');
    const auto it = parts.size() >= 3 ? families.find(parts[parts.size() - 2]) : families.end();
    if (it == families.end()) {
        ADD_FAILURE() << fileName.toStdString() << ": name it <name>.<dialect>.sql";
        return db::SqlFamily::Standard;
    }
    return it->second;
}

class FormatGolden : public ::testing::TestWithParam<QString> {};

TEST_P(FormatGolden, MatchesExpected)
{
    const QString input = corpusPath(QStringLiteral("format/") + GetParam());
    text::SqlFormatOptions options;
    options.width = [](const QString& line) { return qreal(line.size() + 3 * line.count(u'\t')); };
    options.viewportWidth = 80;
    options.rules = db::sqlRegionRules(familyOf(GetParam()));
    options.lineBreak = QStringLiteral("\n");
    const QString formatted = text::FormatSQLText(QString::fromUtf8(readFile(input)), options);
    EXPECT_TRUE(matchesGolden(formatted.toUtf8(), expectedPathOf(input)));
}

INSTANTIATE_TEST_SUITE_P(Inputs, FormatGolden, ::testing::ValuesIn(goldenInputs(QStringLiteral("format"))),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             QString name = info.param;
                             name.chop(4);
                             return name.replace(u'.', u'_').replace(u'-', u'_').toStdString();
                         });

} // namespace

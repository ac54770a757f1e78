#include "SqlLexicon.h"

namespace db {

namespace {

QRegularExpression head(const char* pattern)
{
    return QRegularExpression(QLatin1String(pattern));
}

SqlLexicon standard()
{
    return {};
}

SqlLexicon postgres()
{
    SqlLexicon l;
    l.family = SqlFamily::PostgreSQL;
    l.backslashQuotes = QStringLiteral("'"); // while standard_conforming_strings is off
    l.escapeStrings = true;
    l.crEndsLine = true;
    l.dollarQuotes = true;
    l.nestedComments = true;
    l.parenthesesProtect = true;
    l.copyData = true;
    // psql's meta-commands; a dump fences itself with \restrict ... \unrestrict.
    l.directives = SqlLexicon::BackslashLines;
    l.harmlessClientCommands = {QStringLiteral("\\restrict"), QStringLiteral("\\unrestrict")};
    // Function bodies in standard SQL: BEGIN ATOMIC ... END.
    l.bodies = {{head("^CREATE( OR REPLACE)? (FUNCTION|PROCEDURE)\\b"), {QStringLiteral("CREATE")},
                 SqlLexicon::BodyRule::Start::Begin}};
    return l;
}

SqlLexicon mysql()
{
    SqlLexicon l;
    l.family = SqlFamily::MySQL;
    l.quotes = QStringLiteral("'\"`");
    l.backslashEscapes = true;
    l.backslashQuotes = QStringLiteral("'\"");
    l.hashComments = true;
    l.dashCommentNeedsBlank = true;
    l.executableComments = true;
    l.directives = SqlLexicon::DelimiterLines;
    return l;
}

SqlLexicon sqlite()
{
    SqlLexicon l;
    l.family = SqlFamily::SQLite;
    l.quotes = QStringLiteral("'\"`");
    l.bracketNames = true;
    l.bodies = {{head("^CREATE( TEMP| TEMPORARY)? TRIGGER\\b"), {QStringLiteral("CREATE")},
                 SqlLexicon::BodyRule::Start::Begin}};
    return l;
}

SqlLexicon firebird()
{
    SqlLexicon l;
    l.family = SqlFamily::Firebird;
    l.qQuotes = true;
    l.directives = SqlLexicon::SetTerm;
    l.bodies = {{head("^((CREATE( OR ALTER)?|ALTER|RECREATE) (PROCEDURE|TRIGGER|FUNCTION|PACKAGE)|EXECUTE BLOCK)\\b"),
                 {QStringLiteral("CREATE"), QStringLiteral("ALTER"), QStringLiteral("RECREATE"), QStringLiteral("EXECUTE")},
                 SqlLexicon::BodyRule::Start::As}};
    return l;
}

SqlLexicon sqlServer()
{
    SqlLexicon l;
    l.family = SqlFamily::SqlServer;
    l.delimiter.clear(); // a batch runs to its GO line
    l.bracketNames = true;
    l.nestedComments = true;
    l.directives = SqlLexicon::GoLines;
    return l;
}

SqlLexicon oracle()
{
    SqlLexicon l;
    l.family = SqlFamily::Oracle;
    l.qQuotes = true;
    l.directives = SqlLexicon::SlashLines;
    l.bodies = {{head("^(CREATE( OR REPLACE)?( EDITIONABLE| NONEDITIONABLE)? (PROCEDURE|FUNCTION|PACKAGE|TRIGGER|TYPE|LIBRARY|JAVA)|DECLARE|BEGIN)\\b"),
                 {QStringLiteral("CREATE"), QStringLiteral("DECLARE"), QStringLiteral("BEGIN")},
                 SqlLexicon::BodyRule::Start::Head}};
    return l;
}

} // namespace

text::SqlRegionRules sqlRegionRules(SqlFamily family)
{
    text::SqlRegionRules r;
    if (family == SqlFamily::Standard)
        return r;
    const SqlLexicon& l = sqlLexicon(family);
    r.backticks = l.quotes.contains(QLatin1Char('`'));
    r.brackets = l.bracketNames;
    r.dollarQuotes = l.dollarQuotes;
    r.nestedComments = l.nestedComments;
    r.backslashEscapes = l.backslashEscapes && !l.backslashQuotes.isEmpty();
    r.escapeStrings = l.escapeStrings;
    r.qQuotes = l.qQuotes;
    r.dashNeedsBlank = l.dashCommentNeedsBlank;
    r.copyData = l.copyData;
    r.hash = l.hashComments ? text::SqlRegionRules::Hash::Always : text::SqlRegionRules::Hash::Never;
    return r;
}

const SqlLexicon& sqlLexicon(SqlFamily family)
{
    static const SqlLexicon table[] = {standard(), postgres(), mysql(), sqlite(), firebird(), sqlServer(), oracle()};
    static_assert(int(SqlFamily::Oracle) == 6, "one entry per family, in the enum's order");
    return table[int(family)];
}

} // namespace db

/*
 * Tests how MongoShellParser turns shell text into MongoStatement values. Each parameterized case
 * parses one statement and checks its kind, its collection and the exact command JSON, which must
 * also be valid JSON. The other tests cover splitting a script at semicolons and line ends, input
 * that holds only comments, the error for every unsupported input naming the supported forms, and
 * the bound on nesting depth.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "db/drivers/mongo/MongoShellParser.h"

using db::MongoShellParser;
using db::MongoStatement;

namespace {

// One parser case: the input text, the expected statement kind, the collection name (empty for run
// commands and raw documents) and the exact command JSON.
struct ParseCase {
    const char* text;
    MongoStatement::Kind kind;
    const char* collection;
    const char* json;
};

class MongoShellParserForms : public testing::TestWithParam<ParseCase> {};

TEST_P(MongoShellParserForms, BuildsTheCommandDocument)
{
    const ParseCase& c = GetParam();
    auto r = MongoShellParser::parse(QString::fromUtf8(c.text));
    ASSERT_TRUE(r.ok()) << r.error().message.toStdString();
    ASSERT_EQ(r.value().size(), 1);
    const MongoStatement& st = r.value().first();
    EXPECT_EQ(st.kind, c.kind);
    EXPECT_EQ(st.collection.toStdString(), c.collection);
    // The comparison is on the exact string, so key order, spacing and number format are all part
    // of what the parser must produce.
    EXPECT_EQ(st.commandJson.toStdString(), c.json);
    // Every command is valid JSON.
    QJsonParseError err;
    // Checked separately from the string comparison, so a malformed expected string could not hide
    // a malformed command.
    QJsonDocument::fromJson(st.commandJson.toUtf8(), &err);
    EXPECT_EQ(err.error, QJsonParseError::NoError) << st.commandJson.toStdString();
}

using K = MongoStatement::Kind;

// The cases show that limit(0) is left out of the command, .5 and 2. become 0.5 and 2.0, shell
// helpers become Extended JSON, and a trailing comma is accepted. countDocuments without a filter
// gets an empty query. updateOne sets multi false and updateMany true; deleteOne uses limit 1 and
// deleteMany limit 0. runCommand('ping') becomes {"ping":1}, and a raw JSON document passes
// through with no collection.
INSTANTIATE_TEST_SUITE_P(
    Forms, MongoShellParserForms,
    testing::Values(
        ParseCase{"db.orders.find()", K::Command, "orders", R"({"find":"orders","filter":{}})"},
        ParseCase{"db.orders.find({qty: {$gt: 5}}, {item: 1, _id: 0}).sort({qty: -1, item: 1})"
                  ".skip(2).limit(10);",
                  K::Command, "orders",
                  R"({"find":"orders","filter":{"qty":{"$gt":5}},"projection":{"item":1,"_id":0},)"
                  R"("sort":{"qty":-1,"item":1},"skip":2,"limit":10})"},
        ParseCase{"db.orders.find({name: 'it\\'s', \"a b\": \"x\\\"y\"}).limit(0)", K::Command,
                  "orders", R"({"find":"orders","filter":{"name":"it's","a b":"x\"y"}})"},
        ParseCase{"db.system.views.find({})", K::Command, "system.views",
                  R"({"find":"system.views","filter":{}})"},
        ParseCase{"db.getCollection('my orders').find({a: -1.5, b: .5, c: 2.})", K::Command,
                  "my orders", R"({"find":"my orders","filter":{"a":-1.5,"b":0.5,"c":2.0}})"},
        ParseCase{"db.o.find({_id: ObjectId('5f1d7f3e9c1e4a2b3c4d5e6f'), d: ISODate(\"2024-01-02T03:04:05Z\"),"
                  " n: NumberLong(7), m: NumberDecimal('1.10'), r: /^ab[/]c/i, u: undefined, t: true, z: null,"
                  " ts: Timestamp(1, 2), e: new Date(0),})",
                  K::Command, "o",
                  R"({"find":"o","filter":{"_id":{"$oid":"5f1d7f3e9c1e4a2b3c4d5e6f"},)"
                  R"("d":{"$date":"2024-01-02T03:04:05Z"},"n":{"$numberLong":"7"},"m":{"$numberDecimal":"1.10"},)"
                  R"("r":{"$regularExpression":{"pattern":"^ab[/]c","options":"i"}},"u":{"$undefined":true},)"
                  R"("t":true,"z":null,"ts":{"$timestamp":{"t":1,"i":2}},"e":{"$date":{"$numberLong":"0"}}}})"},
        ParseCase{"db.orders.aggregate([{$match: {qty: {$gte: 1}}}, {$sort: {qty: 1}}, {$limit: 3}])",
                  K::Command, "orders",
                  R"({"aggregate":"orders","pipeline":[{"$match":{"qty":{"$gte":1}}},{"$sort":{"qty":1}},)"
                  R"({"$limit":3}],"cursor":{}})"},
        ParseCase{"db.orders.countDocuments({qty: 5})", K::Count, "orders",
                  R"({"count":"orders","query":{"qty":5}})"},
        ParseCase{"db.orders.countDocuments()", K::Count, "orders", R"({"count":"orders","query":{}})"},
        ParseCase{"db.orders.insertOne({item: 'a', tags: ['x', 'y']})", K::Insert, "orders",
                  R"({"insert":"orders","documents":[{"item":"a","tags":["x","y"]}]})"},
        ParseCase{"db.orders.insertMany([{a: 1}, {a: 2}])", K::Insert, "orders",
                  R"({"insert":"orders","documents":[{"a":1},{"a":2}]})"},
        ParseCase{"db.orders.updateOne({a: 1}, {$set: {b: 2}}, {upsert: true})", K::Update, "orders",
                  R"({"update":"orders","updates":[{"q":{"a":1},"u":{"$set":{"b":2}},"multi":false,"upsert":true}]})"},
        ParseCase{"db.orders.updateMany({}, {$inc: {b: 1}})", K::Update, "orders",
                  R"({"update":"orders","updates":[{"q":{},"u":{"$inc":{"b":1}},"multi":true}]})"},
        ParseCase{"db.orders.deleteOne({a: 1})", K::Delete, "orders",
                  R"({"delete":"orders","deletes":[{"q":{"a":1},"limit":1}]})"},
        ParseCase{"db.orders.deleteMany({})", K::Delete, "orders",
                  R"({"delete":"orders","deletes":[{"q":{},"limit":0}]})"},
        ParseCase{"db.runCommand({listCollections: 1, nameOnly: true})", K::Command, "",
                  R"({"listCollections":1,"nameOnly":true})"},
        ParseCase{"db.runCommand('ping')", K::Command, "", R"({"ping":1})"},
        ParseCase{R"({"find": "orders", "filter": {"qty": {"$gt": 5}}, "limit": 10})", K::Command, "",
                  R"({"find":"orders","filter":{"qty":{"$gt":5}},"limit":10})"}));

TEST(MongoShellParser, SplitsAtSemicolonsAndLineEndsBetweenCalls)
{
    const QString text = QStringLiteral(
        "db.a.find({x: ';'}); db.b.find()\n"
        "// a comment line\n"
        "db.c.find({\n  y: 1\n})\n"
        "  .sort({y: 1})\n"
        "  .limit(2)\n"
        "\n"
        "{\"ping\": 1}\n"
        "db.d.insertMany([\n{a: 1},\n{a: 2}\n]);;\n");
    // The ';' inside a quoted string does not split, and the comment line is dropped. Lines
    // starting with '.' continue the previous call. The blank line and the doubled ';;' add no
    // empty parts, which leaves five statements.
    const QStringList parts = MongoShellParser::split(text);
    ASSERT_EQ(parts.size(), 5) << parts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(parts[0], QStringLiteral("db.a.find({x: ';'})"));
    EXPECT_EQ(parts[1], QStringLiteral("db.b.find()"));
    // The multi-line find with its chained sort and limit stays one statement.
    EXPECT_TRUE(parts[2].endsWith(QStringLiteral(".limit(2)")));
    auto r = MongoShellParser::parse(text);
    ASSERT_TRUE(r.ok()) << r.error().message.toStdString();
    ASSERT_EQ(r.value().size(), 5);
    // The continued lines turn into sort and limit keys in the same find command.
    EXPECT_EQ(r.value()[2].commandJson, QStringLiteral(R"({"find":"c","filter":{"y":1},"sort":{"y":1},"limit":2})"));
    EXPECT_EQ(r.value()[3].commandJson, QStringLiteral(R"({"ping":1})"));
    EXPECT_EQ(r.value()[4].kind, MongoStatement::Kind::Insert);
}

TEST(MongoShellParser, CommentsOnlyTextHasNoStatements)
{
    // Text with only comments parses without error and gives an empty list.
    auto r = MongoShellParser::parse(QStringLiteral("  // nothing\n/* here */\n"));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.value().isEmpty());
}

TEST(MongoShellParser, RejectsWhatItDoesNotSupportNamingTheSupportedForms)
{
    // Covers SQL, shell commands, unsupported methods and chains, bare identifiers, bad brackets,
    // wrong argument types, an unterminated string, trailing text and a negative limit.
    const char* bad[] = {
        "SELECT * FROM orders",
        "show collections",
        "db.orders.drop()",
        "db.orders.find({a: 1}).map(x => x)",
        "db.orders.find({a: foo})",
        "db.orders.find({a: 1)",
        "db.orders.find('text')",
        "db.orders.insertOne([{a: 1}])",
        "db.orders.aggregate({$match: {}})",
        "db.orders.find({a: 'unterminated})",
        "db.orders.find({a: 1}) extra",
        "db.orders.find().limit(-1)",
    };
    for (const char* text : bad) {
        auto r = MongoShellParser::parse(QString::fromUtf8(text));
        ASSERT_FALSE(r.ok()) << text;
        // Every rejection, whatever its cause, lists the supported forms.
        EXPECT_TRUE(r.error().message.contains(QStringLiteral("db.<collection>.find(filter, projection)")))
            << text << ": " << r.error().message.toStdString();
    }
    // The message says what was wrong where it can.
    auto r = MongoShellParser::parse(QStringLiteral("db.orders.drop()"));
    // Where the cause is known, the message starts by naming it, here the method name.
    EXPECT_TRUE(r.error().message.startsWith(QStringLiteral("Unsupported method drop()")))
        << r.error().message.toStdString();
}

// Nesting is bounded: 20,000 nested arrays (40 KB of text) are an error, not a stack overflow;
// a hundred levels still parse.
TEST(MongoShellParser, DeepNestingIsAnErrorNotACrash)
{
    // Both nested arrays and nested documents are tried, through a full statement and through
    // literalToJson alone. 20,000 levels must give the depth error without a stack overflow.
    for (const char* open : {"[", "{a: "}) {
        const QString o = QString::fromLatin1(open), c = o == "[" ? "]" : "}";
        auto deep = MongoShellParser::parse("db.c.insertMany([" + o.repeated(20000) + "1" + c.repeated(20000) + "])");
        ASSERT_FALSE(deep.ok()) << open;
        EXPECT_TRUE(deep.error().message.startsWith("Values are nested deeper than 100 levels")) << deep.error().message.toStdString();
        auto literal = MongoShellParser::literalToJson(o.repeated(20000) + "1" + c.repeated(20000));
        ASSERT_FALSE(literal.ok());
        EXPECT_TRUE(literal.error().message.startsWith("Values are nested deeper than 100 levels"));
    }
    // Ninety-eight nested arrays inside the filter document are accepted.
    auto fits = MongoShellParser::parse("db.c.find({a: " + QString("[").repeated(98) + "1" + QString("]").repeated(98) + "})");
    EXPECT_TRUE(fits.ok()) << fits.error().message.toStdString();
}

} // namespace

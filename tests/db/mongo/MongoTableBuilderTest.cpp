/*
 * Tests MongoTableBuilder, which takes BSON documents one at a time through add and turns them
 * into a MemTable through toTable. Documents are built from Extended JSON with libbson. The tests
 * then check which columns appear and in what order, the type each column gets from the values it
 * saw, how a cell's value reads as text, how mixed number kinds widen, and the cut made in values
 * nested too deeply.
 */
#include <gtest/gtest.h>

#include <bson/bson.h>

#include "db/drivers/mongo/MongoTableBuilder.h"

using db::FieldType;
using db::MongoTableBuilder;

namespace {

void addJson(MongoTableBuilder& b, const char* json)
{
    bson_error_t err;
    // A length of -1 tells libbson the JSON text ends at its NUL byte.
    bson_t* doc = bson_new_from_json(reinterpret_cast<const uint8_t*>(json), -1, &err);
    // An ASSERT here returns only from this helper, but it still marks the test as failed.
    ASSERT_NE(doc, nullptr) << err.message << " in " << json;
    b.add(doc);
    bson_destroy(doc);
}

struct TypeCase {
    const char* value;   // canonical Extended JSON of field "v"
    FieldType type;      // the column type when every document holds that kind
    const char* text;    // MemTable's value of the cell as text
};

class MongoTableBuilderTypes : public testing::TestWithParam<TypeCase> {};

// Each BSON type alone gives its column type; mixed with a string it is kept as its compact
// Extended JSON text.
TEST_P(MongoTableBuilderTypes, TypesScalarsAndWritesOthersAsExtendedJson)
{
    const TypeCase& c = GetParam();
    // Every case puts its value under the single field v.
    const std::string doc = std::string(R"({"v": )") + c.value + "}";
    MongoTableBuilder b;
    addJson(b, doc.c_str());
    auto t = b.toTable();
    ASSERT_EQ(t->fieldCount(), 1);
    EXPECT_EQ(t->field(0).type, c.type) << c.value;
    ASSERT_EQ(t->rowCount(), 1);
    // Dates are compared with milliseconds, so the .123 part of the case is checked.
    if (c.type == FieldType::TimeStamp)
        EXPECT_EQ(t->value(0, 0).toDateTime().toString(Qt::ISODateWithMs).toStdString(), c.text);
    else
        EXPECT_EQ(t->value(0, 0).toString().toStdString(), c.text) << c.value;

    MongoTableBuilder mixed;
    addJson(mixed, doc.c_str());
    // A string in the second document makes the column mixed. The column then becomes WideString,
    // and the string cell keeps its plain text.
    addJson(mixed, R"({"v": "text"})");
    auto m = mixed.toTable();
    EXPECT_EQ(m->field(0).type, FieldType::WideString);
    EXPECT_EQ(m->value(1, 0).toString(), QStringLiteral("text"));
}

// Only the numeric kinds, booleans and dates get their own column types; strings and everything
// else are WideString. The last case shows that inside JSON text, a finite double and a long
// appear in relaxed form as 3.0 and 5, while a negative date and NaN keep the canonical form.
INSTANTIATE_TEST_SUITE_P(
    EveryBsonType, MongoTableBuilderTypes,
    testing::Values(
        TypeCase{R"({"$numberInt": "-7"})", FieldType::Integer, "-7"},
        TypeCase{R"({"$numberLong": "9007199254740993"})", FieldType::Largeint, "9007199254740993"},
        TypeCase{R"({"$numberDouble": "2.5"})", FieldType::Float, "2.5"},
        TypeCase{R"({"$numberDecimal": "1234.5600"})", FieldType::FMTBcd, "1234.5600"},
        TypeCase{"true", FieldType::Boolean, "true"},
        TypeCase{R"({"$date": {"$numberLong": "1704164645123"}})", FieldType::TimeStamp,
                 "2024-01-02T03:04:05.123Z"},
        TypeCase{R"("caf\u00e9")", FieldType::WideString, "caf\xc3\xa9"},
        TypeCase{R"({"$oid": "5f1d7f3e9c1e4a2b3c4d5e6f"})", FieldType::WideString,
                 R"({"$oid":"5f1d7f3e9c1e4a2b3c4d5e6f"})"},
        TypeCase{R"({"a": 1, "b": {"c": [1, "x"]}})", FieldType::WideString, R"({"a":1,"b":{"c":[1,"x"]}})"},
        TypeCase{R"([[1, 2], [], [{"k": null}]])", FieldType::WideString, R"([[1,2],[],[{"k":null}]])"},
        TypeCase{R"({"$binary": {"base64": "AQID/w==", "subType": "04"}})", FieldType::WideString,
                 R"({"$binary":{"base64":"AQID/w==","subType":"04"}})"},
        TypeCase{R"({"$regularExpression": {"pattern": "^a\"b", "options": "i"}})", FieldType::WideString,
                 R"({"$regularExpression":{"pattern":"^a\"b","options":"i"}})"},
        TypeCase{R"({"$timestamp": {"t": 5, "i": 6}})", FieldType::WideString, R"({"$timestamp":{"t":5,"i":6}})"},
        TypeCase{R"x({"$code": "f()"})x", FieldType::WideString, R"x({"$code":"f()"})x"},
        TypeCase{R"x({"$code": "f()", "$scope": {"x": 1}})x", FieldType::WideString,
                 R"x({"$code":"f()","$scope":{"x":1}})x"},
        TypeCase{R"({"$symbol": "s"})", FieldType::WideString, R"({"$symbol":"s"})"},
        TypeCase{R"({"$dbPointer": {"$ref": "c", "$id": {"$oid": "5f1d7f3e9c1e4a2b3c4d5e6f"}}})",
                 FieldType::WideString, R"({"$dbPointer":{"$ref":"c","$id":{"$oid":"5f1d7f3e9c1e4a2b3c4d5e6f"}}})"},
        TypeCase{R"({"$minKey": 1})", FieldType::WideString, R"({"$minKey":1})"},
        TypeCase{R"({"$maxKey": 1})", FieldType::WideString, R"({"$maxKey":1})"},
        TypeCase{R"([{"$date": {"$numberLong": "-1"}}, {"$numberDouble": "NaN"}, {"$numberDouble": "3"}, {"$numberLong": "5"}])",
                 FieldType::WideString, R"([{"$date":{"$numberLong":"-1"}},{"$numberDouble":"NaN"},3.0,5])"}));

TEST(MongoTableBuilder, ColumnsAreTheUnionInOrderOfFirstAppearanceWithIdFirst)
{
    MongoTableBuilder b;
    // _id first shows up in the second document, yet it becomes the first column; the others
    // follow in order of first appearance.
    addJson(b, R"({"b": 1, "a": "x"})");
    addJson(b, R"({"a": "y", "c": true, "_id": 3})");
    addJson(b, R"({"c": null})");
    addJson(b, R"({"_id": 4, "d": {"$undefined": true}, "b": 2})");
    auto t = b.toTable();
    QStringList names;
    for (const auto& f : t->fields())
        names << f.name;
    EXPECT_EQ(names, (QStringList{"_id", "b", "a", "c", "d"}));
    ASSERT_EQ(t->rowCount(), 4);
    auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < t->fieldCount(); ++c)
            cells << (t->isNull(r, c) ? QStringLiteral("NULL") : t->value(r, c).toString());
        return cells.join(QLatin1Char('|'));
    };
    EXPECT_EQ(row(0), QStringLiteral("NULL|1|x|NULL|NULL"));
    EXPECT_EQ(row(1), QStringLiteral("3|NULL|y|true|NULL"));
    // The third document holds only a null c, so every cell of its row is NULL.
    EXPECT_EQ(row(2), QStringLiteral("NULL|NULL|NULL|NULL|NULL"));
    EXPECT_EQ(row(3), QStringLiteral("4|2|NULL|NULL|NULL"));
    EXPECT_EQ(t->field(0).type, FieldType::Integer);
    // c holds true and null, so it stays Boolean. d holds only an undefined value, which gives
    // WideString.
    EXPECT_EQ(t->field(3).type, FieldType::Boolean); // null does not make a column mixed
    EXPECT_EQ(t->field(4).type, FieldType::WideString);
}

TEST(MongoTableBuilder, NumbersOfSeveralKindsWiden)
{
    struct Case {
        const char* a;
        const char* b;
        FieldType type;
        const char* second;
    } cases[] = {
        {R"({"$numberInt": "1"})", R"({"$numberLong": "2"})", FieldType::Largeint, "2"},
        {R"({"$numberInt": "1"})", R"({"$numberDouble": "2.5"})", FieldType::Float, "2.5"},
        {R"({"$numberLong": "1"})", R"({"$numberDecimal": "2.50"})", FieldType::FMTBcd, "2.50"},
        {R"({"$numberDecimal": "2.50"})", R"({"$numberInt": "3"})", FieldType::FMTBcd, "3"},
        {R"({"$numberInt": "1"})", "true", FieldType::WideString, "true"},
    };
    for (const Case& c : cases) {
        MongoTableBuilder b;
        addJson(b, (std::string(R"({"v": )") + c.a + "}").c_str());
        addJson(b, (std::string(R"({"v": )") + c.b + "}").c_str());
        auto t = b.toTable();
        EXPECT_EQ(t->field(0).type, c.type) << c.a << " + " << c.b;
        EXPECT_EQ(t->value(1, 0).toString().toStdString(), c.second) << c.a << " + " << c.b;
    }
}

TEST(MongoTableBuilder, NoDocumentsGiveNoColumns)
{
    MongoTableBuilder b;
    // With no documents added, the table has neither fields nor rows.
    auto t = b.toTable();
    EXPECT_EQ(t->fieldCount(), 0);
    EXPECT_EQ(t->rowCount(), 0);
}

// A reply nested deeper than any stored document (a server's or a fixture's) is written with an
// error in place of the levels beyond the bound, not by recursing until the stack runs out.
TEST(MongoTableBuilder, DeeplyNestedValuesAreCutWithAnError)
{
    const int levels = 5000;
    // Builds 5000 nested documents from the innermost outward. Each level is appended into its
    // parent and then destroyed, because BSON_APPEND_DOCUMENT copies the child's bytes.
    std::vector<bson_t> docs(levels);
    bson_init(&docs[levels - 1]);
    BSON_APPEND_INT32(&docs[levels - 1], "x", 1);
    for (int i = levels - 2; i >= 0; --i) {
        bson_init(&docs[i]);
        BSON_APPEND_DOCUMENT(&docs[i], "x", &docs[i + 1]);
        bson_destroy(&docs[i + 1]);
    }
    bson_t doc;
    bson_init(&doc);
    BSON_APPEND_DOCUMENT(&doc, "v", &docs[0]);
    bson_destroy(&docs[0]);
    BSON_APPEND_UTF8(&doc, "s", "text");
    MongoTableBuilder b;
    b.add(&doc);
    bson_destroy(&doc);
    auto t = b.toTable();
    ASSERT_EQ(t->rowCount(), 1);
    const QString v = t->value(0, 0).toString();
    // The first 200 levels are written out in full, and an error object stands in for everything
    // deeper.
    EXPECT_TRUE(v.startsWith(QString("{\"x\":").repeated(20))) << v.left(200).toStdString();
    EXPECT_TRUE(v.contains("{\"$error\":\"nested deeper than 200 levels\"}"));
    // Exactly 200 {"x": openings appear, so the cut happens at the stated bound and not earlier or
    // later.
    EXPECT_EQ(v.count("{\"x\":"), 200);
}

} // namespace

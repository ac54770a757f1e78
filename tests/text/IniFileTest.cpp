/*
 * Tests IniFile on text given through setText or read from a file path. Sections and keys keep
 * file order and are looked up ignoring case. Typed reads fall back to a default, and updateFile
 * saves writes in the encoding the file was read in. Each test builds its own IniFile, and file
 * tests use a temporary folder.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "text/IniFile.h"

namespace {

// Fills an IniFile from text alone, with no file behind it, so the tests need no disk.
IniFile parse(const QString& text)
{
    IniFile ini;
    ini.setText(text);
    return ini;
}

TEST(IniFile, SectionsAndKeysKeepFileOrderAndIgnoreCase)
{
    const IniFile ini = parse(QStringLiteral("[B]\nz=1\na = two \n[a]\nK=v\n"));
    EXPECT_EQ(ini.sections(), (QStringList{"B", "a"}));
    EXPECT_EQ(ini.keys("b"), (QStringList{"z", "a"}));
    EXPECT_EQ(ini.readString("A", "k"), "v");
    EXPECT_EQ(ini.readString("B", "A"), "two") << "keys and values are trimmed";
    EXPECT_EQ(ini.readString("B", "missing", "def"), "def");
    EXPECT_FALSE(ini.valueExists("C", "z"));
}

TEST(IniFile, MalformedInputIsReadWithoutLoss)
{
    // Missing "=", comments, a duplicate section (merged, first value wins), CRLF, a long value.
    const QString longValue(100000, QLatin1Char('x'));
    const IniFile ini = parse(QStringLiteral("; comment\r\n[S]\r\nnoequals\r\nk=1\r\n[s]\r\nk=2\r\nm=3\r\n"
                                             "long=") + longValue + QStringLiteral("\r\n=novalue\r\n"));
    // The second section "[s]" merges into "[S]" under the spelling met first: k keeps 1, and m is
    // added from the later block.
    EXPECT_EQ(ini.sections(), QStringList{"S"});
    EXPECT_EQ(ini.readString("S", "k"), "1");
    EXPECT_EQ(ini.readString("S", "m"), "3");
    EXPECT_EQ(ini.readString("S", "long").size(), 100000);
    // The line with an empty key adds nothing to the key list, and neither does the line without
    // "=".
    EXPECT_EQ(ini.keys("S"), (QStringList{"k", "m", "long"}));
    EXPECT_TRUE(ini.text().contains("noequals")) << "non-key lines are kept for rewriting";
    EXPECT_TRUE(ini.text().contains("; comment"));
}

TEST(IniFile, IntegerBoolAndBinaryReads)
{
    const IniFile ini = parse(QStringLiteral(
        "[O]\nn=42\nneg=-7\nhex=$1F\nhex2=0x10\nbad=abc\nempty=\nsp= 5 \nb1=1\nb0=0\nb2=2\nbx=yes\n"
        "bin=0A0B\nbinOdd=0A0\nbinBad=zz\n"));
    struct Case { const char* key; qint64 expected; };
    // "bad", "empty" and the missing "none" all give the default 99; "$1F" reads as 31, "0x10" as
    // 16, and " 5 " is trimmed to 5.
    for (const Case& c : {Case{"n", 42}, Case{"neg", -7}, Case{"hex", 31}, Case{"hex2", 16},
                          Case{"bad", 99}, Case{"empty", 99}, Case{"sp", 5}, Case{"none", 99}})
        EXPECT_EQ(ini.readInteger("O", c.key, 99), c.expected) << c.key;
    EXPECT_TRUE(ini.readBool("O", "b1", false));
    EXPECT_FALSE(ini.readBool("O", "b0", true));
    // The value 2 reads as true, not only 1.
    EXPECT_TRUE(ini.readBool("O", "b2", false));
    EXPECT_TRUE(ini.readBool("O", "bx", true)) << "junk keeps the default";
    // "yes" is not a boolean here, so the read returns whichever default is passed, as the two
    // opposite defaults show.
    EXPECT_FALSE(ini.readBool("O", "bx", false));
    EXPECT_EQ(ini.readBinary("O", "bin"), QByteArray("\x0A\x0B", 2));
    // Binary values are hex pairs; an odd digit count or a non-hex digit gives an empty result.
    EXPECT_TRUE(ini.readBinary("O", "binOdd").isEmpty());
    EXPECT_TRUE(ini.readBinary("O", "binBad").isEmpty());
}

TEST(IniFile, WritesReadBackThroughTheFileInItsEncoding)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    // UTF-16 with a byte-order mark stays UTF-16 when rewritten.
    QByteArray utf16("\xFF\xFE", 2);
    const QString text = QStringLiteral("[Sect]\nName=Grüße ✓\n");
    // Copies the string's UTF-16 code units directly after the FF FE byte-order mark.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    writeFile(path, utf16);

    IniFile ini(path);
    EXPECT_EQ(ini.readString("Sect", "Name"), QStringLiteral("Grüße ✓"));
    ini.writeInteger("Sect", "N", 5);
    ini.writeBinary("Other", "Bin", QByteArray("\x01\xAB", 2));
    ini.writeBool("Other", "B", true);
    ASSERT_OK(ini.updateFile());
    // The rewritten file still starts with the same mark, so its encoding was kept.
    EXPECT_TRUE(readFile(path).startsWith("\xFF\xFE"));

    IniFile again(path);
    EXPECT_EQ(again.readString("Sect", "Name"), QStringLiteral("Grüße ✓"));
    EXPECT_EQ(again.readInteger("Sect", "N", 0), 5);
    // Binary is stored as hex digits, two per byte, so 01 AB becomes "01AB"; true is stored as
    // "1".
    EXPECT_EQ(again.readString("Other", "Bin"), "01AB");
    EXPECT_EQ(again.readString("Other", "B"), "1");

    // Matching ignores case: "sect" erases [Sect], and "b" deletes B.
    again.eraseSection("sect");
    again.deleteKey("Other", "b");
    EXPECT_EQ(again.sections(), QStringList{"Other"});
    EXPECT_EQ(again.keys("Other"), QStringList{"Bin"});
}

TEST(IniFile, AUtf8BomIsReadAndAMissingFileIsEmpty)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("bom.ini"), "\xEF\xBB\xBF[A]\r\nk=v\r\n");
    EXPECT_EQ(IniFile(path).readString("A", "k"), "v");
    IniFile missing(dir.filePath("none.ini"));
    // A missing file loads successfully, with no sections.
    EXPECT_OK(missing.load());
    EXPECT_TRUE(missing.sections().isEmpty());
}

TEST(IniFile, UpdateFileFailsCleanlyInAnUnwritableFolder)
{
    // The folder under /proc does not exist, so saving must fail with a non-empty message.
    IniFile ini(QStringLiteral("/proc/skarvo-no-such-dir/x.ini"));
    ini.writeString("A", "k", "v");
    const base::Result<> written = ini.updateFile();
    ASSERT_FALSE(written.ok());
    EXPECT_FALSE(written.message().isEmpty());
}

} // namespace

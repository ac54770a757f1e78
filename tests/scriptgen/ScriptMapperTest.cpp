// The script mapper window: pasted rows in its result frame, Generate into a new tab, and the
// messages that replace a failed Generate.
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "controls/TQoMemo.h"
#include "grid/TfraGridFrame.h"
#include "tools/TfrmScriptMapper.h"

namespace {

struct Mapper {
    TfrmScriptMapper w{nullptr};
    QStringList opened, messages;
    Mapper()
    {
        w.OpenScript = [this](const QString& text) { opened << text; };
        w.ShowMessage = [this](const QString& text) { messages << text; };
        w.show();
    }
};

} // namespace

TEST(ScriptMapperWindow, PasteShowsTheRowsAndGenerateOpensTheScript)
{
    Mapper m;
    EXPECT_EQ(m.w.windowTitle(), "Script Mapper");
    // Once shown, the template editor's only pattern rule is the placeholder, framed.
    ASSERT_EQ(m.w.memTemplate->SpecialHL().size(), 1);
    EXPECT_EQ(m.w.memTemplate->SpecialHL()[0].RegEx, "{\\$(\\w+)}");
    EXPECT_TRUE(m.w.memTemplate->SpecialHL()[0].RectBrush.has_value());
    QApplication::clipboard()->setText("first name\tAge\tName\r\nAnn\t31\t{$AGE}\r\n\r\nBob\r\n");
    m.w.btPaste->click();
    ASSERT_TRUE(m.w.GridFrame->Dataset());
    const db::MemTable& t = *m.w.GridFrame->Dataset();
    ASSERT_EQ(t.fieldCount(), 3);
    EXPECT_EQ(t.field(0).name, "FIRST_NAME");
    EXPECT_EQ(t.field(2).name, "NAME");
    EXPECT_EQ(t.recordCount(), 2);

    m.w.memTemplate->setPlainText("INSERT INTO p VALUES ('{$first_name}', '{$Age}', '{$name}');\n");
    m.w.btGenerate->click();
    ASSERT_EQ(m.opened.size(), 1);
    EXPECT_EQ(m.opened[0], "INSERT INTO p VALUES ('Ann', '31', '{$AGE}');\nINSERT INTO p VALUES ('Bob', '', '');\n");
    EXPECT_TRUE(m.messages.isEmpty());

    // An unknown placeholder: a message naming it, no tab.
    m.w.memTemplate->setPlainText("{$AGE} {$SURNAME}");
    m.w.btGenerate->click();
    EXPECT_EQ(m.opened.size(), 1);
    ASSERT_EQ(m.messages.size(), 1);
    EXPECT_TRUE(m.messages[0].contains("{$SURNAME}")) << m.messages[0].toStdString();

    // A blank clipboard changes nothing.
    QApplication::clipboard()->setText("  \n");
    m.w.btPaste->click();
    EXPECT_EQ(m.w.GridFrame->Dataset()->recordCount(), 2);
}

TEST(ScriptMapperWindow, GenerateBeforeAnyPasteExplainsItself)
{
    Mapper m;
    m.w.memTemplate->setPlainText("SELECT 1;");
    m.w.btGenerate->click();
    EXPECT_TRUE(m.opened.isEmpty());
    EXPECT_EQ(m.messages.size(), 1);
    // A blank template does nothing at all.
    m.w.memTemplate->setPlainText(" \n");
    m.w.btGenerate->click();
    EXPECT_EQ(m.messages.size(), 1);
}

TEST(ScriptMapperWindow, ManyRowsFollowTheGridsOrder)
{
    Mapper m;
    QString text = "N\n";
    for (int i = 0; i < 100000; ++i)
        text += QString::number(i) + "\n";
    m.w.PasteText(text);
    ASSERT_EQ(m.w.GridFrame->Dataset()->recordCount(), 100000);
    m.w.memTemplate->setPlainText("{$N},");
    m.w.btGenerate->click();
    ASSERT_EQ(m.opened.size(), 1);
    EXPECT_TRUE(m.opened[0].startsWith("0,1,2,"));
    EXPECT_TRUE(m.opened[0].endsWith("99998,99999,"));
}

// The configuration file viewer.
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "../controls/MemoTestUtil.h"
#include "EditorFixture.h"
#include "configviewer/TfrmTextFile.h"
#include "controls/TQoMemo.h"

// A file that begins with a section header is saved behind an added empty first line, as the
// expected text shows.
TEST(TextFileViewer, SavedFileNeverStartsWithSectionHeader)
{
    IsolatedSettings iso;
    const QString path = writeFile(iso.settingsDir() + "Drivers.ini", "[Main]\nA=1\n");
    TfrmTextFile v(nullptr);
    v.LoadFile(path);
    v.show();
    EXPECT_EQ(v.windowTitle(), path);
    // Nothing is changed yet, so the save button starts disabled; typing a new line below enables
    // saving.
    EXPECT_FALSE(v.btSave->isEnabled());
    v.memFile->moveCursor(QTextCursor::End);
    QTest::keyClick(v.memFile, Qt::Key_Return);
    QTest::keyClicks(v.memFile, "B=2");
    EXPECT_TRUE(v.FCanSave());
    QTest::mouseClick(v.btSave, Qt::LeftButton);
    // Saving also closes the viewer, so it is shown again before the second edit.
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(readFile(path), "\n[Main]\nA=1\nB=2\n");

    // Saving again adds no second empty line.
    v.LoadFile(path);
    v.show();
    // The reloaded text begins with the empty line the first save wrote, and typing at the start
    // fills that line; the text then no longer begins with "[", so no further empty line is added.
    QTest::keyClicks(v.memFile, "; note");
    QTest::mouseClick(v.btSave, Qt::LeftButton);
    EXPECT_EQ(readFile(path), "; note\n[Main]\nA=1\nB=2\n");
}

TEST(TextFileViewer, NewFileAndClosePrompts)
{
    IsolatedSettings iso;
    const QString path = iso.settingsDir() + "New.ini";
    QDir().mkpath(iso.settingsDir());
    TfrmTextFile v(nullptr);
    v.LoadFile(path);
    v.show();
    // The file does not exist yet, so the viewer opens empty.
    EXPECT_TRUE(v.memFile->toPlainText().isEmpty());
    QTest::keyClicks(v.memFile, "[X]");
    {
        Answers cancel(mrCancel);
        // Closing with unsaved changes asks whether to save them; Cancel keeps the viewer open.
        QTest::mouseClick(v.Button2, Qt::LeftButton);
        EXPECT_EQ(cancel.asked, QStringList{"Do you want to save changes to \"" + path + "\"?"});
        EXPECT_TRUE(v.isVisible());
    }
    {
        Answers no(mrNo);
        // Escape closes the same way; answering No closes without writing, so the new file is
        // never created.
        QTest::keyClick(v.memFile, Qt::Key_Escape);
        EXPECT_EQ(no.asked.size(), 1);
        EXPECT_FALSE(v.isVisible());
        EXPECT_FALSE(QFile::exists(path));
    }
    v.show();
    // The typed text survives hiding the viewer, so this goes onto the same line after "[X]".
    QTest::keyClicks(v.memFile, "Y=1");
    Answers yes(mrYes);
    EXPECT_TRUE(v.FCanSave());
    // Yes saves through the question, and the dialog then counts as accepted; the saved text
    // starts with "[X]", so it gets the leading empty line.
    v.reject();
    EXPECT_EQ(yes.asked.size(), 1) << yes.asked.join(" / ").toStdString();
    EXPECT_EQ(v.result(), QDialog::Accepted) << "saved through the question";
    EXPECT_EQ(readFile(path), "\n[X]Y=1\n");
}

TEST(TextFileViewer, SavingRefusedWhileQueryRuns)
{
    EditorEnv e("[Demo]\nDriverID=SQLite\nDatabase=demo.db\n");
    // Query1 is listed as a tab whose query runs, which makes CanReloadFDManager refuse; the
    // viewer's CanSave hook asks it before writing the driver definitions.
    e.host.tabs = {{"Query1", true}};
    const QString path = e.dm->FDManager().driverDefFile();
    const QByteArray before = readFile(path);
    TfrmTextFile v(nullptr);
    v.CanSave = [&] { return e.editor->CanReloadFDManager(); };
    v.LoadFile(path);
    v.show();
    QTest::keyClicks(v.memFile, "x");
    Answers ok(mrOk);
    QTest::mouseClick(v.btSave, Qt::LeftButton);
    // The refusal is a single message naming the tab; the viewer stays open with its changes and
    // the file keeps its old bytes.
    EXPECT_EQ(ok.asked.size(), 1);
    EXPECT_TRUE(ok.asked.value(0).contains("(tab \"Query1\")"));
    EXPECT_TRUE(v.isVisible());
    EXPECT_TRUE(v.FCanSave());
    EXPECT_EQ(readFile(path), before);
}

// INI comments are coloured as a whole: an "=" or brackets inside one stay comment.
TEST(TextFileViewer, CommentLinesAreColouredAsComments)
{
    IsolatedSettings iso;
    const QString path = writeFile(iso.settingsDir() + "Drivers.ini", "; a=[b]\n  # c=d\n[Main]\nA=1 ; e\n");
    TfrmTextFile v(nullptr);
    v.LoadFile(path);
    v.show();
    // Lets the highlighter colour the loaded text before any colour is read.
    QCoreApplication::processEvents();
    const QColor comment = colourAt(*v.memFile, 0, 0);
    ASSERT_TRUE(comment.isValid());
    const QColor section = colourAt(*v.memFile, 2, 0);
    EXPECT_NE(comment, section);
    // Row 0 is "; a=[b]", where columns 3, 4 and 6 are "=", "[" and "]"; row 1 is the indented "
    // # c=d", where columns 2, 4 and 5 are "#", "c" and "="; row 2 is the section header.
    for (int col : {3, 4, 6})
        EXPECT_EQ(colourAt(*v.memFile, 0, col), comment) << col;
    for (int col : {2, 4, 5})
        EXPECT_EQ(colourAt(*v.memFile, 1, col), comment) << col;
    // A ";" after a value is part of the value, not a comment.
    EXPECT_NE(colourAt(*v.memFile, 3, 4), comment);
    // Row 3 is "A=1 ; e": column 4 is the ";" and column 6 the "e" after it.
    EXPECT_NE(colourAt(*v.memFile, 3, 6), comment);
}

// A SQL tab to look at, opened without the main window on an isolated settings directory whose
// connections are the shipped demo database, two local SQLite files and the test servers.
//
//   sqltab_preview [--light] [--path PATH] [--mode normal|batch|script] [--sql TEXT] [--run]
//                  [--stop-after MS] [--shot FILE.png] [--size WxH] [--editor] [--completion]
//                  [--switch-theme]
//
// --editor shows the editor's marks: a long script with a few typed changes, the find panel
// open with its details and a search text.
//
// --switch-theme turns to the other theme once the run (if any) has ended, as the options do.
//
// --completion loads the tree of the demo database, binds the tab to it and types a query up to
// a filtered table list.
//
// PATH defaults to "SQLite > Demo > NO_DB_NAME" ("PostgreSQL > PGTest > skarvo" and "MySQL >
// MyTest > skarvo" reach the test servers). With --shot the tab is saved as a picture once the run
// (if any) has ended, and the program exits; without it the window stays open.
#include <QApplication>
#include <QCommandLineParser>
#include <QTest>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTextBlock>
#include <QToolButton>

#include "SqlTabFixture.h"
#include "sqlframe/TFindPanel.h"
#include "controls/Theme.h"
#include "controls/TQoMemo.h"
#include "datamodule/TDM.h"
#include "sqlframe/TfraSQLFrame.h"
#include "TfraSQLFrameProbe.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption light("light", "Light theme (dark by default).");
    const QCommandLineOption path("path", "Database path of the tab.", "path", SqlTabEnv::demoPath());
    const QCommandLineOption mode("mode", "Run mode: normal, batch or script.", "mode", "normal");
    const QCommandLineOption sql("sql", "Text of the editor.", "sql");
    const QCommandLineOption run("run", "Run the text.");
    const QCommandLineOption stopAfter("stop-after", "Press Stop after this many ms.", "ms");
    const QCommandLineOption shot("shot", "Save a picture and exit.", "file");
    const QCommandLineOption size("size", "Window size.", "WxH", "1000x600");
    const QCommandLineOption editor("editor", "Show the editor's change marks and the find panel.");
    const QCommandLineOption completion("completion", "Show the completion list over the demo database's tree.");
    const QCommandLineOption switchTheme("switch-theme", "Turn to the other theme after the run.");
    parser.addOptions({light, path, mode, sql, run, stopAfter, shot, size, editor, completion, switchTheme});
    parser.process(app);

    Theme::apply(app, !parser.isSet(light));
    SqlTabEnv env;
    auto frame = OpenSqlTab(parser.value(path));
    const QStringList wh = parser.value(size).split('x');
    frame->resize(wh.value(0).toInt(), wh.value(1).toInt());
    const QString m = parser.value(mode);
    frame->SetRunMode(m == "batch" ? rmBatch : m == "script" ? rmScript : rmNormal);
    parts(frame).MemoCode->setPlainText(parser.isSet(sql) ? parser.value(sql)
                                                    : "SELECT * FROM customers;\nSELECT * FROM products");
    if (parser.isSet(editor)) {
        QStringList lines;
        for (int i = 0; i < 300; ++i)
            lines << QStringLiteral("select c.id, c.name from customers c where c.id = %1;").arg(i);
        parts(frame).MemoCode->setPlainText(lines.join('\n'));
        parts(frame).MemoCode->SetChandegLines({});
        frame->show();
        frame->UpdateMemoStatus();
        for (int line : {2, 5, 6, 120, 250}) {
            QTextCursor c(parts(frame).MemoCode->document()->findBlockByNumber(line));
            c.movePosition(QTextCursor::EndOfBlock);
            parts(frame).MemoCode->setTextCursor(c);
            frame->UpdateMemoStatus();
            QTest::keyClicks(parts(frame).MemoCode, " -- edited");
        }
        QTextCursor c(parts(frame).MemoCode->document()->findBlockByNumber(3));
        parts(frame).MemoCode->setTextCursor(c);
        frame->SetLastActiveControl(parts(frame).MemoCode);
        frame->OpenSearch();
        parts(frame).pnMemoCodeFind->ceFind->setEditText(QStringLiteral("= 1"));
        parts(frame).pnMemoCodeFind->sbFRDetails->setChecked(true);
        frame->FindNext();
    }
    if (parser.isSet(completion)) {
        if (!env.dm().FillTree_Conn("SQLite > ", "Demo", {true, true, true}).ok())
            return 1;
        const QString db = QStringLiteral("SQLite > Demo > MAIN");
        env.mainWindow().dbList += "," + db;
        (void)frame->SetDatabase(db, false, false);
        frame->show();
        parts(frame).MemoCode->setPlainText("-- customers and what they bought\nSELECT c.name, o.id\n  FROM customers c\n");
        parts(frame).MemoCode->moveCursor(QTextCursor::End);
        parts(frame).MemoCode->setFocus();
        QTest::keyClicks(parts(frame).MemoCode, "  JOIN or");
    }
    if (parser.isSet(run)) {
        frame->UpdateActions();
        parts(frame).acExecuteSQL->trigger();
        if (parser.isSet(stopAfter)) {
            QTest::qWait(parser.value(stopAfter).toInt());
            QTest::qWait(1000); // a tick of the progress label
            if (parser.isSet(shot))
                frame->grab().save(parser.value(shot).replace(".png", "-running.png"));
            frame->StopSQL();
        }
        WaitUntil([&] { return !frame->QueryInProgress(); }, 120000);
    }
    if (parser.isSet(switchTheme)) {
        QTest::qWait(200);
        Theme::select(parser.isSet(light));
    }
    QTest::qWait(200);
    if (parser.isSet(shot)) {
        frame->grab().save(parser.value(shot));
        return 0;
    }
    return app.exec();
}

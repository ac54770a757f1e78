// The result frame's Import/Export panel on the offscreen platform, with the window's file
// dialogs replaced.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "TestEnv.h"
#include "GridFrameFixture.h"
#include "controls/TfMessageDlg.h"
#include "db/MemTableStorage.h"
#include "grid/GridFrameServices.h"
#include "grid/TfraGridFrame.h"

namespace {

// Looks a named child up in the frame; a missing one fails the test and comes back as null.
template <typename T>
T* part(QObject& frame, const char* name)
{
    T* p = frame.findChild<T*>(QLatin1String(name));
    EXPECT_NE(p, nullptr) << name;
    return p;
}

// The window's file dialogs, answered with the paths a test sets.
struct FileDialogs : GridFrameServices {
    // Paths handed back by the save and open dialogs; an empty path stands for a cancelled dialog.
    QString savePath, openPath;
    QStringList asked; // "save|filter|suffix|proposed", "open|filter"
    QString caption;
    void ShowGridCellHint(TQoGrid*, const QPoint&) override {}
    void HideGridCellHint() override {}
    void DoNewQuery(const QString&, const QString&, db::MemTablePtr, const QString&, bool) override {}
    QString CurrentSQLTabCaption() const override { return caption; }
    void UpdateImages(QWidget*) override {}
    // Logs the filter, suffix and proposed name joined by '|', so a test compares each request as
    // one string.
    QString ChooseSaveFileName(QWidget*, const QString& filter, const QString& suffix, const QString& proposed) override
    {
        asked << QStringList{"save", filter, suffix, proposed}.join('|');
        return savePath;
    }
    QString ChooseOpenFileName(QWidget*, const QString& filter) override
    {
        asked << "open|" + filter;
        return openPath;
    }
};

struct Frame {
    TfraGridFrame frame;
    // Without services the frame gets a null services pointer and has no file dialogs to ask.
    explicit Frame(db::MemTablePtr table, GridFrameServices* services = nullptr)
        : frame(nullptr, nullptr, services)
    {
        frame.resize(1000, 400);
        EXPECT_OK(frame.ShowDataset(std::move(table)));
        frame.show();
        QApplication::processEvents();
    }
    QAction* action(const char* name) { return part<QAction>(frame, name); }
    // Runs `name` and waits for the work it starts to end.
    void run(const char* name)
    {
        // Actions are updated first so their enabled state matches the frame's current view and
        // data.
        frame.UpdateActions();
        action(name)->trigger();
        QElapsedTimer t;
        t.start();
        // Polls every 5 ms with qWait so the event loop keeps running the work; after 60 s it
        // gives up and the check below fails.
        while (frame.IsImpExpRunning() && t.elapsed() < 60000)
            QTest::qWait(5);
        EXPECT_FALSE(frame.IsImpExpRunning());
    }
};

// The export filter ends with an All Files entry that the import filter below lacks.
const char* const kExportFilter = "JSON Files (*.json);;XML Files (*.xml);;CSV Files (*.csv);;TSV Files (*.tsv);;"
                                  "Text Files (*.txt);;Binary Files (*.bin);;All Files (*.*)";
const char* const kImportFilter = "JSON Files (*.json);;XML Files (*.xml);;CSV Files (*.csv);;TSV Files (*.tsv);;"
                                  "Text Files (*.txt);;Binary Files (*.bin)";

TEST(GridFrameImpExp, ExportToTextAndJsonThenImportBackAsInsertedRecords)
{
    QTemporaryDir dir;
    FileDialogs dialogs;
    dialogs.caption = "Query 7";
    Frame f(SampleResult(30), &dialogs);
    // In SQL-frame use with the caption "Query 7", the dialog's proposed name becomes "Query 7"
    // (checked below).
    f.frame.SetUseInSQLFrame(true);
    part<QLineEdit>(f.frame, "edExpSep")->setText(";");
    part<QCheckBox>(f.frame, "cbExpWithRowNum")->setChecked(true);

    // An upper-case ".TXT" name is still written as delimited text, with the ";" separator and the
    // "#" row-number column set above.
    dialogs.savePath = dir.filePath("out.TXT");
    f.run("acExport");
    const QByteArray text = readFile(dialogs.savePath);
    // The "#" header comes from the row-number box and ";" from the separator field.
    EXPECT_TRUE(text.startsWith("#;Id;Name;Price;Amount;Day;Note;Photo;Active;Changed\r\n")) << text.left(80).constData();
    // Each value's own text (the decimal with its scale, the double's shortest exact text, bytes
    // in hexadecimal), no separator after the last field.
    EXPECT_TRUE(text.contains("\r\n1;1;banana;12.50;-3000;2024-01-01;;\\x89504e470d0a;true;2024-05-01 08:30:00\r\n"))
        << text.left(300).constData();
    EXPECT_TRUE(text.contains("\"First line\r\nsecond line, and a long tail: zz")) << "a value with a line break is quoted";
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_FALSE(text.startsWith("\xEF\xBB\xBF"));

    part<QCheckBox>(f.frame, "cbExpPrettyPrint")->setChecked(true);
    dialogs.savePath = dir.filePath("out.json");
    f.run("acExport");
    EXPECT_TRUE(readFile(dialogs.savePath).contains("\n    ")) << "pretty-printed";
    // Both exports sent the same request, with the suffix "bin" whichever file name is chosen
    // later.
    EXPECT_EQ(dialogs.asked, (QStringList{QString("save|") + kExportFilter + "|bin|Query 7",
                                          QString("save|") + kExportFilter + "|bin|Query 7"}));

    dialogs.openPath = dialogs.savePath;
    f.run("acImport");
    EXPECT_EQ(dialogs.asked.last(), QString("open|") + kImportFilter);
    const db::MemTablePtr t = f.frame.Dataset();
    // The 30 shown records plus the 30 read back from the JSON file make 60.
    ASSERT_EQ(t->recordCount(), 60);
    EXPECT_EQ(f.frame.ResultGrid()->RowCount(), 60);
    EXPECT_EQ(f.frame.ResultGrid()->Row(), 59) << "the last row becomes current";
    EXPECT_EQ(f.frame.ResultGrid()->ColumnIndex(), 0);
    // Imported records 31..60 copy records 1..30 in order: record n matches record n - 30.
    for (int n = 31; n <= 60; ++n) {
        ASSERT_EQ(t->updateStatus(n), db::UpdateStatus::Inserted);
        EXPECT_EQ(t->value(t->storedRow(n), 1), t->value(t->storedRow(n - 30), 1)) << n;
        // The read-only Active field is left unset, an invalid value, in every imported record.
        EXPECT_FALSE(t->value(t->storedRow(n), 7).isValid()) << "the read-only field is not set";
    }
    EXPECT_EQ(t->updateStatus(30), db::UpdateStatus::Unchanged);
    // Once the import ends, the progress strip is hidden and the grid is enabled again.
    EXPECT_FALSE(part<QWidget>(f.frame, "loPB")->isVisible());
    EXPECT_TRUE(f.frame.ResultGrid()->isEnabled());

    // CSV: written with a header line, read back by its names, the values intact.
    dialogs.savePath = dir.filePath("out.csv");
    f.run("acExport");
    EXPECT_TRUE(readFile(dialogs.savePath).startsWith("Id,Name,Price,Amount,Day,Note,Photo,Active,Changed\r\n"));
    dialogs.openPath = dialogs.savePath;
    f.run("acImport");
    // The 60 records export to CSV and come back as 60 more: 120 in all.
    ASSERT_EQ(t->recordCount(), 120);
    // Column 7 is skipped: Active is never imported, so it could only match where both records
    // were imported.
    for (int n = 61; n <= 120; ++n)
        for (int col : {0, 1, 2, 3, 4, 5, 6, 8})
            EXPECT_EQ(t->value(t->storedRow(n), col), t->value(t->storedRow(n - 60), col)) << n << " " << col;

    // Cancelled dialogs do nothing.
    dialogs.savePath.clear();
    // With both paths empty both dialogs count as cancelled, and the record count stays at 120.
    dialogs.openPath.clear();
    f.run("acExport");
    f.run("acImport");
    EXPECT_EQ(t->recordCount(), 120);
}

// The grid is disabled while an import runs, which moves the keyboard focus on to another control
// of the window; the end of the import gives it back to the grid.
TEST(GridFrameImpExp, ImportGivesTheFocusBackToTheGrid)
{
    QTemporaryDir dir;
    FileDialogs dialogs;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // This line edit is where the keyboard focus goes while the grid is disabled.
    auto* box = new QLineEdit(&window); // as the tree's search box of the main window
    auto* frame = new TfraGridFrame(&window, nullptr, &dialogs);
    layout->addWidget(frame);
    layout->addWidget(box);
    window.resize(1000, 500);
    ASSERT_OK(frame->ShowDataset(SampleResult(30)));
    window.show();
    QApplication::setActiveWindow(&window);
    // A three-record JSON file to import, so the shown result grows from 30 to 33 records.
    ASSERT_OK(db::MemTableStorage::save(*SampleResult(3), dir.filePath("in.json"), db::MemTableStorage::Format::Json));

    frame->ResultGrid()->setFocus();
    ASSERT_TRUE(frame->ResultGrid()->hasFocus());
    dialogs.openPath = dir.filePath("in.json");
    frame->UpdateActions();
    frame->findChild<QAction*>("acImport")->trigger();
    // Checked right after the trigger, before the event loop runs again, while the import is still
    // going.
    EXPECT_FALSE(frame->ResultGrid()->hasFocus()) << "the grid is disabled meanwhile";
    QElapsedTimer t;
    t.start();
    while (frame->IsImpExpRunning() && t.elapsed() < 60000)
        QTest::qWait(5);
    ASSERT_EQ(frame->Dataset()->recordCount(), 33);
    EXPECT_TRUE(frame->ResultGrid()->hasFocus()) << "focus is in " << QApplication::focusWidget();
}

TEST(GridFrameImpExp, EnabledOnlyInTheTabularViewOfAnOpenIdleResult)
{
    Frame f(SampleResult(5));
    // Each case gives a view mode, the fetching flag and the expected enabled state of export and
    // import.
    const struct {
        TGridViewMode mode;
        bool fetching;
        bool exportOn, importOn;
    } cases[] = {{gvmRegular, false, true, true},
                 {gvmRecord, false, false, false},
                 {gvmFlowCells, false, false, false},
                 {gvmRegular, true, false, false}};
    for (const auto& c : cases) {
        f.frame.SetGridViewMode(c.mode);
        f.frame.SetFetching(c.fetching);
        f.frame.UpdateActions();
        EXPECT_EQ(f.action("acExport")->isEnabled(), c.exportOn) << int(c.mode) << c.fetching;
        EXPECT_EQ(f.action("acImport")->isEnabled(), c.importOn) << int(c.mode) << c.fetching;
    }
    // An idle regular view again, so the empty-result check below depends only on the row count.
    f.frame.SetFetching(false);
    f.frame.SetGridViewMode(gvmRegular);
    // No rows: nothing to export, but rows can come in.
    EXPECT_OK(f.frame.ShowDataset(SampleResult(0)));
    f.frame.UpdateActions();
    EXPECT_FALSE(f.action("acExport")->isEnabled());
    EXPECT_TRUE(f.action("acImport")->isEnabled());
}

TEST(GridFrameImpExp, DamagedFileGivesOneErrorAndFieldMessagesCanEndTheImport)
{
    QTemporaryDir dir;
    FileDialogs dialogs;
    Frame f(SampleResult(3), &dialogs);
    QList<TMessageDlgRequest> shown;
    int answer = mrOk;
    TfMessageDlg::ScopedResponder responder([&](const TMessageDlgRequest& r) {
        shown << r;
        return TMessageDlgReply{answer};
    });

    // The same damaged content under three suffixes: each format's reader must give exactly one
    // error and leave the table without changes.
    for (const char* name : {"bad.json", "bad.xml", "bad.bin"}) {
        // writeFile returns the path it wrote, which becomes the dialog's answer.
        dialogs.openPath = writeFile(dir.filePath(name), "{\"format\": \"something else\"");
        shown.clear();
        f.run("acImport");
        ASSERT_EQ(shown.size(), 1) << name;
        EXPECT_EQ(shown[0].Kind, mtError);
        EXPECT_FALSE(shown[0].Message.isEmpty());
        EXPECT_EQ(f.frame.Dataset()->recordCount(), 3);
        EXPECT_EQ(f.frame.Dataset()->changeCount(), 0);
    }

    // Ids that do not convert ask; OK goes on, Cancel ends and keeps what was added.
    db::FieldDefs sf;
    // ID is a text field, so its values must be converted into the integer Id field; the warning
    // names the target column "Id".
    sf << db::FieldDef{"ID", db::FieldType::WideString, 10} << db::FieldDef{"name", db::FieldType::WideString, 10};
    auto source = std::make_shared<db::MemTable>(sf);
    // "7" and "9" convert to integers; "x" and "y" do not.
    for (const char* id : {"7", "x", "9", "y"}) {
        source->beginRow();
        source->addText(QString(id));
        source->addText(QString("n%1").arg(id));
        source->endRow();
    }
    dialogs.openPath = dir.filePath("ids.bin");
    ASSERT_OK(db::MemTableStorage::save(*source, dialogs.openPath, db::MemTableStorage::Format::Binary));
    shown.clear();
    answer = mrOk;
    f.run("acImport");
    // With OK as the answer, "x" and "y" each give a warning and all four rows are added: 3 + 4 =
    // 7 records.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].Kind, mtWarning);
    EXPECT_EQ(shown[0].Buttons, mbOKCancel);
    EXPECT_EQ(shown[0].Default, mrOk);
    // Row #5 counts the three records already there: "x" is the second source row, 3 + 2 = 5.
    EXPECT_TRUE(shown[0].Message.startsWith("Column \"Id\", row #5, value \"x\"\r\n")) << shown[0].Message.toStdString();
    EXPECT_EQ(f.frame.Dataset()->recordCount(), 7);

    shown.clear();
    // Cancel on the first warning ends the import: only the "7" row read before it stays, 7 + 1 =
    // 8.
    answer = mrCancel;
    f.run("acImport");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(f.frame.Dataset()->recordCount(), 8) << "the record before the message stays";
    EXPECT_EQ(f.frame.ResultGrid()->RowCount(), 8);
}

// A long export shows the moving strip and a Stop button, keeps the event loop running, and a
// stop leaves no file.
TEST(GridFrameImpExp, LongExportKeepsTheWindowAliveAndCanBeStopped)
{
    QTemporaryDir dir;
    FileDialogs dialogs;
    // A million rows of ten columns, so the export lasts long enough to watch and stop.
    Frame f(WideResult(1000000, 10), &dialogs);
    dialogs.savePath = dir.filePath("big.txt");
    f.frame.UpdateActions();
    // Triggered directly rather than through run(), so the test can look at the frame while the
    // work goes on.
    f.action("acExport")->trigger();
    ASSERT_TRUE(f.frame.IsImpExpRunning());
    EXPECT_TRUE(part<QWidget>(f.frame, "loPB")->isVisible());
    EXPECT_EQ(part<QPropertyAnimation>(f.frame, "aniPB")->state(), QAbstractAnimation::Running);
    QToolButton* stop = part<QToolButton>(f.frame, "sbStopImpExp");
    EXPECT_TRUE(stop->isVisible());
    EXPECT_FALSE(f.action("acImport")->isEnabled());
    int ticks = 0;
    // A 5 ms timer that counts its ticks: ticks during the 60 ms wait show the event loop is not
    // blocked.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    QTest::qWait(60);
    EXPECT_GT(ticks, 0) << "the event loop runs while the file is written";
    ASSERT_TRUE(f.frame.IsImpExpRunning());
    QTest::mouseClick(stop, Qt::LeftButton);
    QElapsedTimer t;
    t.start();
    while (f.frame.IsImpExpRunning() && t.elapsed() < 60000)
        QTest::qWait(5);
    EXPECT_FALSE(QFile::exists(dialogs.savePath));
    // Hidden files are listed too, so no partial or temporary file may stay in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    EXPECT_FALSE(stop->isVisible());
    EXPECT_FALSE(part<QWidget>(f.frame, "loPB")->isVisible());

    // An import of the million rows, stopped while it appends: the records added so far stay
    // and the grid shows them.
    dialogs.savePath = dir.filePath("big.bin");
    // A full binary export of the million rows, which the import below reads back.
    f.run("acExport");
    dialogs.openPath = dialogs.savePath;
    f.frame.UpdateActions();
    f.action("acImport")->trigger();
    EXPECT_FALSE(f.frame.ResultGrid()->isEnabled());
    const db::MemTablePtr shown = f.frame.Dataset();
    QElapsedTimer wait;
    wait.start();
    // Waits until the first slice of imported records lands (the count leaves 1,000,000) before
    // pressing Stop.
    while (f.frame.IsImpExpRunning() && shown->recordCount() == 1000000 && wait.elapsed() < 60000)
        QTest::qWait(2);
    ASSERT_TRUE(f.frame.IsImpExpRunning()) << "the import appends in slices";
    QTest::mouseClick(stop, Qt::LeftButton);
    while (f.frame.IsImpExpRunning() && wait.elapsed() < 60000)
        QTest::qWait(5);
    // The count lies strictly between the million already shown and the two million a whole import
    // would give.
    EXPECT_GT(shown->recordCount(), 1000000);
    EXPECT_LT(shown->recordCount(), 2000000);
    EXPECT_EQ(f.frame.ResultGrid()->RowCount(), shown->recordCount());
    // The last record is one of the imported ones, marked Inserted.
    EXPECT_EQ(shown->updateStatus(shown->recordCount()), db::UpdateStatus::Inserted);
    EXPECT_TRUE(f.frame.ResultGrid()->isEnabled());
}

} // namespace

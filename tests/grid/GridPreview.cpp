// Shows a result frame over a sample result, for looking at it without the SQL tab.
//
//   grid_preview [rows]                 a window with the frame (under Xvfb: xvfb-run grid_preview)
//   grid_preview --shots DIR [rows]     pictures of the three views in both themes, then exits
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QToolButton>

#include <cstdio>

#include "GridFrameFixture.h"
#include "controls/Theme.h"
#include "controls/TQoGrid.h"
#include "grid/TfraGridFrame.h"

namespace {

// The frame as the pictures show it: sorted by two columns, a search for "an", a current cell,
// a selected row and a block; the result has NULL, binary, long, numeric and edited cells.
void prepare(TfraGridFrame& frame, int rows)
{
    frame.resize(1100, 520);
    frame.show();
    if (db::Result<> e = frame.ShowDataset(SampleResult(rows, true)); !e.ok())
        std::fprintf(stderr, "local SQL: %s\n", qPrintable(e.message()));
    // Sort marks as a two-column sort shows them.
    TQoGrid* grid = frame.ResultGrid();
    frame.HeaderClick(grid, grid->GetColumn(7), false);
    frame.HeaderClick(grid, grid->GetColumn(7), false);
    frame.HeaderClick(grid, grid->GetColumn(0), true);
    grid->GetColumn(0)->SetWidth(64);
    frame.findChild<QToolButton*>("sbSearchPanel")->click();
    frame.findChild<QComboBox*>("ceFind")->setEditText(QStringLiteral("an"));
    frame.findChild<QToolButton*>("sbGoToPanel")->click();
    frame.findChild<QComboBox*>("ceGoToCol")->setEditText(QStringLiteral("am"));
    grid->SelectCell(2, 1);
    grid->AddOrRemoveSelectedRowNum(8);
    grid->ExtendBlockSelection({1, 10}, {3, 12});
    grid->FinishBlockSelection();
    // A find from the current cell: the cursor on the match and "Found" in the status bar.
    frame.FindNext();
}

int shots(QApplication& app, const QString& dir, int rows)
{
    QDir().mkpath(dir);
    for (bool dark : {true, false}) {
        Theme::apply(app, dark);
        TfraGridFrame frame;
        prepare(frame, rows);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const auto save = [&](const char* view) {
            const QString path = QStringLiteral("%1/frame-%2-%3.png").arg(dir, QLatin1String(view), theme);
            frame.grab().save(path);
            std::printf("%s\n", qPrintable(path));
        };
        save("tabular");
        frame.findChild<QToolButton*>("sbEditTablePanel")->click();
        save("edit-panel");
        frame.findChild<QToolButton*>("sbEditTablePanel")->click();
        frame.SetGridViewMode(gvmRecord);
        save("record");
        frame.SetGridViewMode(gvmFlowCells);
        save("flow");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString shotDir;
    if (args.size() >= 2 && args[0] == QLatin1String("--shots")) {
        shotDir = args[1];
        args = args.mid(2);
    }
    const int rows = args.isEmpty() ? 30 : std::max(6, args[0].toInt());
    if (!shotDir.isEmpty())
        return shots(app, shotDir, rows);
    Theme::apply(app, true);
    TfraGridFrame frame;
    frame.setWindowTitle(QStringLiteral("Result frame preview"));
    prepare(frame, rows);
    return app.exec();
}

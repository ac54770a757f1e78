/*
 * Renders the result frame in the dark and then the light theme, with the search panel open, a
 * find text, a current cell, an extra picked row and a block selection, and keeps a screenshot of
 * its tabular, record and flow views for each theme.
 */
#include <QApplication>
#include <QComboBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include "GridFrameFixture.h"
#include "app/Theme.h"
#include "controls/TQoGrid.h"
#include "grid/TfraGridFrame.h"

namespace {

TEST(FrameShots, TabularRecordAndFlowViewsInBothThemes)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    for (bool dark : {true, false}) {
        Theme::apply(*app, dark);
        TfraGridFrame frame;
        frame.resize(1100, 520);
        ASSERT_FALSE(frame.ShowDataset(SampleResult(30, true)));
        frame.show();
        frame.sbSearchPanel->click();
        frame.ceFind->setEditText(QStringLiteral("an"));
        frame.Grid->SelectCell(2, 1);
        frame.Grid->AddOrRemoveSelectedRowNum(8);
        frame.Grid->ExtendBlockSelection({1, 10}, {3, 12});
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        KeepShot(frame.grab().toImage(), QStringLiteral("frame-tabular-") + theme);
        frame.SetGridViewMode(gvmRecord);
        KeepShot(frame.grab().toImage(), QStringLiteral("frame-record-") + theme);
        frame.SetGridViewMode(gvmFlowCells);
        KeepShot(frame.grab().toImage(), QStringLiteral("frame-flow-") + theme);
    }
    // The loop ends on the light theme, so the dark one is applied again before the test returns.
    Theme::apply(*app, true);
}

} // namespace

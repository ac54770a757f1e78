#pragma once

#include <functional>

#include "db/MemTable.h"
#include "db/Result.h"

class QWidget;
class TfraGridFrame;

// What a result frame asks of the SQL frame that holds it. The SQL frame places its result frames
// ("fraRS%d") and the splitters between them ("splGrids%d") in one results area; %d is the
// 1-based result-set number, which the frame's grid carries as its tag.
class GridFrameHost {
public:
    virtual ~GridFrameHost() = default;

    virtual int ResultSetsCount() const = 0;
    virtual void SetResultSetsCount(int count) = 0;
    // The SQL frame's show/hide-results action.
    virtual void ShowHideResults() = 0;
    // The parent of the result frames and splitters.
    virtual QWidget* ResultsArea() = 0;
    // Gives `frame` the placement that fills the space left below the other result frames.
    virtual void FillRemainingSpace(QWidget* frame) = 0;
    // An update bracket over the results area.
    virtual void BeginResultsUpdate() = 0;
    virtual void EndResultsUpdate() = 0;
    // Remembers the control the user last pressed the mouse in (decides where find goes).
    virtual void SetLastActiveControl(QWidget* control) = 0;

    // Writes the cached changes of `frame`'s result to the database the result came from, in
    // one transaction (or a savepoint of the one the session has open), and calls `done` on the
    // UI thread when it is over (at once or later; not when the frame went meanwhile). On
    // success the result's changes are committed; on failure they stay pending, but for those a
    // table that cannot roll back kept (they are committed, and the error names them). A host
    // without a database refuses.
    virtual void SaveTableChanges(TfraGridFrame* frame, std::function<void(db::Result<>)> done);
    // Tells `done` on the UI thread (at once or later; not when the frame went meanwhile)
    // whether a rollback takes back what a save of `frame`'s result writes (true when it cannot
    // be told). A save into a table that cannot roll back keeps what it wrote before a failure.
    virtual void CheckSaveTarget(TfraGridFrame* frame, std::function<void(bool rollsBack)> done);
    // Runs again the statement that gave `frame`'s result and hands the fresh rows to `done` on
    // the UI thread (the frame shows them itself).
    virtual void RefreshDataset(TfraGridFrame* frame, std::function<void(db::Result<db::MemTablePtr>)> done);
};

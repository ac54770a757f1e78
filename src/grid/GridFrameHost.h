#pragma once

class QWidget;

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
};

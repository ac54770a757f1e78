#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "datamodule/SqlRunText.h"
#include "db/Query.h"

// What a run of a SQL tab does with its text.
enum TRunKind : int {
    rkStatements, // Normal and Batch mode: statement by statement, result sets shown
    rkScript,     // Script mode: through the script engine, its output as messages
    rkReturnData, // generated statements whose rows become text (ExecuteSQLReturnData)
    rkExplain     // the plan of one statement
};

// One run of a SQL tab, shared (reference counted) by the run engine, the run's worker task and
// a stop task. Lives until the last of them lets go.
//
// The worker fills the "current statement" part before the engine reports the statement's end on
// the UI thread (and waits); the receivers read it then. Aborted is set by a stop and never
// cleared, so a stopped run never goes on with its next statement, however late its worker
// notices.
class TRunContext {
public:
    TRunKind Kind = rkStatements;
    TSQLRunMode Mode = rmNormal;
    QString SourceText;
    QStringList Statements;
    QPoint ViewportPos; // the editor's scroll position at run start
    QString DatabasePath; // the tab's database at run start, for the history of runs
    // ExecuteSQLReturnData: the field whose values go into the editor (-1: looked up by name on
    // the first result) and the text after every value but the last.
    int FieldIndex = -1;
    QString RowDelim;

    // ---- the current statement
    int Index = -1;
    bool IsCommand = false;
    // Null after a failure. In Normal mode the rows shown of its first result set share this
    // query's table (clone()), so that edits to them can be saved.
    std::shared_ptr<db::Query> Query;
    // How many of the statement's result sets were handed over for showing (ResultSetBegan).
    int ResultSets = 0;
    qint64 ElapsedMs = 0;
    // The statement's outcome; a failure's message is the text the message pane shows.
    db::Result<> StepResult;
    // A script command's message (its success text or its error).
    QString CommandMessage;
    // Batch mode: the failure of a piece that had returned result sets first; reported when the
    // result step moves past the last of them.
    db::Result<> PendingResult;
    QStringList StepMessages; // the server's messages, also those sent before a failure
    // A stop ended the fetch of this step's result: its rows are those fetched until then.
    bool FetchStopped = false;

    std::atomic<bool> Aborted{false};

    bool IsLast() const { return Index == Statements.size() - 1; }

    // Completion of the run's task: set once when the task returns.
    void MarkDone();
    bool IsDone() const;
    // Waits at most `ms` milliseconds; true when the task has returned.
    bool WaitDone(int ms);

private:
    mutable std::mutex m_doneMutex;
    std::condition_variable m_doneCv;
    bool m_done = false;
};

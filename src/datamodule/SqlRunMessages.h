#pragma once

#include <QString>

// Texts of a SQL tab's run: the message pane's lines, the status texts and the progress label.
// Times are milliseconds.

// At most this many result frames per run.
constexpr int kMaxResultSets = 5;

// The results tab a run shows after a step: "Messages" (1) when it has no result sets or any of
// its statements failed so far, so an error is never left behind the grids; else "Datasets" (0).
int ResultsTabIndex(int resultSets, bool runFailed);

// A run time as people read it: "12 ms" below a second, "1.2 s" (tenths cut) below a minute,
// "1 min 05 s" below an hour, "2 h 03 min 05 s" beyond.
QString FormatRunTime(qint64 ms);
// "nn:ss": minutes of the hour and seconds (hours are not shown).
QString FormatProgressTime(qint64 ms);

// "<n> rows affected. Query runtime: <t>." and a line break (an empty line follows).
QString RowsAffectedText(qint64 rows, qint64 ms);
// A result grid's status line: "Query runtime: <t>." followed by the statistics suffix.
QString GridRunTimeText(qint64 ms, const QString& statsSuffix);
// "<n> rows selected. " + the grid's status line + a line break.
QString RowsSelectedText(qint64 rows, const QString& gridLine);
// "The limit of 5 returned datasets has been exceeded".
QString DatasetLimitText();
// A failed statement: the error, then "SQL:" and the statement on lines of their own.
QString StatementErrorText(const QString& error, const QString& sql);
// The progress label: "Executing query: nn:ss sec." or, while a stop is served, "Interrupting
// query: nn:ss sec.".
QString ProgressText(bool interrupting, qint64 ms);
// While a result is fetched: "Fetching… 350,000 rows"; a stop during the fetch: "Fetch stopped
// after 350,000 rows"; the hint of the actions that wait for the whole result.
QString FetchingText(qint64 rows);
QString FetchStoppedText(qint64 rows);
QString WholeResultHintText();
// Follows the run time in the status bar of a result whose fetch a stop ended.
QString PartialResultMarkText();
// The question of the delete-all guard and its check box.
QString DeleteAllQuestion(const QString& table);
QString DeleteAllCheckText();

QString ConnectionTimeoutText();  // "Connection timeout"
QString QueryAbortedText();       // "Query execution aborted"

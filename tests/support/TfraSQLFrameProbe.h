/*
 * Gives tests named access to a TfraSQLFrame's widgets, actions and a few of its state fields. The
 * constructor binds each member as a reference to the frame's own pointer or field. Reads
 * therefore see the frame's current value, and assignments write into the frame. The parts()
 * overloads build a probe from a reference, a raw pointer or a unique_ptr. Every member refers
 * into the frame, so a probe must not outlive it.
 */
#pragma once

#include "sqlframe/TDBStateIndicator.h"
#include "sqlframe/TDatabaseSelector.h"
#include "sqlframe/TFindPanel.h"
#include "sqlframe/TSplitterBar.h"
#include "sqlframe/TfraSQLFrame.h"
#include "controls/TQoMemo.h"
#include "grid/TPaintBox.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

// The parts of a SQL tab's frame that widget tests and benchmarks drive with real key and mouse
// events, or read back. parts(frame).MemoCode is the frame's editor.
class TfraSQLFrameProbe {
public:
    // Members are initialised in the order they are declared below, which this list follows; each
    // binds to the frame member of the same name, so every one of them must be reachable from
    // here.
    explicit TfraSQLFrameProbe(TfraSQLFrame& f)
        : MemoCode(f.MemoCode),
          pnMemoCodeFind(f.pnMemoCodeFind),
          ceDatabase(f.ceDatabase),
          pbDBState(f.pbDBState),
          SplitterClient(f.SplitterClient),
          acExecuteSQL(f.acExecuteSQL),
          tcRS(f.tcRS),
          sbFRDialog(f.sbFRDialog),
          sbQueryPanel(f.sbQueryPanel),
          sbExecute(f.sbExecute),
          pnSQLRunAs(f.pnSQLRunAs),
          loHide(f.loHide),
          loDBList(f.loDBList),
          loDB(f.loDB),
          loQueryInProgress(f.loQueryInProgress),
          lbSBMemoSimpleText(f.lbSBMemoSimpleText),
          lbQueryInProgress(f.lbQueryInProgress),
          lbMemoCurrPos(f.lbMemoCurrPos),
          lbMemoTotal(f.lbMemoTotal),
          edQueryDelimiter(f.edQueryDelimiter),
          lbNoRSReturned(f.lbNoRSReturned),
          rbNormal(f.rbNormal),
          rbBatch(f.rbBatch),
          rbScript(f.rbScript),
          pmMemo(f.pmMemo),
          pbGutter(f.pbGutter),
          SBMemo(f.SBMemo),
          acMemoNextChange(f.acMemoNextChange),
          acMemoPrevChange(f.acMemoPrevChange),
          acFormatSQLText(f.acFormatSQLText),
          acShowHideRS(f.acShowHideRS),
          acMemoUndo(f.acMemoUndo),
          acMemoCopy(f.acMemoCopy),
          acMemoCut(f.acMemoCut),
          acMemoPaste(f.acMemoPaste),
          acMemoToggleComment(f.acMemoToggleComment),
          acMemoToUpper(f.acMemoToUpper),
          acMemoQuote(f.acMemoQuote),
          acSQL2Code(f.acSQL2Code),
          acFindReplace(f.acFindReplace),
          acGoToPrevFoundMemoCode(f.acGoToPrevFoundMemoCode),
          acReplaceNext(f.acReplaceNext),
          acReplaceAll(f.acReplaceAll),
          FResultSetsCount(f.FResultSetsCount),
          FSQLError(f.FSQLError),
          FHideDeleteAllWarning(f.FHideDeleteAllWarning)
    {
    }

    // A reference to the frame's pointer, not a copy of it: if the frame creates or replaces its
    // editor after the probe is made, MemoCode shows the current one.
    TQoMemo*& MemoCode;
    TFindPanel*& pnMemoCodeFind;
    TDatabaseSelector*& ceDatabase;
    TDBStateIndicator*& pbDBState;
    TSplitterBar*& SplitterClient;
    QAction*& acExecuteSQL;
    QTabWidget*& tcRS;
    QToolButton*& sbFRDialog;
    QToolButton*& sbQueryPanel;
    QToolButton*& sbExecute;
    QFrame*& pnSQLRunAs;
    TPaintBox*& loHide;
    QWidget*& loDBList;
    QWidget*& loDB;
    QWidget*& loQueryInProgress;
    QLabel*& lbSBMemoSimpleText;
    QLabel*& lbQueryInProgress;
    QLabel*& lbMemoCurrPos;
    QLabel*& lbMemoTotal;
    QLineEdit*& edQueryDelimiter;
    QLabel*& lbNoRSReturned;
    QRadioButton*& rbNormal;
    QRadioButton*& rbBatch;
    QRadioButton*& rbScript;
    QMenu*& pmMemo;
    TPaintBox*& pbGutter;
    QWidget*& SBMemo;
    QAction*& acMemoNextChange;
    QAction*& acMemoPrevChange;
    QAction*& acFormatSQLText;
    QAction*& acShowHideRS;
    QAction*& acMemoUndo;
    QAction*& acMemoCopy;
    QAction*& acMemoCut;
    QAction*& acMemoPaste;
    QAction*& acMemoToggleComment;
    QAction*& acMemoToUpper;
    QAction*& acMemoQuote;
    QAction*& acSQL2Code;
    QAction*& acFindReplace;
    QAction*& acGoToPrevFoundMemoCode;
    QAction*& acReplaceNext;
    QAction*& acReplaceAll;
    // Writing through these int, QString and bool references changes the frame's own fields
    // directly, without any of the frame's methods running.
    int& FResultSetsCount;
    QString& FSQLError;
    bool& FHideDeleteAllWarning;
};

// Returned by value; copying a probe copies the references, so the copy refers to the same frame.
inline TfraSQLFrameProbe parts(TfraSQLFrame& f) { return TfraSQLFrameProbe(f); }
// f is dereferenced without a check, so it must not be null.
inline TfraSQLFrameProbe parts(TfraSQLFrame* f) { return TfraSQLFrameProbe(*f); }
// Likewise, the unique_ptr must not be empty.
inline TfraSQLFrameProbe parts(const std::unique_ptr<TfraSQLFrame>& f) { return TfraSQLFrameProbe(*f); }

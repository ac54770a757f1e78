#pragma once

#include <QList>
#include <QWidget>

#include <memory>

#include "datamodule/GridCopy.h"
#include "db/MemTable.h"

class QAction;
class QCheckBox;
class QFrame;
class QLineEdit;
class QToolButton;
class GridFrameServices;

// The Import/Export panel of a result frame ("pnImpExp"): the text export's options (headers, row
// numbers, separator), the JSON/XML option (pretty-print), the Export... and Import... buttons,
// and the export or import that runs. An export writes a snapshot of the shown result on a pool
// thread; an import reads the file on a pool thread and adds its records to the result in slices
// on the UI thread, as inserted records. The frame holding the panel answers its Host questions.
class TImpExpPanel : public QWidget {
    Q_OBJECT
public:
    // What the panel needs of the frame it sits in.
    class Host {
    public:
        virtual ~Host() = default;
        // The result shown, and its columns in display order with their fields.
        virtual db::MemTablePtr ShownResult() const = 0;
        virtual QList<GridCopy::Column> ShownColumns() const = 0;
        // The name the save dialog proposes (empty for none).
        virtual QString ProposedFileName() const = 0;
        // The main window's file dialogs (null: the plain ones).
        virtual GridFrameServices* FileServices() const = 0;
        // A job began or ended (`importing`: the grid takes no input meanwhile); for an import
        // that added records, `added` says so when it ends.
        virtual void ImpExpStarted(bool importing) = 0;
        virtual void ImpExpEnded(bool importing, bool added) = 0;
        // The job's progress text for the status bar.
        virtual void ImpExpProgress(const QString& text) = 0;
    };

    // `exportAction` and `importAction` are the frame's (menus and keys share them, and the frame
    // enables them); the panel shows their buttons.
    TImpExpPanel(QWidget* parent, Host& host, QAction* exportAction, QAction* importAction);
    ~TImpExpPanel() override;

    // The Stop button, placed by the frame on its tool bar; shown while a job runs.
    QToolButton* StopButton() const { return m_stop; }
    bool IsRunning() const { return m_job != nullptr; }
    // Asks for a file and exports / imports (nothing while the action is disabled or a job runs).
    void ExportData();
    void ImportData();
    // An export leaves no file, an import keeps the records added so far.
    void Stop();
    // The colour of the groups' frames.
    void SetFrameColor(const QColor& color);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Job;
    QFrame* Group(const QString& name, const QString& caption, const QString& hint);
    void StartExport(const QString& path);
    void StartImport(const QString& path);
    void ImportSlice();
    void End();

    Host& m_host;
    QAction* m_export;
    QAction* m_import;
    QCheckBox* cbExpWithHeader;
    QCheckBox* cbExpWithRowNum;
    QLineEdit* edExpSep;
    QCheckBox* cbExpPrettyPrint;
    QToolButton* m_stop;
    QList<QFrame*> m_groups;
    QColor m_frameColor;
    std::shared_ptr<Job> m_job; // the running export or import
};

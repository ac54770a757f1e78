#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "db/MemTable.h"
#include "db/Result.h"
#include "text/CompletionText.h"

class QKeyEvent;
class QPainter;
class QRectF;
class TCompletionPopup;
class SQLFrameServices;
class TDM;
class TQoMemo;

// The code completion of a SQL tab's editor. It watches the editor's keys and mouse: after a
// trigger word and a space it lists the tables of the tab's database (with the aliases of the
// statement first), after "name." the columns of that table or alias; typing filters the list,
// Up/Down move in it, Enter/Tab/a click insert the chosen name as one undo step. The names come
// from the tree in the internal store, never from the server.
//
// The popup floats over `host` (the tab). UI thread only.
class TCompletionController : public QObject {
    Q_OBJECT
public:
    // Store queries run on the internal store of `dm` (none: they fail). The remembered size and
    // the notices come from `services` (none: the popup's own size, no notices).
    TCompletionController(TQoMemo* memo, QWidget* host, TDM* dm, SQLFrameServices* services);
    ~TCompletionController() override;

    // The tab's list of its database's tables (FTablesCompletionListQuery) and its database path.
    std::function<QString()> TablesQuery;
    std::function<QString()> Database;
    // Runs a query on the internal store; by default on the store connection of the data module.
    std::function<db::Result<db::MemTablePtr>(const QString& sql)> RunStoreQuery;
    // Size remembered for the popup and its write-back after a resize; by default the main
    // window's settings (through the SQLFrameServices given).
    std::function<QSize()> RememberedSize;
    std::function<void(const QSize&)> RememberSize;

    // Loads `AQuery` into the list (unless it is loaded already) and shows the popup under the
    // caret; false when the query fails or has no rows.
    bool ShowCompletionList(const QString& AQuery);
    void HideCompletionList();
    // Replaces the filter prefix by the selected row's NameOnly.
    void InsertItemFromCompletionList();
    // Row count and item label from the filtered rows; a single row is selected.
    void FillCompletionList();
    // The aliases of the statement around the caret.
    QList<text::CompletionAlias> CompletionGetAliases() const;
    // Filters the list by `prefix` (empty: every row); false when the filter cannot apply.
    bool SetFilter(const QString& prefix);
    // The table list on demand (Ctrl+Space): no trigger, comment or string test.
    bool ShowTablesCompletionList();
    // The table list query for the statement around the caret.
    QString TablesListSql() const;

    bool IsShown() const;
    TCompletionPopup* Popup() const { return m_popup; }
    int Anchor() const;
    const QString& Prefix() const { return m_prefix; }
    int SelectedRow() const { return m_selected; }
    int ItemCount() const { return int(m_rows.size()); }
    // Shown text (Name) and inserted text (NameOnly) of filtered row `row`.
    QString RowName(int row) const;
    QString RowNameOnly(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool KeyDown(QKeyEvent* e);
    void KeyUp(QKeyEvent* e);
    QString LineBeforeCaret() const;
    bool CaretInCommentOrString() const;
    void ShowColumnsFor(const QString& word);
    bool Load(const QString& sql);
    void SelectRow(int row);
    void PlacePopup();
    void PaintRow(QPainter& p, const QRectF& bounds, int row);
    void OptionsChanged();
    void GridPressed(int row);

    TQoMemo* m_memo;
    QPointer<QWidget> m_host;
    TCompletionPopup* m_popup;
    SQLFrameServices* m_services; // may be null
    QString m_loadedSql;
    QStringList m_names, m_nameOnly; // the loaded rows
    std::vector<int> m_rows;         // loaded rows that pass the filter
    int m_selected = -1;             // index into m_rows
    QString m_prefix;
    bool m_sizeTaken = false;
};

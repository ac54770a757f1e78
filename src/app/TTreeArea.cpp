#include "TTreeArea.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Theme.h"
#include "controls/TQoColumn.h"
#include "controls/TQoGrid.h"
#include "datamodule/TDM.h"

namespace {
// Item kinds that never have children and so get no expand mark.
bool hasNoChildren(int type)
{
    return type == 6 || type == 9 || type == 10 || (type >= 13 && type <= 25) || type == 28 || type == 29;
}
} // namespace

TTreeArea::TTreeArea(TDM& dm, QWidget* parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("loLeft"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    grTree = new TQoGrid(this);
    grTree->setObjectName(QStringLiteral("grTree"));
    grTree->SetOptions(TQoGrid::goRowSelect | TQoGrid::goAlwaysShowSelection);
    grTree->SetRowHeight(20);
    grTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Column1 = new TQoColumn(grTree);
    Column1->setObjectName(QStringLiteral("Column1"));
    grTree->OnGetValue = [this](TQoGrid*, int, int row) -> QVariant {
        return row >= 0 && row < RowCount() ? QVariant(row) : QVariant();
    };
    grTree->OnDrawColumnCell = [this](TQoGrid*, QPainter& p, const QRectF& bounds, TQoColumn*,
                                      int row, const QVariant&, const TCellDrawState& state) {
        DrawRow(p, bounds, row, state);
    };
    v->addWidget(grTree, 1);
    grTree->viewport()->installEventFilter(this);

    sbDefaultDB = new QWidget(this);
    sbDefaultDB->setObjectName(QStringLiteral("sbDefaultDB"));
    sbDefaultDB->setFixedHeight(22);
    auto* h = new QHBoxLayout(sbDefaultDB);
    h->setContentsMargins(4, 0, 4, 0);
    lbDefaultDB = new QLabel(QStringLiteral("DB:"), sbDefaultDB);
    lbDefaultDB->setObjectName(QStringLiteral("lbDefaultDB"));
    lbDefaultDB->setToolTip(QStringLiteral("Current database to run SQL on"));
    lbDefaultDB->setTextFormat(Qt::PlainText);
    h->addWidget(lbDefaultDB, 1);
    v->addWidget(sbDefaultDB);

    pmTree = new QMenu(this);
    pmTree->setObjectName(QStringLiteral("pmTree"));
    grTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const TCellCoord cell = grTree->CellAt(pos);
        if (cell.Y >= 0)
            grTree->SelectCell(0, cell.Y);
        if (!pmTree->isEmpty())
            pmTree->popup(grTree->viewport()->mapToGlobal(pos));
    });
    ApplyTheme();
}

QString TTreeArea::VisibleRowsSQL()
{
    return QStringLiteral("SELECT DISTINCT * FROM Tree WHERE Visible = True ORDER BY FullName; ");
}

void TTreeArea::ReInitTree(const QString& sql, const QString& locateId)
{
    {
        TQoGrid::TUpdateBracket bracket(grTree);
        db::Query& q = m_dm.fdqIntDBTree();
        q.close();
        const db::Error e = q.exec(sql);
        if (e)
            qWarning("%s", qPrintable(e.message));
        m_hasRows = !e && q.isActive();
        grTree->SetRowCount(RowCount());
        if (!locateId.isEmpty())
            LocateTreeId(locateId);
    }
    FitColumn();
}

bool TTreeArea::LocateTreeId(const QString& id)
{
    for (int row = 0; row < RowCount(); ++row)
        if (Row(row).FullName.compare(id, Qt::CaseInsensitive) == 0) {
            grTree->SelectCell(0, row);
            return true;
        }
    return false;
}

int TTreeArea::RowCount() const
{
    const db::Query& q = m_dm.fdqIntDBTree();
    return m_hasRows && q.isActive() ? q.table()->recordCount() : 0;
}

TTreeRow TTreeArea::Row(int row) const
{
    TTreeRow r;
    if (row < 0 || row >= RowCount())
        return r;
    db::MemTable& t = *m_dm.fdqIntDBTree().table();
    t.setRecNo(row + 1);
    r.FullName = t.fieldValue(QStringLiteral("FullName")).toString();
    r.Name = t.fieldValue(QStringLiteral("Name")).toString();
    r.Info = t.fieldValue(QStringLiteral("Info")).toString();
    r.Level = t.fieldValue(QStringLiteral("Level")).toInt();
    r.ItemType = t.fieldValue(QStringLiteral("Type")).toInt();
    r.Expanded = t.fieldValue(QStringLiteral("Expanded")).toInt() != 0;
    return r;
}

int TTreeArea::SelectedRow() const
{
    const int row = grTree->Row();
    return row >= 0 && row < RowCount() ? row : -1;
}

void TTreeArea::ShowDefaultDB(const QString& path)
{
    m_defaultDB = path;
    lbDefaultDB->setText(path.isEmpty() ? QStringLiteral("DB:") : path);
    lbDefaultDB->setToolTip(path.isEmpty() ? QStringLiteral("Current database to run SQL on")
                                           : QStringLiteral("Default DB: %1").arg(path));
    grTree->viewport()->update();
}

void TTreeArea::ApplyTheme()
{
    const Theme::Colors c = Theme::colors(Theme::isDark());
    QPalette p = grTree->viewport()->palette();
    p.setColor(QPalette::Base, c.treeBG);
    grTree->viewport()->setPalette(p);
    grTree->SetFontColor(c.treeText);
    grTree->viewport()->update();
}

bool TTreeArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grTree->viewport() && event->type() == QEvent::Resize)
        FitColumn();
    return QWidget::eventFilter(watched, event);
}

void TTreeArea::FitColumn()
{
    int w = grTree->viewport()->width();
    Column1->SetWidth(std::max(w, 20));
}

void TTreeArea::DrawRow(QPainter& p, const QRectF& bounds, int row, const TCellDrawState& state)
{
    const TTreeRow r = Row(row);
    const Theme::Colors c = Theme::colors(Theme::isDark());
    const qreal H = bounds.height();
    QRectF bg = bounds;
    const bool highlighted = state.Selected || state.CurrentRow;
    if (r.Level == 0 || highlighted)
        bg.adjust(-4, -2, 4, 2);
    p.fillRect(bg, r.Level == 0 ? c.treeBGAlt : c.treeBG);
    if (highlighted) {
        QColor sel = c.selection;
        sel.setAlphaF(state.Focused ? 0.35f : 0.2f);
        p.fillRect(bounds, sel);
    }
    const qreal x0 = bounds.left() + H * r.Level;
    const qreal top = bounds.top();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.treeText, 1.2));
    if (!hasNoChildren(r.ItemType)) {
        if (r.Expanded)
            p.drawPolyline(QPolygonF({QPointF(x0 + H / 8, top + 3 * H / 8), QPointF(x0 + H / 2, top + 3 * H / 4),
                                      QPointF(x0 + 7 * H / 8, top + 3 * H / 8)}));
        else
            p.drawPolyline(QPolygonF({QPointF(x0 + 3 * H / 8, top + H / 8), QPointF(x0 + 3 * H / 4, top + H / 2),
                                      QPointF(x0 + 3 * H / 8, top + 7 * H / 8)}));
    }
    QFont f = grTree->font();
    f.setBold(!m_defaultDB.isEmpty() && r.FullName == m_defaultDB);
    p.setFont(f);
    QString shown = r.Name + r.Info;
    shown.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QRectF text(x0 + H + H / 4, top, bounds.right() - (x0 + H + H / 4), H);
    p.drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, shown);
}

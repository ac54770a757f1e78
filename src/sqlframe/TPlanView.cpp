/*
 * Builds a SQL tab's plan page: a button bar with the raw toggle, summary and note labels, above a
 * stack holding the plan tree and a read-only fixed-width text of the raw plan. setPlan fills all
 * of these from one QueryPlan, then expands the tree and fits its columns. A local delegate draws
 * the share column as a bar and marks hot and misestimated cells from the model's roles.
 */
#include "TPlanView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "datamodule/PlanModel.h"

namespace {

// Paints the share column as a bar with the percentage over it and every cell of a hot node in
// bold; the row figures of a node whose estimate missed more than tenfold get an amber
// background and a warning sign.
class TPlanBarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Both row columns get the amber background; only ActualRows also gets the warning sign in
    // front of its text.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(PlanModel::HotRole).toBool())
            option->font.setBold(true);
        if ((index.column() == PlanModel::EstimatedRows || index.column() == PlanModel::ActualRows) &&
            index.data(PlanModel::MisestimateRole).toBool()) {
            option->backgroundBrush = QColor(0xF0, 0xA0, 0x20, 110);
            if (index.column() == PlanModel::ActualRows)
                option->text = QStringLiteral("\u26A0 ") + option->text;
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != PlanModel::Share) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The text is kept aside and cleared so the base paint draws only the background and
        // selection. The text is then drawn again over the bar.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        QStyledItemDelegate::paint(painter, opt, index); // background and selection
        // Share is clamped to 0..1, so the bar never leaves its cell. Example: an area 136 wide
        // with share 0.3 gives int(40.8 + 0.5) = 41 pixels of bar.
        const double share = std::clamp(index.data(PlanModel::ShareRole).toDouble(), 0.0, 1.0);
        const bool hot = index.data(PlanModel::HotRole).toBool();
        const QRect area = opt.rect.adjusted(2, 3, -2, -3);
        painter->save();
        painter->setPen(Qt::NoPen);
        QColor track = opt.palette.color(QPalette::Mid);
        track.setAlpha(60);
        painter->setBrush(track);
        painter->drawRect(area);
        painter->setBrush(hot ? QColor(0xE0, 0x5A, 0x2B) : QColor(0x4A, 0x90, 0xD9));
        painter->drawRect(QRect(area.left(), area.top(), int(area.width() * share + 0.5), area.height()));
        // The text color follows the selection state, so it stays readable on a selected row.
        painter->setPen(opt.palette.color((opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                : QPalette::Text));
        painter->setFont(opt.font);
        painter->drawText(area.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight, text);
        painter->restore();
    }
};

QString summaryOf(const QueryPlan& plan)
{
    QStringList parts;
    if (!plan.shareBasis.isEmpty())
        parts << QStringLiteral("Bars: share of %1").arg(plan.shareBasis);
    if (plan.planningMs >= 0)
        parts << QStringLiteral("Planning: %1 ms").arg(plan.planningMs, 0, 'f', 3);
    if (plan.executionMs >= 0)
        parts << QStringLiteral("Execution: %1 ms").arg(plan.executionMs, 0, 'f', 3);
    int misses = 0;
    for (const PlanNode& n : plan.nodes)
        misses += n.misestimated ? 1 : 0;
    if (misses > 0)
        parts << QStringLiteral("%1 estimate(s) off by more than 10×").arg(misses);
    return parts.join(QStringLiteral("   "));
}

} // namespace

TPlanView::TPlanView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlanView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    m_rawButton = new QToolButton(this);
    m_rawButton->setObjectName(QStringLiteral("btnPlanRaw"));
    m_rawButton->setText(QStringLiteral("Raw Plan"));
    m_rawButton->setToolTip(QStringLiteral("Show the plan as the server sent it"));
    m_rawButton->setCheckable(true);
    // The toggle only switches the stacked page; both pages are always filled.
    connect(m_rawButton, &QToolButton::toggled, this, &TPlanView::showRaw);
    bar->addWidget(m_rawButton);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lbPlanSummary"));
    bar->addWidget(m_summary, 1);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lbPlanNote"));
    bar->addWidget(m_note);
    layout->addLayout(bar);

    m_pages = new QStackedWidget(this);
    m_model = new PlanModel(this);
    m_tree = new QTreeView(m_pages);
    m_tree->setObjectName(QStringLiteral("tvPlan"));
    m_tree->setModel(m_model);
    // The delegate is parented to the tree, so the tree owns it.
    m_tree->setItemDelegate(new TPlanBarDelegate(m_tree));
    m_tree->setUniformRowHeights(true);
    m_tree->setAlternatingRowColors(true);
    m_tree->header()->setStretchLastSection(false);
    m_pages->addWidget(m_tree);
    m_raw = new QPlainTextEdit(m_pages);
    m_raw->setObjectName(QStringLiteral("mPlanRaw"));
    m_raw->setReadOnly(true);
    m_raw->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_raw->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pages->addWidget(m_raw);
    layout->addWidget(m_pages, 1);
}

void TPlanView::setPlan(QueryPlan plan, const QString& note)
{
    // The raw text and the summary are read before the plan is moved into the model below.
    m_raw->setPlainText(plan.raw);
    m_summary->setText(summaryOf(plan));
    m_note->setText(note);
    m_model->setPlan(std::move(plan));
    m_tree->expandAll();
    for (int c = 0; c < PlanModel::ColumnCount; ++c)
        m_tree->resizeColumnToContents(c);
    // After fitting to contents, the share column is widened to at least 140 so the bar stays
    // readable.
    m_tree->setColumnWidth(PlanModel::Share, std::max(m_tree->columnWidth(PlanModel::Share), 140));
}

void TPlanView::showRaw(bool raw)
{
    // The cast gives both branches of the conditional one common type.
    m_pages->setCurrentWidget(raw ? static_cast<QWidget*>(m_raw) : m_tree);
}

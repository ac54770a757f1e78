/*
 * A font picker with a searchable family list, a size list and a live preview. The preview holds a
 * reference to the dialog and reads SelectedFamily and SelectedSize on every paint; a row change
 * in either list triggers a repaint. Preselect sets the starting selection from the editor's
 * family or the system fixed font. FilterFamilies hides the families that do not match the search
 * text. Callers read the choice back through SelectedFamily and SelectedSize, which give an empty
 * string and 0 when nothing is selected.
 */
#include "TfrmFontDialog.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/QoSystem.h"
#include "controls/Theme.h"
#include "text/FontChoice.h"

namespace {

// The preview area (`pbPreview`): a rounded frame and the family and size in that font.
class TFontPreview : public QWidget {
public:
    TFontPreview(const TfrmFontDialog& dialog, QWidget* parent) : QWidget(parent), m_dialog(dialog)
    {
        setObjectName(QStringLiteral("pbPreview"));
        setMinimumHeight(110);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QString family = m_dialog.SelectedFamily();
        const int size = m_dialog.SelectedSize();
        // Until both a family and a size are selected, nothing is painted, not even the frame.
        if (family.isEmpty() || size <= 0)
            return;
        const QColor text = Theme::colors(Theme::isDark()).treeText;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(text, 1));
        p.setBrush(Qt::NoBrush);
        // The half-unit inset keeps the 1-unit antialiased pen inside the widget instead of
        // clipping at its edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        QFont f(family);
        f.setPointSize(size);
        // Bold and italic are forced off so the preview shows the plain face of the family.
        f.setBold(false);
        f.setItalic(false);
        p.setFont(f);
        p.drawText(rect(), Qt::AlignCenter, family + QLatin1Char(' ') + QString::number(size));
    }

private:
    const TfrmFontDialog& m_dialog;
};

} // namespace

TfrmFontDialog::TfrmFontDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFontDialog"));
    setWindowTitle(QStringLiteral("Font Dialog"));
    resize(400, 560);

    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setPlaceholderText(QStringLiteral("Search"));
    edSearch->setClearButtonEnabled(true);
    connect(edSearch, &QLineEdit::textChanged, this, &TfrmFontDialog::FilterFamilies);

    lbxFontFamily = new QListWidget(this);
    lbxFontFamily->setObjectName(QStringLiteral("lbxFontFamily"));
    // Each item is drawn in its own font, so row heights can differ.
    lbxFontFamily->setUniformItemSizes(false);
    for (const QString& family : text::SortedFontFamilies(QFontDatabase::families())) {
        auto* item = new QListWidgetItem(family, lbxFontFamily);
        QFont f(family);
        f.setPointSize(11);
        item->setFont(f);
    }

    lbxSize = new QListWidget(this);
    lbxSize->setObjectName(QStringLiteral("lbxSize"));
    lbxSize->setFixedWidth(70);
    for (int size : text::FontDialogSizes())
        new QListWidgetItem(QString::number(size), lbxSize);

    // The preview is a child of this dialog, so the dialog reference it keeps is valid for its
    // whole life.
    pbPreview = new TFontPreview(*this, this);
    connect(lbxFontFamily, &QListWidget::currentRowChanged, pbPreview, [this] { pbPreview->update(); });
    connect(lbxSize, &QListWidget::currentRowChanged, pbPreview, [this] { pbPreview->update(); });

    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // With auto-default off, Enter keeps going to OK even while Cancel has focus.
    btCancel->setAutoDefault(false);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(edSearch);
    left->addWidget(lbxFontFamily, 1);
    lists->addLayout(left, 1);
    lists->addWidget(lbxSize);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* v = new QVBoxLayout(this);
    v->addLayout(lists, 1);
    v->addWidget(pbPreview);
    v->addLayout(buttons);

    QoSystem::CenterOnMainWindow(this);
}

void TfrmFontDialog::Preselect(const std::optional<QString>& editorFamily, int size)
{
    // The fallback is the family Qt actually resolves for the system fixed font, not the requested
    // name.
    const QString fallback = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    const QString family = text::PreselectedFontFamily(Families(), editorFamily, fallback);
    // MatchFixedString is an exact, case-insensitive match; when nothing matches, the family list
    // keeps its previous current item.
    const QList<QListWidgetItem*> found = lbxFontFamily->findItems(family, Qt::MatchFixedString);
    if (!found.isEmpty()) {
        lbxFontFamily->setCurrentItem(found.first());
        lbxFontFamily->scrollToItem(found.first(), QAbstractItemView::PositionAtCenter);
    }
    // A size not in FontDialogSizes gives a negative index; clearing the row and the selection
    // makes SelectedSize return 0.
    const int index = text::FontSizeIndex(size);
    if (index >= 0) {
        lbxSize->setCurrentRow(index);
    } else {
        lbxSize->setCurrentRow(-1);
        lbxSize->clearSelection();
    }
}

QString TfrmFontDialog::SelectedFamily() const
{
    const QListWidgetItem* item = lbxFontFamily->currentItem();
    // A current item that is not selected counts as no choice.
    return item && item->isSelected() ? item->text() : QString();
}

int TfrmFontDialog::SelectedSize() const
{
    const QListWidgetItem* item = lbxSize->currentItem();
    return item && item->isSelected() ? item->text().toInt() : 0;
}

// Includes hidden items, in list order, so filtering does not change what Preselect searches.
QStringList TfrmFontDialog::Families() const
{
    QStringList families;
    for (int i = 0; i < lbxFontFamily->count(); ++i)
        families << lbxFontFamily->item(i)->text();
    return families;
}

void TfrmFontDialog::FilterFamilies(const QString& text)
{
    // The text is trimmed, so an empty or blank search shows every family; " mono " matches any
    // family containing "mono" in any case.
    const QString needle = text.trimmed();
    for (int i = 0; i < lbxFontFamily->count(); ++i) {
        QListWidgetItem* item = lbxFontFamily->item(i);
        item->setHidden(!needle.isEmpty() && !item->text().contains(needle, Qt::CaseInsensitive));
    }
    // Only a visible current item is scrolled to; a hidden current item stays current and can
    // still be returned by SelectedFamily.
    if (QListWidgetItem* current = lbxFontFamily->currentItem(); current && !current->isHidden())
        lbxFontFamily->scrollToItem(current);
}

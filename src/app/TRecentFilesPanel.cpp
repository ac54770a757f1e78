/*
 * Builds the recent-files drop-down: a caption, an Open File row that triggers the given action, a
 * filter box and the file list. m_files holds the whole list; Refill rebuilds the list widget from
 * it through FilterRecentFiles whenever the filter text changes. Each item keeps its path as given
 * in Qt::UserRole and shows it with native separators. Double click, Enter in the list, or Return
 * and Enter in the filter box each emit fileChosen with the stored path. ResizeRecentFilesMenu
 * measures the parts and lets RecentFilesPanelSizeFor choose the panel size.
 */
#include "TRecentFilesPanel.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "datamodule/RecentFiles.h"

TRecentFilesPanel::TRecentFilesPanel(QAction* openFile, QWidget* parent) : TDropDownPanel(parent)
{
    setObjectName(QStringLiteral("pnRecentFiles"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    v->setSpacing(2);

    lbCaption = new QLabel(QStringLiteral("———————————— Recent Files ———————————"), this);
    lbCaption->setAlignment(Qt::AlignCenter);
    lbCaption->setEnabled(false);
    v->addWidget(lbCaption);

    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    btOpenFile = new QPushButton(openFile->text(), row);
    btOpenFile->setObjectName(QStringLiteral("btOpenFile"));
    btOpenFile->setFlat(true);
    // The button takes no focus, so the keyboard stays between the filter box and the list.
    btOpenFile->setFocusPolicy(Qt::NoFocus);
    btOpenFile->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 6px; }"));
    h->addWidget(btOpenFile, 1);
    // The label text is fixed here, not read from the action's shortcut.
    auto* shortcut = new QLabel(QStringLiteral("Ctrl+O"), row);
    shortcut->setContentsMargins(0, 0, 6, 0);
    h->addWidget(shortcut);
    v->addWidget(row);
    connect(btOpenFile, &QPushButton::clicked, openFile, &QAction::trigger);

    sbxRecentFilesFilter = new QLineEdit(this);
    sbxRecentFilesFilter->setObjectName(QStringLiteral("sbxRecentFilesFilter"));
    sbxRecentFilesFilter->setClearButtonEnabled(true);
    v->addWidget(sbxRecentFilesFilter);
    connect(sbxRecentFilesFilter, &QLineEdit::textChanged, this, &TRecentFilesPanel::Refill);

    lbxRecentFiles = new QListWidget(this);
    lbxRecentFiles->setObjectName(QStringLiteral("lbxRecentFiles"));
    lbxRecentFiles->setAlternatingRowColors(true);
    lbxRecentFiles->setUniformItemSizes(true);
    lbxRecentFiles->setTextElideMode(Qt::ElideMiddle);
    v->addWidget(lbxRecentFiles, 1);
    connect(lbxRecentFiles, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        Q_EMIT fileChosen(item->data(Qt::UserRole).toString());
    });
    connect(lbxRecentFiles, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // Enter in the list opens the entry as a double click does.
        if (!lbxRecentFiles->hasFocus())
            return;
        Q_EMIT fileChosen(item->data(Qt::UserRole).toString());
    });
    // Down from the search box moves into the list.
    sbxRecentFilesFilter->installEventFilter(this);
}

void TRecentFilesPanel::SetFiles(const QStringList& files)
{
    m_files = files;
    Refill();
}

QStringList TRecentFilesPanel::ShownFiles() const
{
    QStringList shown;
    for (int i = 0; i < lbxRecentFiles->count(); ++i)
        shown << lbxRecentFiles->item(i)->data(Qt::UserRole).toString();
    return shown;
}

void TRecentFilesPanel::Refill()
{
    lbxRecentFiles->clear();
    for (const QString& f : FilterRecentFiles(m_files, sbxRecentFilesFilter->text())) {
        auto* item = new QListWidgetItem(QDir::toNativeSeparators(f), lbxRecentFiles);
        // The stored path stays as given, so fileChosen reports it unchanged while the item shows
        // native separators.
        item->setData(Qt::UserRole, f);
        item->setToolTip(QDir::toNativeSeparators(f));
        item->setSizeHint(QSize(0, kItemHeight));
    }
}

void TRecentFilesPanel::ResizeRecentFilesMenu(int maxHeight)
{
    // Clearing the filter refills the list with every file, so the size is computed for the full
    // list.
    sbxRecentFilesFilter->clear();
    RecentFilesPanelMetrics m;
    m.entryCount = int(m_files.size());
    m.itemHeight = kItemHeight;
    m.captionHeight = lbCaption->sizeHint().height() + sbxRecentFilesFilter->sizeHint().height();
    m.buttonHeight = btOpenFile->sizeHint().height();
    // Padding adds the panel's own margins to its layout's, whose top and left are 6 from the
    // constructor.
    m.topPadding = contentsMargins().top() + layout()->contentsMargins().top();
    m.leftPadding = contentsMargins().left() + layout()->contentsMargins().left();
    const QFontMetrics fm(lbxRecentFiles->font());
    for (const QString& f : m_files)
        m.widestEntryWidth = std::max(m.widestEntryWidth, fm.horizontalAdvance(QDir::toNativeSeparators(f)));
    m.maxHeight = maxHeight;
    const RecentFilesPanelSize s = RecentFilesPanelSizeFor(m);
    resize(s.width, s.height);
}

bool TRecentFilesPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sbxRecentFilesFilter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // These keys move into the list only when it has rows; otherwise they reach the filter box
        // as usual.
        if ((key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) &&
            lbxRecentFiles->count() > 0) {
            lbxRecentFiles->setFocus();
            if (!lbxRecentFiles->currentItem())
                lbxRecentFiles->setCurrentRow(0);
            if (key != Qt::Key_Down)
                Q_EMIT fileChosen(lbxRecentFiles->currentItem()->data(Qt::UserRole).toString());
            // The key is consumed, so the filter box does not act on it as well.
            return true;
        }
    }
    return TDropDownPanel::eventFilter(watched, event);
}

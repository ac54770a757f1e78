/*
 * Drives the SQL editor's completion popup. It watches the editor's keys and the mouse presses
 * through event filters, decides when a table or column list is due, and loads the names by
 * running a query on the internal store. It then filters them by what is typed, paints the rows
 * and inserts the chosen name. m_names holds the shown text and m_nameOnly the inserted text,
 * indexed alike. m_rows lists the indices that pass the current filter, and m_selected indexes
 * into m_rows. The grid's Tag holds the anchor, the document position where the typed prefix
 * starts, from which insertion replaces.
 */
#include "TCompletionController.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include "SQLFrameServices.h"
#include "TCompletionPopup.h"
#include "TCompletionSizeGrip.h"
#include "controls/Theme.h"
#include "controls/MemoHighlighter.h"
#include "controls/TQoGrid.h"
#include "controls/TQoGridDelegate.h"
#include "controls/TQoRowsModel.h"
#include "controls/TQoMemo.h"
#include "datamodule/CompletionSql.h"
#include "datamodule/TDM.h"
#include "db/Query.h"
#include "text/LikePattern.h"

namespace {

// Without a TDM, when the statement fails, or when it yields no result table, the result is an
// error, and Load turns it into an empty list.
db::Result<db::MemTablePtr> runOnStore(TDM* dm, const QString& sql)
{
    if (!dm)
        return db::Error{QStringLiteral("The internal store is not open")};
    db::Query q(&dm->fdcIntDB());
    const db::Result<> r = q.exec(sql);
    if (!r.ok())
        return r.error();
    if (!q.table())
        return db::Error{QStringLiteral("The completion query returned no result set")};
    return q.table();
}

} // namespace

TCompletionController::TCompletionController(TQoMemo* memo, QWidget* host, TDM* dm, SQLFrameServices* services)
    : QObject(host), m_memo(memo), m_host(host), m_popup(new TCompletionPopup(host)), m_services(services)
{
    // These callables are public and set to defaults here, so the store query and the size memory
    // can be replaced. Without services, the remembered size is an invalid QSize and writes are
    // dropped.
    RunStoreQuery = [dm](const QString& sql) { return runOnStore(dm, sql); };
    RememberedSize = [services] { return services ? services->CompletionListSize() : QSize(); };
    RememberSize = [services](const QSize& size) {
        if (services)
            services->SetCompletionListSize(size);
    };

    TQoGrid* g = m_popup->grCompletion;
    // The grid keeps no data of its own. Its model asks RowName for each row and PaintRow draws
    // it, both reading through m_rows, so filtering only has to reset the row count.
    m_popup->rows->SetValueOf([this](int row) { return QVariant(RowName(row)); });
    g->Delegate()->SetPainter([this](QPainter& p, const QRectF& bounds, const QModelIndex& index, TQoColumn*,
                                     const TCellDrawState&) { PaintRow(p, bounds, index.row()); });
    g->viewport()->installEventFilter(this);
    connect(m_popup->grip, &TCompletionSizeGrip::Resized, this, [this](const QSize& size) {
        if (RememberSize)
            RememberSize(size);
    });
    // Toggling either option filters again with the current prefix.
    connect(m_popup->cbComplFromStart, &QCheckBox::toggled, this, &TCompletionController::OptionsChanged);
    connect(m_popup->cbComplSkipAddInfo, &QCheckBox::toggled, this, &TCompletionController::OptionsChanged);

    // The filters let KeyDown and KeyUp see keys before the editor acts on them, and let a click
    // in the text close the list.
    m_memo->installEventFilter(this);
    m_memo->viewport()->installEventFilter(this);
}

TCompletionController::~TCompletionController() = default;

bool TCompletionController::IsShown() const
{
    return m_popup->isVisible();
}

int TCompletionController::Anchor() const
{
    return m_popup->grCompletion->Tag();
}

QString TCompletionController::RowName(int row) const
{
    // The filtered row is mapped through m_rows to its loaded name. An out-of-range row gives an
    // empty string.
    return row >= 0 && row < int(m_rows.size()) ? m_names.at(m_rows[size_t(row)]) : QString();
}

QString TCompletionController::RowNameOnly(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_nameOnly.at(m_rows[size_t(row)]) : QString();
}

QString TCompletionController::LineBeforeCaret() const
{
    const QTextCursor c = m_memo->textCursor();
    return c.block().text().left(c.positionInBlock());
}

bool TCompletionController::CaretInCommentOrString() const
{
    const QTextCursor c = m_memo->textCursor();
    const QTextBlock block = c.block();
    const text::SqlLexRules rules = m_memo->HighlightOptions().LexRules();
    text::SqlLexRules constructs = rules;
    constructs.multiLine = true;
    text::LexState in = text::LexState::Normal;
    MemoHighlighter* h = m_memo->Highlighter();
    // When the highlighter keeps multi-line states, its state after the previous block is reused;
    // for the first block the number passed is -1. Otherwise every line above is lexed again from
    // the first block, with multiLine forced on.
    if (h && m_memo->UseSyntaxHighlight() && h->Rules().multiLine) {
        in = h->StateAfter(block.blockNumber() - 1);
    } else {
        // No colouring keeps the states: follow the lines above with the same rules.
        for (QTextBlock b = m_memo->document()->firstBlock(); b.isValid() && b != block; b = b.next())
            in = text::lexSqlLineState(b.text(), in, constructs);
    }
    // The result is true for any context other than Code, meaning the caret is inside a comment or
    // a string.
    return text::caretLexContext(block.text().left(c.positionInBlock()), in, constructs) !=
           text::CaretLexContext::Code;
}

QList<text::CompletionAlias> TCompletionController::CompletionGetAliases() const
{
    return text::completionAliases(m_memo->toPlainText(), m_memo->textCursor().position());
}

QString TCompletionController::TablesListSql() const
{
    return CompletionTablesSql(TablesQuery ? TablesQuery() : QString(), CompletionGetAliases(),
                               m_memo->HighlightOptions().KeyWords());
}

bool TCompletionController::ShowTablesCompletionList()
{
    // A half-typed name before the caret is the list's filter, and the insertion replaces it.
    const text::CompletionPrefix typed = text::completionPrefix(LineBeforeCaret());
    // The list is loaded and placed first, with the anchor at the caret. A typed prefix then moves
    // the anchor back by its length. For example, with "cus" typed and the caret at 20, the anchor
    // becomes 17 and the filter "cus". If nothing matches, the list is hidden again.
    if (!ShowCompletionList(TablesListSql()))
        return false;
    if (typed.clear || typed.prefix.isEmpty())
        return true;
    m_popup->grCompletion->SetTag(m_memo->textCursor().position() - int(typed.prefix.size()));
    SetFilter(typed.prefix);
    FillCompletionList();
    if (m_rows.empty()) {
        HideCompletionList();
        return false;
    }
    return true;
}

bool TCompletionController::Load(const QString& sql)
{
    // Everything is cleared first, so a failed load leaves an empty list and an empty m_loadedSql,
    // which forces a fresh load next time.
    m_loadedSql.clear();
    m_names.clear();
    m_nameOnly.clear();
    m_rows.clear();
    m_prefix.clear();
    if (sql.trimmed().isEmpty() || !RunStoreQuery)
        return false;
    const db::Result<db::MemTablePtr> r = RunStoreQuery(sql);
    if (!r.ok())
        return false;
    const db::MemTable& t = *r.value();
    const int name = t.fieldIndex(QStringLiteral("Name"));
    const int nameOnly = t.fieldIndex(QStringLiteral("NameOnly"));
    // The query must return the columns Name and NameOnly; without either one the load fails.
    if (name < 0 || nameOnly < 0)
        return false;
    const int n = t.rowCount();
    m_names.reserve(n);
    m_nameOnly.reserve(n);
    for (int row = 0; row < n; ++row) {
        m_names << t.textValue(row, name);
        m_nameOnly << t.textValue(row, nameOnly);
    }
    m_loadedSql = sql;
    return true;
}

bool TCompletionController::ShowCompletionList(const QString& AQuery)
{
    // The names are cached by query text, compared without regard to case, so the same query does
    // not run on the store again.
    if (m_loadedSql.isEmpty() || m_loadedSql.compare(AQuery, Qt::CaseInsensitive) != 0) {
        if (!Load(AQuery)) {
            HideCompletionList();
            return false;
        }
    }
    // A reused list starts unfiltered, like a loaded one.
    SetFilter(QString());
    FillCompletionList();
    // A query that succeeds but returns no rows also hides the list and returns false.
    if (m_names.isEmpty()) {
        HideCompletionList();
        return false;
    }
    m_popup->grCompletion->SetTag(m_memo->textCursor().position());
    m_prefix.clear();
    // The remembered size is applied only on the first show. Later shows keep whatever size the
    // popup has, including one the user set with the grip.
    if (!m_sizeTaken) {
        m_sizeTaken = true;
        const QSize size = RememberedSize ? RememberedSize() : QSize();
        if (size.isValid() && !size.isEmpty())
            m_popup->resize(size);
    }
    // The popup follows the editor's current font on every show.
    m_popup->SetEditorFont(m_memo->font());
    PlacePopup();
    m_popup->show();
    m_popup->raise();
    m_popup->grCompletion->ScrollToCell(0, 0);
    return true;
}

void TCompletionController::PlacePopup()
{
    const QRect caret = m_memo->cursorRect();
    QPoint pos = m_memo->viewport()->mapTo(m_host, caret.bottomLeft()) + QPoint(2, 4);
    const QSize size = m_popup->size();
    // The popup is placed below the caret line. If it would run past the host's bottom, it goes
    // above the caret when there is room there; otherwise it stays below and is cut off.
    if (pos.y() + size.height() > m_host->height()) {
        const int above = m_memo->viewport()->mapTo(m_host, caret.topLeft()).y() - size.height() - 4;
        if (above >= 0)
            pos.setY(above);
    }
    // The popup is kept inside the host horizontally. One wider than the host is placed at x = 0.
    pos.setX(std::max(0, std::min(pos.x(), m_host->width() - size.width())));
    m_popup->move(pos);
}

void TCompletionController::HideCompletionList()
{
    // A hidden list is left alone, so the focus is not pulled back to the editor.
    if (!m_popup->isVisible())
        return;
    m_popup->hide();
    m_memo->setFocus();
}

bool TCompletionController::SetFilter(const QString& prefix)
{
    m_rows.clear();
    if (prefix.isEmpty()) {
        m_prefix.clear();
        m_rows.resize(size_t(m_names.size()));
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_rows[i] = int(i);
        return true;
    }
    m_prefix = prefix;
    // The prefix becomes a LIKE pattern with backslash as the escape character. The from-start
    // option decides whether a match must begin at the start of the name.
    const text::LikePattern pattern(text::completionLikePattern(prefix, m_popup->cbComplFromStart->isChecked()),
                                    QLatin1Char('\\'));
    // With skip-add-info checked, the pattern is matched against the bare names instead of the
    // shown text.
    const QStringList& column = m_popup->cbComplSkipAddInfo->isChecked() ? m_nameOnly : m_names;
    for (int i = 0; i < column.size(); ++i)
        if (pattern.matches(column.at(i)))
            m_rows.push_back(i);
    return true;
}

void TCompletionController::FillCompletionList()
{
    TQoGrid* g = m_popup->grCompletion;
    m_popup->rows->SetRowCount(int(m_rows.size()));
    // A single match is preselected so that Enter inserts it. With more matches nothing is
    // selected, and Enter goes to the editor.
    m_selected = m_rows.size() == 1 ? 0 : -1;
    m_popup->lbCompletionItems->setText(QStringLiteral("Items: %1").arg(m_rows.size()));
    g->viewport()->update();
}

void TCompletionController::OptionsChanged()
{
    SetFilter(m_prefix);
    FillCompletionList();
}

void TCompletionController::SelectRow(int row)
{
    if (m_rows.empty())
        return;
    // Moving past either end stays on the first or the last row.
    m_selected = std::clamp(row, 0, int(m_rows.size()) - 1);
    m_popup->grCompletion->ScrollToCell(0, m_selected);
    m_popup->grCompletion->viewport()->update();
}

void TCompletionController::InsertItemFromCompletionList()
{
    if (m_selected < 0 || m_selected >= int(m_rows.size()))
        return;
    const QString name = RowNameOnly(m_selected);
    QTextCursor c = m_memo->textCursor();
    c.beginEditBlock();
    QTextCursor del(m_memo->document());
    // Both ends are clamped to the last valid position, since characterCount counts the final
    // paragraph separator. The range from the anchor over the length of m_prefix, for example 17
    // to 20 for "cus", is removed, and the name goes in at the caret inside one edit block, which
    // makes a single undo step.
    const int anchor = std::min(Anchor(), m_memo->document()->characterCount() - 1);
    del.setPosition(anchor);
    del.setPosition(std::min(anchor + int(m_prefix.size()), m_memo->document()->characterCount() - 1),
                    QTextCursor::KeepAnchor);
    del.removeSelectedText();
    c.insertText(name);
    c.endEditBlock();
    m_memo->setTextCursor(c);
    m_memo->NotifyChange();
    HideCompletionList();
}

void TCompletionController::GridPressed(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    m_selected = row;
    InsertItemFromCompletionList();
}

void TCompletionController::ShowColumnsFor(const QString& word)
{
    const QString database = Database ? Database() : QString();
    const QString name = text::unquotedName(word);
    // The word is first taken as a table name. If that yields no columns, it is looked up as an
    // alias of the statement, trying the schema-qualified table first when a schema is given. An
    // unknown alias shows nothing.
    if (ShowCompletionList(CompletionColumnsSql(database, name)))
        return;
    for (const text::CompletionAlias& a : CompletionGetAliases()) {
        if (a.alias.compare(name, Qt::CaseInsensitive) == 0) {
            // The table of the named schema; any table of that name when the schema is not a
            // schema of the tree (a database qualifier, say).
            if (!a.schema.isEmpty() && ShowCompletionList(CompletionColumnsSql(database, a.table, a.schema)))
                return;
            ShowCompletionList(CompletionColumnsSql(database, a.table));
            return;
        }
    }
}

void TCompletionController::PaintRow(QPainter& p, const QRectF& bounds, int row)
{
    const Theme::Colors colors = Theme::colors(Theme::isDark());
    // Rows alternate between two backgrounds, and the selected row gets the selection colour.
    p.fillRect(bounds, row % 2 ? colors.treeBGAlt : colors.treeBG);
    if (row == m_selected)
        p.fillRect(bounds.adjusted(-1, -2, 1, 2), colors.selection);
    const QString text = RowName(row);
    const QRectF textRect = bounds.adjusted(3, 0, -2, 0);
    if (!m_prefix.isEmpty()) {
        const QFontMetricsF fm(p.font());
        // Every case-insensitive occurrence of the prefix is marked, measured with the painter's
        // font. For example, the prefix "id" marks two spans in "order_id_idx".
        for (qsizetype at = text.indexOf(m_prefix, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(m_prefix, at + m_prefix.size(), Qt::CaseInsensitive)) {
            const qreal x = textRect.left() + fm.horizontalAdvance(text.left(at));
            const qreal w = fm.horizontalAdvance(text.mid(at, m_prefix.size()));
            p.fillRect(QRectF(x, bounds.top() + 1, w, bounds.height() - 2), colors.searchResult);
        }
    }
    p.setPen(colors.treeText);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
}

bool TCompletionController::KeyDown(QKeyEvent* e)
{
    const int key = e->key();
    const bool shown = IsShown();
    // KeyDown returns true when it has used the key, and eventFilter then keeps it from the
    // editor.
    if (key == Qt::Key_Escape && shown) {
        HideCompletionList();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
        if (shown && m_selected >= 0) {
            InsertItemFromCompletionList();
            return true;
        }
        // When the list is hidden, a plain Enter in an editable editor carries the line's leading
        // blanks onto the new line. For example, "    select" starts the next line with four
        // spaces. A line without leading blanks returns false, so the editor handles the key.
        if (!shown && key != Qt::Key_Tab && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            !m_memo->isReadOnly()) {
            const QString line = LineBeforeCaret();
            qsizetype n = 0;
            while (n < line.size() && (line.at(n) == QLatin1Char(' ') || line.at(n) == QLatin1Char('\t')))
                ++n;
            if (n > 0) {
                QTextCursor c = m_memo->textCursor();
                c.insertText(QLatin1Char('\n') + line.left(n));
                m_memo->setTextCursor(c);
                m_memo->ensureCursorVisible();
                m_memo->NotifyChange();
                return true;
            }
        }
        return false;
    }
    // While the list is shown, the first Up or Down press selects row 0.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && shown) {
        if (key == Qt::Key_Down)
            SelectRow(m_selected < 0 ? 0 : m_selected + 1);
        else
            SelectRow(m_selected < 0 ? 0 : m_selected - 1);
        return true;
    }
    // Down on a non-empty last line appends a line break at the end, and still returns false so
    // the editor then moves the caret onto the new line.
    if (key == Qt::Key_Down && !shown && e->modifiers() == Qt::NoModifier && !m_memo->isReadOnly()) {
        const QTextCursor c = m_memo->textCursor();
        if (!c.block().next().isValid() && !c.block().text().isEmpty()) {
            QTextCursor end(m_memo->document());
            end.movePosition(QTextCursor::End);
            end.insertText(QStringLiteral("\n"));
            m_memo->NotifyChange();
        }
    }
    return false;
}

void TCompletionController::KeyUp(QKeyEvent* e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    // Key releases drive opening and filtering. Space closes an open list unless Control alone is
    // held. With no list shown, a plain space after a trigger word outside comments and strings
    // shows notice 0 and opens the table list.
    if (key == Qt::Key_Space) {
        if (IsShown()) {
            if (mods != Qt::ControlModifier)
                HideCompletionList();
            return;
        }
        if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return; // no blank was typed
        const QString line = LineBeforeCaret();
        if (!line.endsWith(QLatin1Char(' ')) || CaretInCommentOrString())
            return;
        if (!text::isCompletionTrigger(text::wordBeforeTypedSpace(line)))
            return;
        if (m_services)
            m_services->ShowStatusBarToolTip(0);
        ShowTablesCompletionList();
        return;
    }
    // A typed dot after a word outside comments and strings opens that word's columns.
    if (e->text() == QLatin1String(".")) {
        const QString line = LineBeforeCaret();
        if (!line.endsWith(QLatin1Char('.')) || CaretInCommentOrString())
            return;
        const QString word = text::wordBeforeTypedDot(line);
        if (!word.isEmpty())
            ShowColumnsFor(word);
        return;
    }
    // Releases of Control and of the arrow keys are ignored, and all other keys matter only while
    // the list is shown.
    if (key == Qt::Key_Control || key == Qt::Key_Up || key == Qt::Key_Down || !IsShown())
        return;
    // Backspacing past the anchor closes the list.
    if (m_memo->textCursor().position() < Anchor()) {
        HideCompletionList();
        return;
    }
    const text::CompletionPrefix p = text::completionPrefix(LineBeforeCaret());
    if (SetFilter(p.clear ? QString() : p.prefix))
        FillCompletionList();
    // Nothing left to offer (a value was typed, say): the list goes, so it neither covers the
    // text nor takes Up and Down. (A key whose press moved the focus elsewhere leaves it there.)
    if (m_rows.empty() && m_memo->hasFocus())
        HideCompletionList();
}

bool TCompletionController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_memo) {
        switch (event->type()) {
        // Accepting the override keeps Esc from being taken as a shortcut elsewhere, so it arrives
        // as a key press for KeyDown.
        case QEvent::ShortcutOverride:
            // While the list is shown, Esc is the list's (not the find panel's or the window's).
            if (IsShown() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            // Only a key press can be swallowed. A release is handled and then still reaches the
            // editor.
            return KeyDown(static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease:
            KeyUp(static_cast<QKeyEvent*>(event));
            break;
        default:
            break;
        }
    } else if (watched == m_memo->viewport()) {
        if (event->type() == QEvent::MouseButtonPress)
            HideCompletionList();
    } else if (watched == m_popup->grCompletion->viewport()) {
        // A left press inserts the row under the pointer; GridPressed ignores a row outside the
        // list. Presses of every button are swallowed, so the grid never changes its own
        // selection.
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton)
                GridPressed(m_popup->grCompletion->CellAt(me->position().toPoint()).Y);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

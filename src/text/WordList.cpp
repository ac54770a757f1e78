#include "WordList.h"

#include <QFile>

#include "TextCodec.h"
#include "TextLines.h"

namespace text {

WordList::WordList(const QStringList& entries)
{
    setEntries(entries);
}

void WordList::setEntries(const QStringList& entries)
{
    m_entries = entries;
    rebuildIndex();
}

void WordList::clear()
{
    m_entries.clear();
    rebuildIndex();
}

bool WordList::contains(QStringView word) const
{
    // Folding never shortens a text, so a word longer than the longest folded entry cannot match;
    // the test keeps most long identifiers away from the allocation of the folded copy.
    if (word.isEmpty() || word.size() > m_maxFolded)
        return false;
    return m_index.contains(word.toString().toCaseFolded());
}

void WordList::loadFromText(const QString& text)
{
    setEntries(splitTextLines(text));
}

bool WordList::loadFromFile(const QString& fileName, QString* error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        clear();
        if (error)
            *error = file.errorString();
        return false;
    }
    loadFromText(decodeFileText(file.readAll()));
    return true;
}

void WordList::rebuildIndex()
{
    m_index.clear();
    m_maxFolded = 0;
    for (const QString& e : std::as_const(m_entries)) {
        const QString folded = e.toCaseFolded();
        m_maxFolded = qMax(m_maxFolded, folded.size());
        m_index.insert(folded);
    }
}

void ClearSyntaxHLList(WordList& list)
{
    QStringList kept;
    for (const QString& e : list.entries()) {
        const QStringView t = trimControl(e);
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
            continue;
        kept << e;
    }
    list.setEntries(kept);
}

} // namespace text

/*
 * Keeps a list of words with a case-insensitive hash set that is rebuilt whenever the list
 * changes, plus the longest entry length as a quick rejection bound. Loading goes from file to
 * decoded text, then to split lines, then to entries. ClearSyntaxHLList filters entries back
 * through the same setEntries path.
 */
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
    // Every change of m_entries goes through rebuildIndex, so the set and m_maxLength never go
    // stale.
    rebuildIndex();
}

void WordList::clear()
{
    m_entries.clear();
    rebuildIndex();
}

size_t WordList::FoldedHash::operator()(QStringView s) const noexcept
{
    // Surrogates are left out: the comparison folds whole code points, which this hash would not.
    size_t h = 14695981039346656037ull;
    // Each character is case folded, xored into the hash and then multiplied in, so words that
    // differ only in case hash alike.
    for (QChar c : s) {
        if (c.isSurrogate())
            continue;
        h ^= QChar::toCaseFolded(c.unicode());
        h *= 1099511628211ull;
    }
    return h;
}

bool WordList::contains(QStringView word) const
{
    // Entries compare character by character, so a longer word cannot match.
    if (word.isEmpty() || word.size() > m_maxLength)
        return false;
    return m_index.find(word) != m_index.end();
}

void WordList::loadFromText(const QString& text)
{
    setEntries(splitTextLines(text));
}

base::Result<> WordList::loadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // A failed open clears the list, so no earlier words survive an unsuccessful load.
        clear();
        return base::Error::make(file.errorString());
    }
    loadFromText(decodeFileText(file.readAll()));
    return base::Ok();
}

void WordList::rebuildIndex()
{
    m_index.clear();
    m_maxLength = 0;
    for (const QString& e : std::as_const(m_entries)) {
        m_maxLength = qMax(m_maxLength, e.size());
        // Entries that differ only in case share one slot of the set, while m_entries keeps all of
        // them.
        m_index.insert(e);
    }
}

void ClearSyntaxHLList(WordList& list)
{
    QStringList kept;
    for (const QString& e : list.entries()) {
        const QStringView t = trimControl(e);
        // The test uses the trimmed view, but the untrimmed entry is what is kept.
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
            continue;
        kept << e;
    }
    list.setEntries(kept);
}

} // namespace text

#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <unordered_set>

#include "base/Result.h"

namespace text {

// A list of words (keywords or function names of the highlighter) with a hashed lookup that
// ignores case. Entries are kept exactly as loaded: an entry with surrounding blanks stays so and
// can never equal a word of the text.
class WordList {
public:
    WordList() = default;
    explicit WordList(const QStringList& entries);

    void setEntries(const QStringList& entries);
    const QStringList& entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void clear();

    // True when an entry equals `word` ignoring case.
    bool contains(QStringView word) const;

    // One entry per line of the text (CR LF, LF or CR line ends; a final line end adds nothing).
    void loadFromText(const QString& text);
    // Reads a file: a byte-order mark selects a Unicode encoding, without one the locale's
    // encoding applies. A missing or unreadable file leaves the list empty and fails.
    base::Result<> loadFromFile(const QString& fileName);

private:
    // Hash and equality that ignore case (simple case folding, character by character), usable
    // with a QStringView key so a lookup allocates nothing.
    struct FoldedHash {
        using is_transparent = void;
        size_t operator()(QStringView s) const noexcept;
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept
        {
            return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
        }
    };

    void rebuildIndex();

    QStringList m_entries;
    std::unordered_set<QString, FoldedHash, FoldedEqual> m_index;
    qsizetype m_maxLength = 0;
};

// Removes every entry that, with leading and trailing characters of code below 33 removed, is
// empty or begins with ";" (a comment) or "[" (a section header). The other entries stay untouched.
void ClearSyntaxHLList(WordList& list);

} // namespace text

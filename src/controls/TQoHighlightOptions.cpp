/*
 * Holds an editor's highlighting rules and turns them into the lexer's rule set. Each setter
 * compares, stores and calls the owner's change callback only when the value differs. The returned
 * rule set borrows this object's word lists.
 */
#include "TQoHighlightOptions.h"

void TQoHighlightOptions::ClearSyntaxHLList(text::WordList& list)
{
    text::ClearSyntaxHLList(list);
}

void TQoHighlightOptions::Changed()
{
    if (m_onChanged)
        m_onChanged();
}

text::SqlLexRules TQoHighlightOptions::LexRules() const
{
    text::SqlLexRules r;
    r.wordDelims = m_wordDelims;
    r.stringConst = m_stringConst;
    r.blockCommentStart = m_multiLineCommentStart;
    r.blockCommentEnd = QStringLiteral("*/");
    r.multiLine = !m_mlCommOnSingleLineRegEx.isEmpty() && !m_mlStrConstOnSingleLineRegEx.isEmpty();
    r.keyWords = &m_keyWords;
    r.functions = &m_functions;
    return r;
}

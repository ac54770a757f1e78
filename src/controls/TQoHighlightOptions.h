#pragma once

#include <QColor>
#include <QPen>
#include <QString>

#include <functional>
#include <optional>

#include "text/SqlLexer.h"
#include "text/WordList.h"

// One extra pattern rule of an editor's highlighting: the text its pattern matches gets its own
// colour and style and, when a frame pen is given, a frame around it.
struct TSpecialHL {
    // Font styles of TextStyle (combinable; 0 is regular).
    enum FontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

    QString RegEx; // matched ignoring case, dot matching line breaks
    QColor TextColor;
    int TextStyle = 0;
    std::optional<QPen> RectBrush;
};

// The rule set of an editor's highlighting: markers of strings and comments, the keyword and
// function lists and the colours. Every setter tells the owning editor, which recolours its text;
// after editing a word list in place through KeyWords() or Functions(), call Changed().
class TQoHighlightOptions {
public:
    TQoHighlightOptions() = default;
    TQoHighlightOptions(const TQoHighlightOptions&) = delete;
    TQoHighlightOptions& operator=(const TQoHighlightOptions&) = delete;

    // Characters that separate words for the keyword scan.
    const QString& WordDelims() const { return m_wordDelims; }
    void SetWordDelims(const QString& v) { set(m_wordDelims, v); }
    // Start marker of a string literal.
    const QString& StringConst() const { return m_stringConst; }
    void SetStringConst(const QString& v) { set(m_stringConst, v); }
    // Line-comment prefix used by the comment-toggle command; the colouring does not read it.
    const QString& SingleLineCommentRegEx() const { return m_singleLineCommentRegEx; }
    void SetSingleLineCommentRegEx(const QString& v) { m_singleLineCommentRegEx = v; }
    // Start marker of a block comment.
    const QString& MultiLineCommentStart() const { return m_multiLineCommentStart; }
    void SetMultiLineCommentStart(const QString& v) { set(m_multiLineCommentStart, v); }
    // End marker of a block comment (the colouring always closes a block comment with "*/").
    const QString& MultiLineCommentEnd() const { return m_multiLineCommentEnd; }
    void SetMultiLineCommentEnd(const QString& v) { m_multiLineCommentEnd = v; }
    // Patterns of a block comment and of a string that open and close on one line; strings and
    // comments are coloured only when both are set.
    const QString& MLCommOnSingleLineRegEx() const { return m_mlCommOnSingleLineRegEx; }
    void SetMLCommOnSingleLineRegEx(const QString& v) { set(m_mlCommOnSingleLineRegEx, v); }
    const QString& MLStrConstOnSingleLineRegEx() const { return m_mlStrConstOnSingleLineRegEx; }
    void SetMLStrConstOnSingleLineRegEx(const QString& v) { set(m_mlStrConstOnSingleLineRegEx, v); }

    text::WordList& KeyWords() { return m_keyWords; }
    const text::WordList& KeyWords() const { return m_keyWords; }
    text::WordList& Functions() { return m_functions; }
    const text::WordList& Functions() const { return m_functions; }

    QColor ColorKeyWord() const { return m_colorKeyWord; }
    void SetColorKeyWord(const QColor& c) { set(m_colorKeyWord, c); }
    QColor ColorFunction() const { return m_colorFunction; }
    void SetColorFunction(const QColor& c) { set(m_colorFunction, c); }
    QColor ColorComment() const { return m_colorComment; }
    void SetColorComment(const QColor& c) { set(m_colorComment, c); }
    QColor ColorStrConst() const { return m_colorStrConst; }
    void SetColorStrConst(const QColor& c) { set(m_colorStrConst, c); }
    // Colour of the SQL editor's script-command rule and of the gutter's line numbers; numbers in
    // the text are not coloured.
    QColor ColorDigits() const { return m_colorDigits; }
    void SetColorDigits(const QColor& c) { set(m_colorDigits, c); }

    // Removes comments, section headers and blank entries from a word list (text::ClearSyntaxHLList).
    static void ClearSyntaxHLList(text::WordList& list);

    // Tells the owner that the rules changed.
    void Changed();
    // Called by Changed(); set by the owning editor.
    void SetOnChanged(std::function<void()> fn) { m_onChanged = std::move(fn); }

    // The rules of the line colouring (special rules are the editor's and come separately). The
    // result points to this object's word lists.
    text::SqlLexRules LexRules() const;

private:
    template <typename T>
    void set(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        Changed();
    }

    QString m_wordDelims, m_stringConst, m_singleLineCommentRegEx, m_multiLineCommentStart,
        m_multiLineCommentEnd, m_mlCommOnSingleLineRegEx, m_mlStrConstOnSingleLineRegEx;
    text::WordList m_keyWords, m_functions;
    QColor m_colorKeyWord, m_colorFunction, m_colorComment, m_colorStrConst, m_colorDigits;
    std::function<void()> m_onChanged;
};

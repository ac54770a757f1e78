#pragma once

#include <QString>
#include <QStringView>

#include <functional>

#include "SqlFormatChunk.h"
#include "SqlFormatter.h"

namespace text {

// Formats SQL text that comes in pieces, as FormatSQLText() does with the whole text, handing the
// result out as it goes: the text is cut after statements (a ";" or a GO line outside literals,
// comments and parentheses, with nothing but blanks after it on its line) into pieces of about
// kPiece characters, each formatted on its own with the state the one before left. So a script
// of any length costs little more memory than its longest statement, and time linear in its
// length. The data lines of a COPY ... FROM STDIN (up to the line "\.") are handed out as they
// came, byte for byte.
class SqlFormatStream {
public:
    // Receives the formatted text piece by piece, in order.
    using Output = std::function<void(QStringView piece)>;

    SqlFormatStream(SqlFormatOptions options, Output output);

    // The next piece of the text.
    void write(QStringView text);
    // The end of the text: what is left is formatted and handed out.
    void finish();

private:
    enum class Mode { Code, Data };

    void scan(bool atEnd);
    bool scanCode(bool atEnd);
    bool scanData(bool atEnd);
    // Hands out m_buf[m_base, end): formatted, or as it is (data).
    void emitFormatted(qsizetype end, bool last);
    void emitVerbatim(qsizetype end);
    void compact();
    qsizetype lineBreakAt(qsizetype from) const; // index of the next line break, -1 when none
    qsizetype afterLineBreak(qsizetype at) const; // the index after the line break at `at`
    void takeCut(qsizetype cut);

    SqlFormatOptions m_options;
    Output m_output;
    detail::ChunkState m_state;
    Mode m_mode = Mode::Code;

    QString m_buf;
    qsizetype m_base = 0;        // m_buf[0, m_base) has been handed out
    qsizetype m_pos = 0;         // scanned up to here
    qsizetype m_waitFor = 0;     // scan again once this much text follows m_pos
    int m_parens = 0;
    qsizetype m_statement = -1;  // first code character of the statement in progress
    bool m_lineStart = true;     // only blanks since the last line break before m_pos
    qsizetype m_candidate = -1;  // a place to cut, if the code after it allows
};

} // namespace text

#pragma once

#include <QByteArrayView>
#include <QString>

#include <utility>
#include <vector>

namespace db {

// A small pull reader of UTF-8 XML for the dataset files: elements, attributes, text, CDATA,
// comments and processing instructions, the five predefined entities and character references.
// Text is handed over as the bytes of the data (decoded on demand with decodeText(), into the
// caller's room), so that a long value is never copied on the side or widened to UTF-16.
// Refused, each with an error naming its line: a document type declaration (no entity of a
// file's choosing is ever read), any other entity, an encoding other than UTF-8, malformed markup.
// The data must outlive the reader.
class XmlPull {
public:
    enum Token { StartElement, EndElement, Text, EndOfDocument, Invalid };

    explicit XmlPull(QByteArrayView data);

    Token next();
    // StartElement, EndElement: the element's name. A self-closing element gives a StartElement
    // with selfClosing() and then its EndElement.
    QByteArrayView name() const { return m_name; }
    bool selfClosing() const { return m_selfClosing; }
    // The decoded value of an attribute of the current StartElement; empty when it has none.
    QString attribute(QByteArrayView name) const;
    // Text: the raw bytes of the text or CDATA section.
    QByteArrayView rawText() const { return m_text; }
    bool isCData() const { return m_cdata; }
    // Writes the text with its references read to `out`, which has room for raw.size() bytes (no
    // reference is shorter than what it stands for); the length written, or -1 (see error()).
    qsizetype decodeText(QByteArrayView raw, bool cdata, char* out);

    QString errorString() const { return m_error; }
    qint64 lineNumber() const;

private:
    Token fail(const QString& what);
    bool skipTo(const char* end);
    Token readTag();
    bool readAttributes();

    QByteArrayView m_data;
    qsizetype m_at = 0;
    qsizetype m_tokenStart = 0;
    QByteArrayView m_name;
    QByteArrayView m_text;
    bool m_cdata = false;
    bool m_selfClosing = false;
    bool m_pendingEnd = false; // the EndElement of a self-closing element comes next
    bool m_rootDone = false;
    std::vector<QByteArrayView> m_open; // names of the open elements
    std::vector<std::pair<QByteArrayView, QByteArrayView>> m_attributes; // name, raw value
    QString m_error;
};

} // namespace db

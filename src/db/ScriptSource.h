#pragma once

#include <QString>
#include <QStringDecoder>

#include <optional>

#include "text/EscapingUtf8Decoder.h"

class QIODevice;

namespace db {

// The text of a script, handed out piece by piece: a string held in memory, or a file decoded
// while it is read, so that a script of any size costs little more memory than its longest
// statement. A file's encoding comes from its byte-order mark (UTF-8, UTF-16, UTF-32), otherwise
// from the encoding named (any name QStringDecoder knows), otherwise the locale's encoding
// applies (UTF-8 on Linux); the mark itself is not part of the text. UTF-8 is read as
// text::EscapingUtf8Decoder reads it: bytes that are not UTF-8 are kept as escapes, never
// replaced. Text that cannot be read in another encoding ends the text with an error.
class ScriptSource {
public:
    explicit ScriptSource(QString text);
    // The device must be open for reading and outlive the source; it is read `chunkBytes` at a
    // time. `encoding`: the name of the file's encoding when it has no byte-order mark (empty:
    // the locale's).
    explicit ScriptSource(QIODevice* device, qint64 chunkBytes = 1 << 20, QString encoding = {});

    // Appends the next piece of the text to `out`; false (nothing appended) at the end.
    bool read(QString& out);
    // Whether the text ended early: the device failed to read, or the text was not in its
    // encoding (errorText() says which).
    bool failed() const { return m_failed; }
    const QString& errorText() const { return m_error; }

    // Whether `name` names an encoding a source can read.
    static bool knowsEncoding(const QString& name);

private:
    void startDecoding(const QByteArray& head);

    QString m_text;
    bool m_textGiven = false;
    QIODevice* m_device = nullptr;
    qint64 m_chunkBytes = 1 << 20;
    QString m_encoding;
    bool m_started = false;
    std::optional<QStringDecoder> m_decoder;   // any encoding but UTF-8
    std::optional<text::EscapingUtf8Decoder> m_utf8;
    qint64 m_bytesRead = 0;
    bool m_failed = false;
    QString m_error;
};

} // namespace db

#pragma once

#include <QString>
#include <QStringDecoder>

#include <optional>

class QIODevice;

namespace db {

// The text of a script, handed out piece by piece: a string held in memory, or a file decoded
// while it is read, so that a script of any size costs little more memory than its longest
// statement. A file's encoding comes from its byte-order mark (UTF-8, UTF-16, UTF-32), otherwise
// the locale's encoding applies; the mark itself is not part of the text.
class ScriptSource {
public:
    explicit ScriptSource(QString text);
    // The device must be open for reading and outlive the source; it is read `chunkBytes` at a
    // time.
    explicit ScriptSource(QIODevice* device, qint64 chunkBytes = 1 << 20);

    // Appends the next piece of the text to `out`; false (nothing appended) at the end.
    bool read(QString& out);
    // Whether the device failed to read (the text ended early).
    bool failed() const { return m_failed; }

private:
    QString m_text;
    bool m_textGiven = false;
    QIODevice* m_device = nullptr;
    qint64 m_chunkBytes = 1 << 20;
    std::optional<QStringDecoder> m_decoder;
    bool m_failed = false;
};

} // namespace db

#include "ScriptSource.h"

#include <QIODevice>

namespace db {

namespace {

bool isUtf8(QStringConverter::Encoding e)
{
#ifdef Q_OS_WIN
    return e == QStringConverter::Utf8;
#else
    return e == QStringConverter::Utf8 || e == QStringConverter::System;
#endif
}

} // namespace

ScriptSource::ScriptSource(QString text) : m_text(std::move(text)) {}

ScriptSource::ScriptSource(QIODevice* device, qint64 chunkBytes, QString encoding)
    : m_device(device), m_chunkBytes(std::max<qint64>(1, chunkBytes)), m_encoding(std::move(encoding))
{
}

bool ScriptSource::knowsEncoding(const QString& name)
{
    return QStringDecoder(name.toLatin1().constData()).isValid();
}

void ScriptSource::startDecoding(const QByteArray& head)
{
    m_started = true;
    if (auto bom = QStringConverter::encodingForData(head)) {
        if (*bom == QStringConverter::Utf8)
            m_utf8.emplace();
        else
            m_decoder.emplace(*bom); // it drops the byte-order mark
        return;
    }
    if (!m_encoding.isEmpty()) {
        const std::optional<QStringConverter::Encoding> named =
            QStringConverter::encodingForName(m_encoding.toLatin1().constData());
        if (named && isUtf8(*named))
            m_utf8.emplace();
        else
            m_decoder.emplace(m_encoding.toLatin1().constData());
        return;
    }
    if (isUtf8(QStringConverter::System))
        m_utf8.emplace();
    else
        m_decoder.emplace(QStringConverter::System);
}

bool ScriptSource::read(QString& out)
{
    if (!m_device) {
        if (m_textGiven || m_text.isEmpty())
            return false;
        m_textGiven = true;
        out += m_text;
        m_text.clear();
        return true;
    }
    for (;;) {
        // The first read takes in a whole byte-order mark.
        QByteArray bytes = m_device->read(m_started ? m_chunkBytes : std::max<qint64>(m_chunkBytes, 4));
        const qsizetype before = out.size();
        if (bytes.isEmpty()) {
            if (!m_device->atEnd()) {
                m_failed = true;
                m_error = m_device->errorString();
            }
            m_device = nullptr;
            if (m_utf8)
                out += m_utf8->finish();
            return out.size() > before;
        }
        if (!m_started) {
            startDecoding(bytes);
            if (m_utf8 && bytes.startsWith("\xEF\xBB\xBF"))
                bytes.remove(0, 3);
        }
        if (m_utf8) {
            out += m_utf8->decode(bytes);
        } else {
            out += m_decoder->decode(bytes);
            if (m_decoder->hasError()) {
                out.truncate(before);
                m_failed = true;
                m_error = QStringLiteral("The file is not %1 text: bytes %2 to %3 cannot be read as such")
                              .arg(m_encoding.isEmpty() ? QString::fromLatin1(m_decoder->name()) : m_encoding)
                              .arg(m_bytesRead + 1)
                              .arg(m_bytesRead + bytes.size());
                m_device = nullptr;
                return false;
            }
        }
        m_bytesRead += bytes.size();
        if (out.size() > before)
            return true;
    }
}

} // namespace db

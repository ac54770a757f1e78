#include "ScriptSource.h"

#include <QIODevice>

namespace db {

ScriptSource::ScriptSource(QString text) : m_text(std::move(text)) {}

ScriptSource::ScriptSource(QIODevice* device, qint64 chunkBytes)
    : m_device(device), m_chunkBytes(std::max<qint64>(1, chunkBytes))
{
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
        const QByteArray bytes = m_device->read(m_decoder ? m_chunkBytes : std::max<qint64>(m_chunkBytes, 4));
        if (bytes.isEmpty()) {
            if (!m_device->atEnd())
                m_failed = true;
            m_device = nullptr;
            return false;
        }
        if (!m_decoder) {
            QStringConverter::Encoding encoding = QStringConverter::System;
            if (auto bom = QStringConverter::encodingForData(bytes))
                encoding = *bom;
            // The decoder drops a leading byte-order mark.
            m_decoder.emplace(encoding);
        }
        const qsizetype before = out.size();
        out += m_decoder->decode(bytes);
        if (out.size() > before)
            return true;
    }
}

} // namespace db

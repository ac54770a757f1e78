#include "ResultImport.h"

#include "ErrorText.h"
#include "GridTexts.h"

QString ImportFieldMessageText(const QString& field, int rowNo, const QString& value, const QString& error)
{
    return QStringLiteral("Column \"%1\", row #%2, value \"%3\"\r\n").arg(field, QString::number(rowNo), value) +
           NormalizeErrorText(error) + QStringLiteral("\r\nDo you want to proceed?");
}

ResultImport::ResultImport(db::MemTablePtr destination, db::MemTablePtr source)
    : m_dest(std::move(destination)), m_source(std::move(source))
{
    if (!m_dest || !m_source) {
        m_state = State::Done;
        return;
    }
    for (int f = 0; f < m_source->fieldCount(); ++f) {
        const int g = m_dest->fieldIndex(m_source->field(f).name);
        if (g >= 0 && !m_dest->field(g).readOnly)
            m_map.emplace_back(f, g);
    }
}

int ResultImport::sourceCount() const
{
    return m_source ? m_source->recordCount() : 0;
}

ResultImport::State ResultImport::run(int count, const Ask& ask)
{
    if (m_state != State::Running)
        return m_state;
    const int total = sourceCount();
    QList<QVariant> values;
    for (int n = 0; n < count && m_next < total; ++n) {
        const int row = m_source->storedRow(m_next + 1);
        ++m_next;
        values.fill(QVariant(), m_dest->fieldCount());
        int set = 0;
        for (const auto& [f, g] : m_map) {
            const QVariant v = m_source->value(row, f);
            const db::Result<QVariant> converted = db::MemTable::convertValue(m_dest->field(g), v);
            if (converted.ok()) {
                values[g] = converted.value();
                ++set;
                continue;
            }
            const QString message = ImportFieldMessageText(m_dest->field(g).name, m_dest->recordCount() + 1,
                                                           FieldValueText(v), converted.error().message);
            if (!ask || !ask(message)) {
                m_state = State::Cancelled;
                return m_state;
            }
        }
        if (set > 0) {
            m_dest->appendConvertedRecord(values);
            ++m_added;
        }
    }
    if (m_next >= total)
        m_state = State::Done;
    return m_state;
}

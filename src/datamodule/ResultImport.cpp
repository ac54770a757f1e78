/*
 * Appends the records of a source MemTable to a destination one, matching fields by name and
 * skipping destination fields that are missing or read-only. Each run call handles up to `count`
 * source records: every mapped field's value is staged into that field's Staged slot (a cell copy,
 * a parsed number, text or bytes, or a converted QVariant), the caller is asked whether to go on
 * after a value that does not fit, and then one record is written from all slots through
 * addStaged. Staged texts and bytes point into the source or into a per-field scratch buffer, so a
 * slot is used before that field is staged again. The state only moves from Running to Done or
 * Cancelled.
 */
#include "ResultImport.h"

#include "ErrorText.h"
#include "GridTexts.h"
#include "db/DecimalText.h"
#include "db/TextValueReader.h"

QString ImportFieldMessageText(const QString& field, int rowNo, const QString& value,
                               const QString& error)
{
    // The row number is the one the new record would get, and the error text is normalized before
    // the closing question.
    return QStringLiteral("Column \"%1\", row #%2, value \"%3\"\r\n")
               .arg(field, QString::number(rowNo), value) +
           NormalizeErrorText(error) + QStringLiteral("\r\nDo you want to proceed?");
}

namespace {

// A value shown in a message: cut where a dialog could not show it whole anyway.
constexpr qsizetype kShownValueLength = 1000;

bool isDecimal(db::FieldType type)
{
    return type == db::FieldType::BCD || type == db::FieldType::FMTBcd;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool digitsAt(QByteArrayView t, qsizetype at, qsizetype count)
{
    // Returns false when the range runs past the end, so callers can probe fixed positions without
    // a size check of their own.
    if (at + count > t.size())
        return false;
    for (qsizetype i = at; i < at + count; ++i)
        if (!isDigit(t[i]))
            return false;
    return true;
}

bool isInfinityWord(QByteArrayView t)
{
    return t.compare("infinity", Qt::CaseInsensitive) == 0 ||
           t.compare("-infinity", Qt::CaseInsensitive) == 0;
}

// A date the table cannot hold in its stored form but a server may: "YYYY-MM-DD" followed by
// more (" BC"), a year of its own ("0000-00-00"), or infinity.
bool looksLikeDate(QByteArrayView t)
{
    // Only the shape of the first ten characters is checked, not the ranges, so "0000-00-00"
    // passes, and anything may follow, as in "1234-56-78 BC".
    return isInfinityWord(t) || (digitsAt(t, 0, 4) && t.size() >= 10 && t[4] == '-' &&
                                 digitsAt(t, 5, 2) && t[7] == '-' && digitsAt(t, 8, 2));
}

// A time a server may hold beyond a day or finer than a millisecond: "[-]H[HH]:MM...".
bool looksLikeTime(QByteArrayView t)
{
    qsizetype i = t.startsWith('-') ? 1 : 0;
    const qsizetype start = i;
    while (i < t.size() && isDigit(t[i]))
        ++i;
    // One to three digits, an optional minus before them, then a colon and two digits:
    // "-838:59:59" passes, "1234:00" and "1:2" do not.
    return i > start && i - start <= 3 && i + 2 < t.size() && t[i] == ':' && digitsAt(t, i + 1, 2);
}

bool looksLikeDateTime(QByteArrayView t)
{
    // A bare date of exactly ten characters, an infinity word, or a date followed by a blank or
    // 'T', two digits and at least one more character.
    return looksLikeDate(t) &&
           (isInfinityWord(t) || t.size() == 10 ||
            (t.size() > 13 && (t[10] == ' ' || t[10] == 'T') && digitsAt(t, 11, 2)));
}

bool toBoolean(QByteArrayView t, bool* out)
{
    // The reader's own boolean words come first; "on" and "off" in any case are added on top of
    // them.
    if (db::TextValueReader::toBool(t.data(), t.size(), out))
        return true;
    if (t.compare("on", Qt::CaseInsensitive) == 0) {
        *out = true;
        return true;
    }
    if (t.compare("off", Qt::CaseInsensitive) == 0) {
        *out = false;
        return true;
    }
    return false;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "\x" and hexadecimal digits into bytes; false (nothing decoded) for anything else.
bool decodeHex(QByteArrayView t, QByteArray& out)
{
    // Needs a lowercase 'x' and an even length overall, so "\x4a1f" gives two bytes and a lone
    // "\x" gives zero bytes and still counts as decoded.
    if (t.size() < 2 || t[0] != '\\' || t[1] != 'x' || t.size() % 2 != 0)
        return false;
    out.resize((t.size() - 2) / 2);
    for (qsizetype i = 2, k = 0; i < t.size(); i += 2, ++k) {
        const int hi = hexValue(t[i]), lo = hexValue(t[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[k] = char(hi * 16 + lo);
    }
    return true;
}

} // namespace

ResultImport::ResultImport(db::MemTablePtr destination, db::MemTablePtr source, Source kind)
    : m_dest(std::move(destination)), m_source(std::move(source)),
      m_textSource(kind == Source::Text)
{
    if (!m_dest || !m_source) {
        m_state = State::Done;
        return;
    }
    // Source field f maps to destination field g; a source field with no writable counterpart of
    // the same name is simply not imported.
    for (int f = 0; f < m_source->fieldCount(); ++f) {
        const int g = m_dest->fieldIndex(m_source->field(f).name);
        if (g >= 0 && !m_dest->field(g).readOnly)
            m_map.emplace_back(f, g);
    }
    // Both vectors hold a slot for every destination field, mapped or not, because each record is
    // written from all slots in field order.
    m_staged.resize(size_t(m_dest->fieldCount()));
    m_scratch.resize(size_t(m_dest->fieldCount()));
}

int ResultImport::sourceCount() const
{
    return m_source ? m_source->recordCount() : 0;
}

bool ResultImport::stageText(QByteArrayView raw, int g, QString* error)
{
    const db::FieldDef& field = m_dest->field(g);
    Staged& s = m_staged[size_t(g)];
    const db::StorageKind kind = db::storageKindOf(field.type);
    // Plain text keeps its surrounding blanks; numbers, decimals, dates and times are trimmed
    // first.
    const QByteArrayView t =
        kind == db::StorageKind::Text && !isDecimal(field.type) ? raw : raw.trimmed();
    const auto text = [&](QByteArrayView v) {
        s.kind = Staged::Text;
        s.p = v.data();
        s.n = v.size();
        return true;
    };
    // For a SQLite-style field the untrimmed text is stored instead of failing; otherwise the
    // error shows at most 1000 bytes of the value.
    const auto fail = [&] {
        // SQLite holds a text in a column of any type, and its driver reads it so.
        if (field.textStyle == db::TextStyle::Sqlite)
            return text(raw);
        *error = QStringLiteral("Value \"%1\" is not valid for field \"%2\" of type %3")
                     .arg(QString::fromUtf8(t.first(std::min(t.size(), kShownValueLength))),
                          field.name, db::fieldTypeName(field.type));
        return false;
    };
    // For plain text and bytes the word NULL is an ordinary value; elsewhere only the exact,
    // case-sensitive "NULL" after trimming means null.
    const bool freeText =
        (kind == db::StorageKind::Text && !isDecimal(field.type)) || kind == db::StorageKind::Bytes;
    if (!freeText && t == "NULL") {
        s.kind = Staged::Null;
        return true;
    }
    switch (kind) {
    case db::StorageKind::Text:
        if (isDecimal(field.type) && !db::DecimalText::isValid(t.data(), t.size()))
            return fail();
        return text(t);
    case db::StorageKind::Bytes: {
        QByteArray& scratch = m_scratch[size_t(g)];
        s.kind = Staged::Bytes;
        // Decoded bytes live in the field's scratch buffer, so the pointer stays valid until this
        // field is staged again; text that is not hex goes in as its raw bytes.
        if (decodeHex(t, scratch)) {
            s.p = scratch.constData();
            s.n = scratch.size();
        } else {
            s.p = raw.data();
            s.n = raw.size();
        }
        return true;
    }
    case db::StorageKind::Double:
        s.kind = Staged::Double;
        // A number that does not parse still succeeds through fail() for a SQLite-style field,
        // which stores it as text.
        return db::TextValueReader::toDouble(t.data(), t.size(), &s.d) || fail();
    case db::StorageKind::Int:
        break;
    }
    s.kind = Staged::Int;
    switch (field.type) {
    case db::FieldType::Boolean: {
        bool b = false;
        if (toBoolean(t, &b)) {
            s.i = b ? 1 : 0;
            return true;
        }
        // Boolean words come first, then integers as they are: "on" gives 1 and "2" gives 2.
        return db::TextValueReader::toInt64(t.data(), t.size(), &s.i) || fail();
    }
    case db::FieldType::Date:
        if (db::TextValueReader::toJulianDay(t.data(), t.size(), &s.i))
            return true;
        // A date the Julian-day reader rejects but that has a date's shape is kept as its text,
        // e.g. "0000-00-00".
        return looksLikeDate(t) ? text(t) : fail();
    case db::FieldType::Time:
        if (db::TextValueReader::toMsecsOfDay(t.data(), t.size(), &s.i))
            return true;
        return looksLikeTime(t) ? text(t) : fail();
    case db::FieldType::DateTime:
    case db::FieldType::TimeStamp:
    case db::FieldType::OraTimeStamp:
        if (db::TextValueReader::toMsecsSinceEpoch(t.data(), t.size(), &s.i))
            return true;
        return looksLikeDateTime(t) ? text(t) : fail();
    default: {
        // E.g. 18446744073709551615 is past the int64 range but fits an unsigned 64-bit value, so
        // it is stored as text; anything else that fails both readers fails.
        if (db::TextValueReader::toInt64(t.data(), t.size(), &s.i))
            return true;
        // Beyond the signed range (an unsigned BIGINT): kept as its text, as the drivers read it.
        quint64 u = 0;
        return db::TextValueReader::toUInt64(t.data(), t.size(), &u) ? text(t) : fail();
    }
    }
}

bool ResultImport::stage(int row, int f, int g, QString* error, QString* valueText)
{
    Staged& s = m_staged[size_t(g)];
    // The slot starts out null, so a null source cell needs nothing more.
    s.kind = Staged::Null;
    if (m_source->isNull(row, f))
        return true;
    const db::FieldDef& from = m_source->field(f);
    const db::FieldDef& to = m_dest->field(g);
    const db::StorageKind fromKind = db::storageKindOf(from.type);
    const db::StorageKind toKind = db::storageKindOf(to.type);
    // A cell the source keeps aside skips both fast paths below and goes through value() and
    // convertValue().
    if (!m_source->isKeptAside(row, f)) {
        bool same = false;
        if (fromKind == toKind) {
            switch (fromKind) {
            case db::StorageKind::Int:
                // Integer storage is copied as it is for the same type, or for two types that are
                // both neither date-time nor Boolean, or both Boolean; a Date into a DateTime, or
                // a Boolean into a number, is converted instead.
                same =
                    from.type == to.type ||
                    (!db::isDateTimeType(from.type) && !db::isDateTimeType(to.type) &&
                     (from.type == db::FieldType::Boolean) == (to.type == db::FieldType::Boolean));
                break;
            case db::StorageKind::Text:
                // A plain text into a decimal field is not copied, so that stageText validates it
                // first; a decimal into a decimal or into plain text is copied.
                same = !isDecimal(to.type) || isDecimal(from.type);
                break;
            case db::StorageKind::Double:
            case db::StorageKind::Bytes:
                same = true;
                break;
            }
        }
        if (same && !(m_textSource && fromKind == db::StorageKind::Text &&
                      toKind != db::StorageKind::Text)) {
            s.kind = Staged::Copy;
            s.row = row;
            s.col = f;
            return true;
        }
        // Text into another storage kind is parsed straight from its bytes, without building a
        // QVariant first.
        if (fromKind == db::StorageKind::Text) {
            const QByteArrayView raw = m_source->rawBytes(row, f);
            if (stageText(raw, g, error))
                return true;
            *valueText = QString::fromUtf8(raw.first(std::min(raw.size(), kShownValueLength)));
            return false;
        }
    }
    // Every other pairing goes through the table's own conversion, whose error message and the
    // value's shown text go to the question.
    const QVariant v = m_source->value(row, f);
    const db::Result<QVariant> converted = db::MemTable::convertValue(to, v);
    if (!converted.ok()) {
        *error = converted.error().message;
        *valueText = FieldValueText(v).left(kShownValueLength);
        return false;
    }
    s.kind = Staged::Variant;
    s.v = converted.value();
    return true;
}

// Appends one cell to the record being inserted; called once per destination field, in field
// order.
void ResultImport::addStaged(const Staged& s)
{
    switch (s.kind) {
    case Staged::Null:
        m_dest->addNull();
        return;
    case Staged::Int:
        m_dest->addInt(s.i);
        return;
    case Staged::Double:
        m_dest->addDouble(s.d);
        return;
    case Staged::Text:
        m_dest->addText(s.p, s.n);
        return;
    case Staged::Bytes:
        m_dest->addBytes(s.p, s.n);
        return;
    case Staged::Copy:
        m_dest->addCellFrom(*m_source, s.row, s.col);
        return;
    case Staged::Variant:
        m_dest->addValue(s.v);
        return;
    }
}

ResultImport::State ResultImport::run(int count, const Ask& ask)
{
    if (m_state != State::Running)
        return m_state;
    const int total = sourceCount();
    QString error, valueText;
    for (int n = 0; n < count && m_next < total; ++n) {
        // The source's record numbers start at 1 and are mapped to stored rows, so records are
        // read in the source's order.
        const int row = m_source->storedRow(m_next + 1);
        ++m_next;
        int set = 0;
        for (const auto& [f, g] : m_map) {
            if (stage(row, f, g, &error, &valueText)) {
                ++set;
                continue;
            }
            // A field the user lets pass becomes NULL in the new record.
            m_staged[size_t(g)].kind = Staged::Null;
            const QString message = ImportFieldMessageText(
                m_dest->field(g).name, m_dest->recordCount() + 1, valueText, error);
            // Without a callback the first bad value cancels. Records added by earlier rows stay
            // in the destination.
            if (!ask || !ask(message)) {
                m_state = State::Cancelled;
                return m_state;
            }
        }
        // A row with no field staged at all, e.g. when every mapped field failed and the user went
        // on, adds no record.
        if (set > 0) {
            m_dest->beginInsertedRecord();
            for (int g = 0; g < m_dest->fieldCount(); ++g)
                addStaged(m_staged[size_t(g)]);
            m_dest->endInsertedRecord();
            ++m_added;
        }
        // Mapped slots are reset after each row, and a held QVariant is released so its data does
        // not outlive the row.
        for (const auto& [f, g] : m_map) {
            Staged& s = m_staged[size_t(g)];
            s.kind = Staged::Null;
            if (s.v.isValid())
                s.v = QVariant();
        }
    }
    // Done only once every source record has been read, so e.g. 2500 records taken 1000 at a time
    // end in Done on the third call; an empty source ends in Done at once.
    if (m_next >= total)
        m_state = State::Done;
    return m_state;
}

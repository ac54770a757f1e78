#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

#include "db/MemTable.h"

// The message when field `field` of the record to be added as number `rowNo` could not take
// `value`: "Column "<field>", row #<n>, value "<value>"" CR LF, the normalised error, CR LF,
// "Do you want to proceed?".
QString ImportFieldMessageText(const QString& field, int rowNo, const QString& value, const QString& error);

// Appends the records of a loaded file (the source) to a shown result (the destination) as
// cached inserts, field by field by name ignoring case: fields the destination lacks and its
// read-only fields are skipped, its fields the source lacks stay NULL, a record none of whose
// values could be set adds nothing. A value that does not convert asks the user whether to go
// on (the field message); no ends the import and the record being built is not added. Runs in
// slices (run()), so a caller can keep its window alive between them. UI-thread object: the
// destination is the shown table.
//
// Values go straight from the source's storage into the destination's, never one QVariant per
// cell where the kinds agree. A source read from delimited text (Source::Text) holds texts; each
// is read as its destination field's type: numbers, booleans (t/f, true/false, yes/no, on/off,
// 1/0), exact decimals (kept as written), dates and times (ISO; a finer fraction than the table
// keeps, or a form of the server's own such as "0044-03-15 BC", is kept as text for the server
// to read), bytes from "\x" and hexadecimal (other text as its UTF-8 bytes); "NULL" in a field
// that holds no text is NULL (the mariadb client's batch output writes NULL so).
class ResultImport {
public:
    // Asked with the field message; true goes on with the next field.
    using Ask = std::function<bool(const QString& message)>;
    enum class State { Running, Done, Cancelled };
    enum class Source { Dataset, Text };

    ResultImport(db::MemTablePtr destination, db::MemTablePtr source, Source kind = Source::Dataset);

    // Adds up to `count` more records of the source; the state afterwards.
    State run(int count, const Ask& ask);
    State state() const { return m_state; }
    // Records of the source read so far, and in all.
    int position() const { return m_next; }
    int sourceCount() const;
    // Records added to the destination.
    int added() const { return m_added; }

private:
    // A value made ready for one destination field of the record being built.
    struct Staged {
        enum Kind : quint8 { Null, Int, Double, Text, Bytes, Copy, Variant } kind = Null;
        qint64 i = 0;
        double d = 0;
        const char* p = nullptr; // Text, Bytes: the bytes (in the source or in the field's scratch)
        qsizetype n = 0;
        int row = 0, col = 0;    // Copy: the source cell
        QVariant v;              // Variant: a converted value
    };
    // Makes field `g` of the destination ready from cell (row, f) of the source; false with the
    // error and the value's text when the value does not convert.
    bool stage(int row, int f, int g, QString* error, QString* valueText);
    bool stageText(QByteArrayView text, int g, QString* error);
    void addStaged(const Staged& s);

    db::MemTablePtr m_dest;
    db::MemTablePtr m_source;
    bool m_textSource = false;
    std::vector<std::pair<int, int>> m_map; // source field -> destination field
    std::vector<Staged> m_staged;           // by destination field
    std::vector<QByteArray> m_scratch;      // by destination field
    int m_next = 0;                         // index of the next source record (0-based)
    int m_added = 0;
    State m_state = State::Running;
};

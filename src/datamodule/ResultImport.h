#pragma once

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
class ResultImport {
public:
    // Asked with the field message; true goes on with the next field.
    using Ask = std::function<bool(const QString& message)>;
    enum class State { Running, Done, Cancelled };

    ResultImport(db::MemTablePtr destination, db::MemTablePtr source);

    // Adds up to `count` more records of the source; the state afterwards.
    State run(int count, const Ask& ask);
    State state() const { return m_state; }
    // Records of the source read so far, and in all.
    int position() const { return m_next; }
    int sourceCount() const;
    // Records added to the destination.
    int added() const { return m_added; }

private:
    db::MemTablePtr m_dest;
    db::MemTablePtr m_source;
    std::vector<std::pair<int, int>> m_map; // source field -> destination field
    int m_next = 0;                         // index of the next source record (0-based)
    int m_added = 0;
    State m_state = State::Running;
};

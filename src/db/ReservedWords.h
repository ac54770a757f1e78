#pragma once

#include <QString>

#include "SqlFamily.h"

namespace db {

// Whether `word` (any case) is reserved in the SQL of `family`: a table or column of that name
// must be quoted. The lists hold the words the family's servers refuse (or read as something
// else, such as PostgreSQL's USER) as a bare name, plus the words standard SQL reserves that
// nearly every server refuses; quoting a word a particular server would accept costs nothing.
bool isReservedWord(SqlFamily family, const QString& word);

} // namespace db

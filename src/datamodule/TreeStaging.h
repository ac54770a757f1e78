#pragma once

#include <QString>

#include <functional>

#include "db/MemTable.h"
#include "db/Result.h"

// The statements of a bulk tree load on the internal store: rows of a catalogue result are
// staged in the table tree_tmp, categories, counts and levels are derived there with SQL, and
// the result is copied into Tree with one statement.
namespace TreeStaging {

// Rows per staging INSERT.
constexpr int kBatchRows = 500;

QString DropText();
QString CreateText();
// Parent paths, category rows with their counts, levels, and rows without a path removed.
QString PostProcessText();
QString CopyText();

// Runs a statement with its parameters on the store.
using Exec = std::function<db::Result<>(const QString& sql, const QVariantList& params)>;

// Sends every row of `result` (columns "Name", "Type", "Info", "FullName", found by name) to
// `exec` as multi-row INSERTs into tree_tmp of `batchRows` rows each (the last one may have
// fewer), the values bound as parameters (four a row: Name, FullName, Type, Info; NULL text as
// empty text). Staged rows are invisible and collapsed, without a level. Fails when a column is
// missing or with the first failure of `exec`.
db::Result<> StageRows(const db::MemTable& result, const Exec& exec, int batchRows = kBatchRows);

} // namespace TreeStaging

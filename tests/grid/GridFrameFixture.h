#pragma once

#include <QImage>
#include <QString>

#include "db/MemTable.h"

class TfraGridFrame;

// A result like a query gives: numbers, text, NULLs, a long memo, binary data, dates, a boolean,
// and, with `edited`, a modified, an inserted and a deleted record.
db::MemTablePtr SampleResult(int rows = 30, bool edited = false);

// A result of `rows` rows and `cols` integer and text columns, cheap to build for large counts.
db::MemTablePtr WideResult(int rows, int cols);

// Saves a picture for a person to look at when SKARVO_SHOT_DIR is set.
void KeepShot(const QImage& image, const QString& name);

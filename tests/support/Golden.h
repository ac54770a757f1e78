#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// Golden files: an input in tests/data/<folder>/<name>.sql and the output expected from it in
// <name>.expected next to it, compared byte for byte.

// The inputs of a golden folder of tests/data ("format"), as file names sorted by name. Fails the
// calling test when the folder holds none.
QStringList goldenInputs(const QString& folder);

// Compares `actual` with the golden file `expectedPath`. On a difference the failure holds a
// unified diff (expected, then actual) a reviewer can read. With SKARVO_UPDATE_GOLDEN set in the
// environment, writes `actual` to the file instead and succeeds (scripts/update-golden).
::testing::AssertionResult matchesGolden(const QByteArray& actual, const QString& expectedPath);

// The path of the expected output of input `inputPath` (".sql" replaced by ".expected").
QString expectedPathOf(const QString& inputPath);

#pragma once

#include <QString>

class TDM;

// The default database after the tree changed: `current` in the store's spelling when a tree row
// has that path (ignoring case); otherwise, or when `current` is empty, the first database row
// (Level 2) in path order; empty when the tree has no database. The whole store is searched, so
// a database hidden in a collapsed or filtered branch stays the default.
QString ResolveDefaultDB(TDM& dm, const QString& current);

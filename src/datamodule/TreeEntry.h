#pragma once

#include <QString>

// One object of a metadata list as the tree writes it: the object's name, whole, and the text
// shown after it (" (int, not null)", " (Unique)", " (Synonym)", ...; empty when none).
struct TreeEntry {
    QString name;
    QString info;

    // Name and info as one text, the way rows show objects that are named with their kind.
    QString text() const { return name + info; }
    bool operator==(const TreeEntry& other) const = default;
};

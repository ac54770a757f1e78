#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// A GUID in the registry form without braces: upper-case hexadecimal in 8-4-4-4-12 groups.
QString GuidToText(const QUuid& guid);
// A new random GUID in that form; nothing when the system's generator gives none.
std::optional<QString> NewGuidText();

/*
 * Formats GUIDs as upper-case text without braces; a null new UUID counts as failure.
 */
#include "GuidText.h"

QString GuidToText(const QUuid& guid)
{
    return guid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> NewGuidText()
{
    const QUuid guid = QUuid::createUuid();
    if (guid.isNull())
        return std::nullopt;
    return GuidToText(guid);
}

#pragma once

#include <QMetaType>
#include <QString>

// One row of the tree view as its value event hands it to its draw event.
struct TTreeLine {
    QString FullName;
    QString Name; // the row's name followed by its additional text, line breaks as blanks
    qint32 Level = 0;
    qint32 ItemType = 0;
    bool Expanded = false;

    // The text a row shows: `name` immediately followed by `info`, with every CR and LF of
    // `info` replaced by a blank.
    static QString ShownText(const QString& name, const QString& info);
    // Item kinds that never have children, so their rows get no expand mark.
    static bool HasNoChildren(int itemType);
};

Q_DECLARE_METATYPE(TTreeLine)

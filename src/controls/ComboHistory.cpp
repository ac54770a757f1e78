/*
 * Adds `item` to the combo's history unless that exact, case-sensitive text is already listed; a
 * null combo is ignored.
 */
#include "ComboHistory.h"

#include <QComboBox>

void AddNewItemToComboEdit(QComboBox* ce, const QString& item)
{
    if (!ce || ce->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return;
    ce->insertItem(0, item);
    ce->setCurrentIndex(0);
}

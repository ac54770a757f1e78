#pragma once

#include <QString>

class QComboBox;

// The history of a search box: `item` goes to the top of the combo's list and is selected,
// unless the list holds it already (then the list stays as it is).
void AddNewItemToComboEdit(QComboBox* ce, const QString& item);

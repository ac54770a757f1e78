#pragma once

#include <QStatusBar>

class QLabel;

// The status bar of a grid: the current row of the row count, the current column of the column
// count, the current column's type and a free message. Right to left: lbRows, lbFields,
// lbFieldType; lbSimpleText on the left.
class TQoGridStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TQoGridStatusBar(QWidget* owner = nullptr);

    int Row() const { return m_row; }
    void SetRow(int row);
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int count);
    int Field() const { return m_field; }
    void SetField(int field);
    int FieldCount() const { return m_fieldCount; }
    void SetFieldCount(int count);
    // Written by the grid's owner; shown at the next SetField() or SetFieldCount().
    QString FieldType;
    QString SimpleText() const { return m_simpleText; }
    void SetSimpleText(const QString& text);

    QLabel* lbRows;
    QLabel* lbFields;
    QLabel* lbFieldType;
    QLabel* lbSimpleText;

private:
    void ShowRows();
    void ShowFields();

    int m_row = 0;
    int m_rowCount = 0;
    int m_field = 0;
    int m_fieldCount = 0;
    QString m_simpleText;
};

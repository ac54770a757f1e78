#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>

class QPainter;
class QRectF;
class TQoGrid;

// Sort mark of a column header.
enum TSortDirection { sdNone, sdAsc, sdDesc };

// Font styles of a column's default cell drawing (a set: or-ed together).
enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// How a cell is being drawn.
struct TCellDrawState {
    bool CurrentRow = false;  // the cell lies in the grid's current row
    bool CurrentCell = false; // the cell is the grid's current cell
    bool Selected = false;    // the grid's own selection test (lists and block) holds
    bool Focused = false;     // the grid has the keyboard focus
};

// A column of a TQoGrid, bound to a dataset field by name. The grid owns its columns; a column
// is created on a grid (appended after the existing ones) and lives until the grid's columns are
// cleared. Width, visibility and position are those of the grid's header section.
class TQoColumn : public QObject {
    Q_OBJECT
public:
    explicit TQoColumn(TQoGrid* grid);
    ~TQoColumn() override;

    // A column as result grids use them: header, field name, width, enabled and read-only
    // flags, trailing alignment for right-aligned (numeric) fields, hidden or not.
    static TQoColumn* CreateColumn(TQoGrid* grid, const QString& header, bool hidden, bool readOnly,
                                   bool rightAligned, bool enabled, int width,
                                   const QString& fieldname);

    TQoGrid* Grid() const { return m_grid; }

    int FontStyles = 0;    // TFontStyle set of the default drawing
    QColor FontColor;      // colour of the default drawing; the grid's font colour at creation
    QString Fieldname;     // the field shown; every operation finds the column's data by it
    TSortDirection SortDirection = sdNone;
    int FCreationIndex = -1; // position among the grid's columns at creation
    // The field the column was built from, -1 when unknown. Equally named fields (a join's two
    // "id" columns) are told apart by it; Fieldname stays the key.
    int FieldNo = -1;
    // The width the last fit gave the column, -1 before any; another width means the user
    // sized it, and later fits while rows arrive leave it alone.
    int FitWidth = -1;

    int SortIndex() const { return m_sortIndex; }
    void SetSortIndex(int value) { m_sortIndex = value; }
    bool IsSelected() const { return m_isSelected; }
    // Keeps the grid's SelectedCols in step.
    void SetIsSelected(bool value);

    QString Header() const { return m_header; }
    void SetHeader(const QString& text);
    int Width() const;
    void SetWidth(int width);
    bool Visible() const;
    void SetVisible(bool visible);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Leading (Qt::AlignLeft) or trailing (Qt::AlignRight).
    Qt::Alignment HorzAlign() const { return m_horzAlign; }
    void SetHorzAlign(Qt::Alignment align) { m_horzAlign = align; }
    // Display position among the grid's columns; setting it moves the column.
    int Index() const;
    void SetIndex(int index);
    // Position among the grid's columns in order of creation (the model's column).
    int LogicalIndex() const;

    // Draws `value` as text in FontColor with FontStyles, aligned by HorzAlign, vertically
    // centred, clipped to `bounds`.
    void DefaultDrawCell(QPainter& painter, const QRectF& bounds, int row, const QVariant& value,
                         const TCellDrawState& state);

private:
    TQoGrid* m_grid;
    QString m_header;
    int m_sortIndex = -1;
    bool m_isSelected = false;
    bool m_enabled = true;
    bool m_readOnly = false;
    Qt::Alignment m_horzAlign = Qt::AlignLeft;
};

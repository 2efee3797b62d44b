#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <set>
#include <vector>

namespace kelvarion {

// A cell's place in a grid; row -1 is no cell. Thread: any (a value).
struct GridCell {
    int row = -1;
    int column = 0;
    bool isNone() const { return row < 0; }
    friend bool operator==(const GridCell&, const GridCell&) = default;
};

// The cells of one thumbnail grid, apart from the widget that paints them: two columns, filled
// row-major ((0,0), (0,1), (1,0), ...), with the position of the next free cell, the matrix's row
// count and the index of its last row, the selection in filling order, and which cell carries the
// replace badge. A cell that holds a clip is enabled, has the clip's full path as title and names
// the file its thumbnail is read from (and the picture read in its place when that fails); an
// empty cell is disabled with the title "". Every accessor is bounds-checked: a position outside
// the matrix reads as an empty cell and changes nothing. Thread: main.
class ClipGridModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kColumns = 2;
    static constexpr int kInitialMaxRowNumber = 5;

    struct Cell {
        QString title;
        QString thumbnail;
        QString fallback;
        bool enabled = false;
    };

    explicit ClipGridModel(QObject* parent = nullptr);

    int rowCount() const { return rows_; }
    bool contains(int row, int column) const;
    // The cell at (row, column); an empty cell outside the matrix.
    const Cell& cellAt(int row, int column) const;
    bool isEnabled(int row, int column) const { return cellAt(row, column).enabled; }
    // The title of the cell: its clip's path, "" when empty or outside.
    QString getFilenameAtRow(int row, int column) const { return cellAt(row, column).title; }

    // Bookkeeping of the next free cell and the last row.
    int nextAvailableRow() const { return nextAvailableRow_; }
    int nextAvailableColumn() const { return nextAvailableColumn_; }
    // Stores the row; past the last row the matrix grows to row + 1 rows.
    void setNextAvailableRow(int row);
    void setNextAvailableColumn(int column);
    int maxRowNumber() const { return maxRowNumber_; }
    void incrementMaxRowNumber();
    // Stores the larger of value and the next free row.
    void setMaxRowNumber(int value);
    // The matrix takes as many rows as fit a view of this height (66 points a row), when that
    // differs from its last row + 1 and the next free row lies above it.
    void setMaxRowNumberForWindowResize(double viewHeight);
    // Back to the rows of a new grid (at least six, or as many as fit viewHeight); every cell is
    // empty afterwards and the next free cell is (0, 0).
    void resetRows(double viewHeight);

    // The clip goes into the cell at the next free position, which then advances (from column 1 to
    // column 0 of the next row, growing the matrix). Returns the cell's position. O(1).
    GridCell appendCell(const QString& title, const QString& thumbnail, const QString& fallback);
    // Empties the cell (image none, title "", disabled).
    void emptyCell(int row, int column);
    // A filled cell's thumbnail is read from other files.
    void setCellThumbnail(int row, int column, const QString& thumbnail, const QString& fallback);
    // Empties n cells backwards in filling order from the one before the next free cell, stopping
    // at (0, 0). The next free position does not change.
    void clearTheLastNumberOfCells(int n);
    // The last filled cell: (next free row - 1, 1) when the next free column is 0, else (next free
    // row, 0). An empty grid gives row -1.
    GridCell lastFilledCell() const;

    // Selection, in filling order.
    QList<GridCell> selectedCells() const;
    QStringList selectedTitles() const;
    int selectedCount() const { return static_cast<int>(selected_.size()); }
    bool isSelected(int row, int column) const;
    // Selects the cell alone; a position outside the matrix (row -1) deselects everything.
    void selectCell(int row, int column);
    // Every enabled cell.
    void selectAll();
    void deselectAll();
    void toggleCell(int row, int column);
    // From the last cell clicked alone or toggled to this one, in filling order.
    void extendSelection(int row, int column);

    // The replace badge on one cell (none: row -1).
    void setBadgedCell(int row, int column);
    GridCell badgedCell() const { return badged_; }

signals:
    // Cells first..last (indexes row * 2 + column) changed their content.
    void cellsChanged(int first, int last);
    void rowCountChanged(int rows);
    void selectionChanged();

private:
    static int indexOf(int row, int column) { return row * kColumns + column; }
    static GridCell cellOf(int index) { return {index / kColumns, index % kColumns}; }
    void resize(int rows);
    void setCell(int index, Cell cell);

    std::vector<Cell> cells_;
    int rows_ = kInitialMaxRowNumber + 1;
    int maxRowNumber_ = kInitialMaxRowNumber;
    int nextAvailableRow_ = 0;
    int nextAvailableColumn_ = 0;
    std::set<int> selected_;
    int anchor_ = -1;
    GridCell badged_;
};

} // namespace kelvarion

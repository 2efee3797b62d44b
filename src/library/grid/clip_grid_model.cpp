/*
 * Keeps the contents, selection and badge of a two-column thumbnail grid and reports changes by
 * signals. Cells lie in one vector in filling order, and the selection and its anchor are indexes
 * into it, so a smaller matrix must also drop the indexes past its end. Clips are appended at the
 * next free position, which then moves on and adds a row when it passes the last one. Emptying
 * single cells does not move that position; resetRows puts it back to the start.
 */
#include "library/grid/clip_grid_model.h"

#include <algorithm>

namespace kelvarion {

namespace {
// The row pitch the window-resize rule divides by.
constexpr double kResizeRowPitch = 66.0;

// One shared empty cell lets cellAt return a reference even for a position outside the matrix.
const ClipGridModel::Cell& blankCell() {
    static const ClipGridModel::Cell cell;
    return cell;
}
} // namespace

ClipGridModel::ClipGridModel(QObject* parent)
    : QObject(parent) {
    cells_.resize(static_cast<std::size_t>(rows_ * kColumns));
}

bool ClipGridModel::contains(int row, int column) const {
    return row >= 0 && row < rows_ && column >= 0 && column < kColumns;
}

const ClipGridModel::Cell& ClipGridModel::cellAt(int row, int column) const {
    if (!contains(row, column))
        return blankCell();
    return cells_[static_cast<std::size_t>(indexOf(row, column))];
}

// Changes the row count and drops whatever would point past the new end. Going from 6 to 4 rows
// leaves 8 cells, so selected indexes from 8 up, the anchor and the badge are cut there. It does
// not touch maxRowNumber_, which the callers keep, and does not emit selectionChanged.
void ClipGridModel::resize(int rows) {
    rows = std::max(rows, 1);
    if (rows == rows_)
        return;
    const int count = rows * kColumns;
    cells_.resize(static_cast<std::size_t>(count));
    selected_.erase(selected_.lower_bound(count), selected_.end());
    if (anchor_ >= count)
        anchor_ = -1;
    if (!badged_.isNone() && indexOf(badged_.row, badged_.column) >= count)
        badged_ = GridCell();
    rows_ = rows;
    emit rowCountChanged(rows_);
}

void ClipGridModel::setNextAvailableRow(int row) {
    if (row < 0)
        return;
    nextAvailableRow_ = row;
    // With the last row at 5, a next free row of 6 gives 7 rows and a last row of 6.
    if (row > maxRowNumber_) {
        resize(row + 1);
        maxRowNumber_ = row;
    }
}

void ClipGridModel::setNextAvailableColumn(int column) {
    if (column >= 0 && column < kColumns)
        nextAvailableColumn_ = column;
}

void ClipGridModel::incrementMaxRowNumber() {
    ++maxRowNumber_;
}

void ClipGridModel::setMaxRowNumber(int value) {
    maxRowNumber_ = std::max(value, nextAvailableRow_);
}

void ClipGridModel::setMaxRowNumberForWindowResize(double viewHeight) {
    // Rounds to the nearest whole row: a height of 430 gives 6.5 + 0.5 and so 7 rows, while 420
    // gives 6.
    const int rows = static_cast<int>(viewHeight / kResizeRowPitch + 0.5);
    // The second condition keeps a small window from cutting off the row that is filled next.
    if (rows != maxRowNumber_ + 1 && nextAvailableRow_ < rows) {
        resize(rows);
        setMaxRowNumber(rows - 1);
    }
}

void ClipGridModel::resetRows(double viewHeight) {
    const int fitting = static_cast<int>(viewHeight / kResizeRowPitch + 0.5);
    const int rows = std::max(kInitialMaxRowNumber + 1, fitting);
    const bool hadSelection = !selected_.empty();
    selected_.clear();
    anchor_ = -1;
    badged_ = GridCell();
    // Taken before the position is reset, because the signal below needs the old extent: a next
    // free cell of (2,1) means cells 0 to 4 are reported. The minimum keeps it within the vector.
    const int filled =
        std::min(indexOf(nextAvailableRow_, nextAvailableColumn_), static_cast<int>(cells_.size()));
    for (Cell& cell : cells_)
        cell = Cell();
    nextAvailableRow_ = 0;
    nextAvailableColumn_ = 0;
    maxRowNumber_ = rows - 1;
    resize(rows);
    // The content and selection signals wait until all fields are reset, so that their listeners
    // see the finished empty grid.
    if (filled > 0)
        emit cellsChanged(0, filled - 1);
    if (hadSelection)
        emit selectionChanged();
}

// The index is not checked here; callers must pass one inside the vector.
void ClipGridModel::setCell(int index, Cell cell) {
    cells_[static_cast<std::size_t>(index)] = std::move(cell);
    emit cellsChanged(index, index);
}

GridCell ClipGridModel::appendCell(const QString& title, const QString& thumbnail,
                                   const QString& fallback) {
    const GridCell position{nextAvailableRow_, nextAvailableColumn_};
    // The next free row can lie past the matrix, because incrementMaxRowNumber raises the index
    // without adding rows and setNextAvailableRow then sees no need to grow.
    if (!contains(position.row, position.column))
        resize(position.row + 1);
    setCell(indexOf(position.row, position.column), Cell{title, thumbnail, fallback, true});
    // Three clips go to (0,0), (0,1) and (1,0). The row moves on after column 1, so filling (5,1)
    // already adds row 6.
    if (nextAvailableColumn_ == 0) {
        nextAvailableColumn_ = 1;
    } else {
        nextAvailableColumn_ = 0;
        setNextAvailableRow(nextAvailableRow_ + 1);
    }
    return position;
}

void ClipGridModel::emptyCell(int row, int column) {
    if (!contains(row, column))
        return;
    const int index = indexOf(row, column);
    // The badge goes before the signal, so that a listener that repaints no longer finds it.
    if (badged_ == GridCell{row, column})
        badged_ = GridCell();
    setCell(index, Cell());
}

void ClipGridModel::setCellThumbnail(int row, int column, const QString& thumbnail,
                                     const QString& fallback) {
    // Also false outside the matrix, which makes the index below valid.
    if (!isEnabled(row, column))
        return;
    const int index = indexOf(row, column);
    cells_[static_cast<std::size_t>(index)].thumbnail = thumbnail;
    cells_[static_cast<std::size_t>(index)].fallback = fallback;
    emit cellsChanged(index, index);
}

void ClipGridModel::clearTheLastNumberOfCells(int n) {
    // With the next free cell at (2,1) the index is 5; for n = 2 the cells 4 and 3 are emptied and
    // cellsChanged(3, 4) is emitted once.
    int index =
        std::min(indexOf(nextAvailableRow_, nextAvailableColumn_), static_cast<int>(cells_.size()));
    const int last = index - 1;
    int cleared = 0;
    for (; cleared < n && index > 0; ++cleared) {
        --index;
        cells_[static_cast<std::size_t>(index)] = Cell();
        if (badged_ == cellOf(index))
            badged_ = GridCell();
    }
    if (cleared > 0)
        emit cellsChanged(index, last);
}

GridCell ClipGridModel::lastFilledCell() const {
    if (nextAvailableColumn_ == 0)
        return {nextAvailableRow_ - 1, 1};
    return {nextAvailableRow_, 0};
}

QList<GridCell> ClipGridModel::selectedCells() const {
    QList<GridCell> cells;
    cells.reserve(static_cast<qsizetype>(selected_.size()));
    for (int index : selected_)
        cells.append(cellOf(index));
    return cells;
}

QStringList ClipGridModel::selectedTitles() const {
    QStringList titles;
    for (int index : selected_) {
        const Cell& cell = cells_[static_cast<std::size_t>(index)];
        // selectCell also accepts an empty cell, so the selection may hold one without a title.
        if (!cell.title.isEmpty())
            titles.append(cell.title);
    }
    return titles;
}

bool ClipGridModel::isSelected(int row, int column) const {
    return contains(row, column) && selected_.count(indexOf(row, column)) != 0;
}

void ClipGridModel::selectCell(int row, int column) {
    if (!contains(row, column)) {
        deselectAll();
        return;
    }
    const int index = indexOf(row, column);
    // Set even when the selection stays the same, since a toggle or an extension may have left the
    // anchor elsewhere.
    anchor_ = index;
    if (selected_.size() == 1 && *selected_.begin() == index)
        return;
    selected_.clear();
    selected_.insert(index);
    emit selectionChanged();
}

void ClipGridModel::selectAll() {
    selected_.clear();
    for (int i = 0; i < static_cast<int>(cells_.size()); ++i)
        if (cells_[static_cast<std::size_t>(i)].enabled)
            selected_.insert(i);
    emit selectionChanged();
}

void ClipGridModel::deselectAll() {
    if (selected_.empty())
        return;
    selected_.clear();
    emit selectionChanged();
}

void ClipGridModel::toggleCell(int row, int column) {
    if (!isEnabled(row, column))
        return;
    const int index = indexOf(row, column);
    // erase returns how many it removed: 1 means the cell was selected and is now off, 0 means it
    // has to be added.
    if (!selected_.erase(index))
        selected_.insert(index);
    anchor_ = index;
    emit selectionChanged();
}

void ClipGridModel::extendSelection(int row, int column) {
    if (!isEnabled(row, column))
        return;
    const int index = indexOf(row, column);
    if (anchor_ < 0 || anchor_ >= static_cast<int>(cells_.size()))
        anchor_ = index;
    // The old selection is replaced by the range: anchor 1 and a click on (2,0), index 4, select
    // the filled cells among 1 to 4. The anchor stays, so the next extension starts from it again.
    selected_.clear();
    for (int i = std::min(anchor_, index); i <= std::max(anchor_, index); ++i)
        if (cells_[static_cast<std::size_t>(i)].enabled)
            selected_.insert(i);
    emit selectionChanged();
}

void ClipGridModel::setBadgedCell(int row, int column) {
    const GridCell previous = badged_;
    badged_ = isEnabled(row, column) ? GridCell{row, column} : GridCell();
    // Both the cell that loses the badge and the one that gets it are reported; the check skips a
    // side that is no cell.
    for (const GridCell& cell : {previous, badged_})
        if (contains(cell.row, cell.column))
            emit cellsChanged(indexOf(cell.row, cell.column), indexOf(cell.row, cell.column));
}

} // namespace kelvarion

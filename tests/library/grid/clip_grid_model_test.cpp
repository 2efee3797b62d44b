/*
 * Pins down the grid model without a view: two columns filled row by row, a next free cell, a
 * selection and a row count that follows the view's height. A cell's position is row * 2 + column,
 * and most expected values below follow from it. Clearing cells and moving the next free cell are
 * separate steps, which the caller has to combine.
 */
#include "library/grid/clip_grid_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelvarion;

namespace {
// Numbering starts at 0 on every call, so a second fill of the same model would repeat titles.
void fill(ClipGridModel& model, int count) {
    for (int i = 0; i < count; ++i)
        model.appendCell(QStringLiteral("/album/%1.png").arg(i), QString(), QString());
}
} // namespace

TEST(ClipGridModel, FillsRowMajorOverTwoColumnsAndGrowsPastItsLastRow) {
    ClipGridModel model;
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(model.maxRowNumber(), 5);
    const GridCell expected[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}};
    for (const GridCell& cell : expected)
        EXPECT_EQ(model.appendCell("/a/" + QString::number(cell.row * 2 + cell.column), {}, {}),
                  cell);
    // Five cells fill (0, 0) to (2, 0), so (2, 1) is free next and the last filled cell is one
    // step before it.
    EXPECT_EQ(model.nextAvailableRow(), 2);
    EXPECT_EQ(model.nextAvailableColumn(), 1);
    EXPECT_EQ(model.lastFilledCell(), (GridCell{2, 0}));
    fill(model, 9); // 14 cells: the next free cell is (7, 0), and its row is made
    EXPECT_EQ(model.rowCount(), 8);
    EXPECT_EQ(model.maxRowNumber(), 7);
    EXPECT_EQ(model.lastFilledCell(), (GridCell{6, 1}));
    EXPECT_EQ(model.getFilenameAtRow(0, 1), "/a/1");
    EXPECT_TRUE(model.isEnabled(6, 1));
}

TEST(ClipGridModel, AccessorsOutsideTheMatrixDoNothing) {
    ClipGridModel model;
    fill(model, 3);
    QSignalSpy changes(&model, &ClipGridModel::cellsChanged);
    // Row 6 is the first beyond the six starting rows. (0, 2) would come out as index 2, the
    // filled cell (1, 0), if the column were not checked by itself.
    const GridCell outside[] = {{-1, 0}, {-1, 1}, {0, -1}, {0, 2}, {6, 0}, {1000, 1}};
    for (const GridCell& cell : outside) {
        EXPECT_EQ(model.getFilenameAtRow(cell.row, cell.column), "");
        EXPECT_FALSE(model.isEnabled(cell.row, cell.column));
        model.emptyCell(cell.row, cell.column);
        model.toggleCell(cell.row, cell.column);
        model.extendSelection(cell.row, cell.column);
        model.setCellThumbnail(cell.row, cell.column, "x", "y");
    }
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(model.selectedCount(), 0);
    // Selecting no cell deselects.
    model.selectCell(0, 0);
    // Unlike the calls above, this one has an effect outside the matrix.
    model.selectCell(-1, 1);
    EXPECT_EQ(model.selectedCount(), 0);
    // A clear of more cells than are filled empties what there is and stops at (0, 0).
    model.clearTheLastNumberOfCells(50);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(model.isEnabled(i / 2, i % 2));
    EXPECT_EQ(model.nextAvailableRow(), 1); // the caller sets the next free cell
    EXPECT_EQ(model.nextAvailableColumn(), 1);
    // A negative row is ignored and the earlier value stays.
    model.setNextAvailableRow(-3);
    EXPECT_EQ(model.nextAvailableRow(), 1);
}

TEST(ClipGridModel, ClearsTheLastCellsBackwardsAndKnowsAnEmptyGrid) {
    ClipGridModel model;
    // This is the step back from the next free cell (0, 0), so callers must test for row -1 before
    // using it.
    EXPECT_EQ(model.lastFilledCell(), (GridCell{-1, 1})); // an empty grid: row -1
    fill(model, 5);
    model.clearTheLastNumberOfCells(2); // (2,0) and (1,1)
    EXPECT_TRUE(model.isEnabled(1, 0));
    EXPECT_FALSE(model.isEnabled(1, 1));
    EXPECT_FALSE(model.isEnabled(2, 0));
    // Clearing left the next free cell at (2, 1); until it is moved back, the last filled cell
    // would be reported as one already emptied.
    model.setNextAvailableRow(1);
    model.setNextAvailableColumn(1);
    EXPECT_EQ(model.lastFilledCell(), (GridCell{1, 0}));
}

TEST(ClipGridModel, RowsFollowTheViewOnResizeAndAfterAReset) {
    ClipGridModel model;
    // 66 points a row: a 600-point view holds 9.
    model.setMaxRowNumberForWindowResize(600);
    EXPECT_EQ(model.rowCount(), 9);
    EXPECT_EQ(model.maxRowNumber(), 8);
    fill(model, 40);                           // 20 rows and the next free one
    model.setMaxRowNumberForWindowResize(300); // the grid holds more than fits: unchanged
    EXPECT_EQ(model.rowCount(), 21);
    // 300 points hold four whole rows, but the grid does not go below six.
    model.resetRows(300);
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(model.nextAvailableRow(), 0);
    EXPECT_EQ(model.nextAvailableColumn(), 0);
    EXPECT_FALSE(model.isEnabled(0, 0));
    // 800 / 66 gives 12 whole rows, which is above the minimum.
    model.resetRows(800);
    EXPECT_EQ(model.rowCount(), 12);
}

TEST(ClipGridModel, SelectionIsInFillingOrder) {
    ClipGridModel model;
    fill(model, 7);
    // The cells are toggled as 5, 1, 6 but reported as 1, 5, 6.
    model.toggleCell(2, 1);
    model.toggleCell(0, 1);
    model.toggleCell(3, 0);
    EXPECT_EQ(model.selectedCells(), (QList<GridCell>{{0, 1}, {2, 1}, {3, 0}}));
    EXPECT_EQ(model.selectedTitles(),
              (QStringList{"/album/1.png", "/album/5.png", "/album/6.png"}));
    model.toggleCell(2, 1);
    EXPECT_EQ(model.selectedCount(), 2);
    // Shift extends from the last cell toggled or clicked alone.
    model.selectCell(1, 0);
    model.extendSelection(2, 0);
    EXPECT_EQ(model.selectedCells(), (QList<GridCell>{{1, 0}, {1, 1}, {2, 0}}));
    // The anchor is still (1, 0), so the range is now cells 0 to 2 and replaces the earlier one,
    // dropping (2, 0).
    model.extendSelection(0, 0);
    EXPECT_EQ(model.selectedCells(), (QList<GridCell>{{0, 0}, {0, 1}, {1, 0}}));
    // Empty cells are never selected.
    model.emptyCell(0, 1);
    // Seven cells were filled and one emptied, which leaves six to select.
    model.selectAll();
    EXPECT_EQ(model.selectedCount(), 6);
    EXPECT_FALSE(model.isSelected(0, 1));
}

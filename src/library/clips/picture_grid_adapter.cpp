/*
 * Passes the measurement side's grid calls on to the grids' controller with rows, columns and file
 * names unchanged; only a reference is kept, so the controller has to outlive the adapter.
 */
#include "library/clips/picture_grid_adapter.h"

#include "library/grid/thumbnail_grid_controller.h"

#include <QWidget>

namespace kelvarion {

int PictureGridAdapter::getNextAvailableRow() const {
    return grids_.getNextAvailableRow();
}

QString PictureGridAdapter::getFilenameAtRow(int row, int column) const {
    return grids_.getFilenameAtRow(row, column);
}

void PictureGridAdapter::updateChangedImageThumbnailAtRow(int row, int column,
                                                          const QString& thumbnailFilename) {
    grids_.updateChangedImageThumbnailAtRow(row, column, thumbnailFilename);
}

} // namespace kelvarion

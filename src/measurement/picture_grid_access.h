#pragma once

#include <QString>

namespace kelvarion {

// What the measurement routing asks of the picture grid: its cells two to a row, the file shown
// in a cell, and a cell's new thumbnail. The grid implements it. Thread: main.
class PictureGridAccess {
public:
    virtual ~PictureGridAccess() = default;

    // The row the next picture would go into.
    virtual int getNextAvailableRow() const = 0;
    // The full path of the picture in the cell; empty for an empty cell.
    virtual QString getFilenameAtRow(int row, int column) const = 0;
    // The cell shows the thumbnail file from now on.
    virtual void updateChangedImageThumbnailAtRow(int row, int column,
                                                  const QString& thumbnailFilename) = 0;
};

} // namespace kelvarion

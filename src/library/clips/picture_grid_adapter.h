#pragma once

#include "measurement/picture_grid_access.h"

namespace kelvarion {

class ThumbnailGridController;

// The picture grid as the measurement routing asks it: through the grids' controller, so a
// grid not yet given reads as empty. Thread: main.
class PictureGridAdapter : public PictureGridAccess {
public:
    explicit PictureGridAdapter(ThumbnailGridController& grids)
        : grids_(grids) {}

    int getNextAvailableRow() const override;
    QString getFilenameAtRow(int row, int column) const override;
    void updateChangedImageThumbnailAtRow(int row, int column,
                                          const QString& thumbnailFilename) override;

private:
    ThumbnailGridController& grids_;
};

} // namespace kelvarion

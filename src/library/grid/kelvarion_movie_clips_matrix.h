#pragma once

#include "library/grid/clips_matrix.h"

namespace kelvarion {

// The movie grid: the movies of the movies folder. It offers no context menu while the movie
// preview is open. Thread: main.
class KelvarionMovieClipsMatrix : public ClipsMatrix {
    Q_OBJECT
public:
    static constexpr int kVerticalSpacing = 3;

    explicit KelvarionMovieClipsMatrix(QWidget* parent = nullptr, Scheduler* scheduler = nullptr,
                                       NotificationCenter* center = nullptr);

    // Movies added since the grid was made; never reset.
    int movieCount() const { return movieCount_; }
    void incrementMovieCount() { ++movieCount_; }
    int selectedMovieCount() const { return rememberedSelectedCount(); }
    void movieClipsSelected() { clipsSelected(); }
    // The movie preview is open.
    void setPreviewOpened(bool opened) { previewAlreadyOpened_ = opened; }
    bool previewOpened() const { return previewAlreadyOpened_; }
    // Its tracking areas are not the movie grid's: nothing to remove.
    void removeThumbnailTrackingRects() {}

protected:
    QString contextMenuTitleKey() const override;
    QVector<ClipMenuItem> contextMenuItems(const GridCell& clicked) override;
    bool contextMenuOffered() const override { return !previewAlreadyOpened_; }

private:
    int movieCount_ = 0;
    bool previewAlreadyOpened_ = false;
};

} // namespace kelvarion

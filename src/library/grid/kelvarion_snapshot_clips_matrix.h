#pragma once

#include "library/grid/clips_matrix.h"

#include <QStringList>

#include <functional>

namespace kelvarion {

class ImageClipsDataManager;

// The picture grid: the pictures of the current album. Besides what every grid does, it asks
// for a hover preview of the picture under the pointer after 0.1 s and ends it when the pointer
// leaves ("Preview Clip Notification"), offers the albums of the "MoveTo" submenu, and handles
// replace-picture mode's menu items and badge. Thread: main.
class KelvarionSnapshotClipsMatrix : public ClipsMatrix {
    Q_OBJECT
public:
    static constexpr int kVerticalSpacing = 4;
    static constexpr std::chrono::milliseconds kHoverDelay{100};

    explicit KelvarionSnapshotClipsMatrix(QWidget* parent = nullptr, Scheduler* scheduler = nullptr,
                                          NotificationCenter* center = nullptr);
    ~KelvarionSnapshotClipsMatrix() override;

    int imageCount() const { return imageCount_; }
    void incrementImageCount() { ++imageCount_; }
    void resetImageCount() { imageCount_ = 0; }
    int selectedImageCount() const { return rememberedSelectedCount(); }
    void imageClipsSelected() { clipsSelected(); }

    // The picture library, for the product IDs of the menu; not owned (null: none yet).
    void setImageClipsDataManager(ImageClipsDataManager* manager) {
        imageClipsDataManager_ = manager;
    }
    void setAlbumNames(const QStringList& names) { albumNames_ = names; }
    const QStringList& albumNames() const { return albumNames_; }
    // Whether a camera is connected (the menu offers the overlay and replace items then);
    // default: the process state.
    void setCameraConnected(std::function<bool()> connected) {
        cameraConnected_ = std::move(connected);
    }

    // Replace-picture mode: the cell that carries the badge and the mode's menu.
    void setCurrentReplacePictureModeCell(const GridCell& cell);
    GridCell currentReplacePictureModeCell() const { return model().badgedCell(); }
    void setReplacePictureModeActive(bool active) { replacePictureModeActive_ = active; }
    bool replacePictureModeActive() const { return replacePictureModeActive_; }
    // The lower-left 32 x 32 of this picture is drawn over the badged cell's thumbnail, at its
    // lower right.
    void setReplaceBadgeImage(const QImage& badge) { replaceBadge_ = badge; }

    // A new album: every cell emptied, the rows of a new grid, nothing selected.
    void clearAllThumbnails();
    // The tabs changed: the hover preview stops following the pointer until it moves again.
    void removeThumbnailTrackingRects();
    // The cells moved under a resting pointer (a new cell was selected): the hover follows.
    void resetCursorRects();
    // NO for pictures whose record names a camera without a variable magnification.
    bool variableMagnificationLevelAvailableForImage(const QString& path) const;

    GridCell mouseEnteredCell() const { return hoveredCell_; }

protected:
    QString contextMenuTitleKey() const override;
    QVector<ClipMenuItem> contextMenuItems(const GridCell& clicked) override;
    void replacePictureModeChosen(const QString& path) override;
    void cancelReplacePictureModeChosen(const QString& path) override;
    void pointerEnteredCell(const GridCell& cell, const QPoint& point) override;
    void pointerExitedCell(const QPoint& point) override;
    void paintBadge(QPainter& painter, const QRect& thumbnail) override;

private:
    void mouseEnteredTimerCheckExpired(const GridCell& cell, const QPoint& entryPoint);

    int imageCount_ = 0;
    ImageClipsDataManager* imageClipsDataManager_ = nullptr;
    QStringList albumNames_;
    std::function<bool()> cameraConnected_;
    bool replacePictureModeActive_ = false;
    QImage replaceBadge_;
    QPoint mouseEntryPoint_;
    Scheduler::TimerId mouseEnteredTimer_ = 0;
};

} // namespace kelvarion

#pragma once

#include "library/clips/magnification_level_entry.h"
#include "library/grid/clip_grid_model.h"

#include <QImage>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QComboBox;

namespace kelvarion {

class ClipsMatrix;
class ImageClipsDataManager;
class KelvarionDrawView;
class KelvarionMovieClipsMatrix;
class KelvarionSnapshotClipsMatrix;

class ThumbnailGridController;

// What the application controller does when the user acts on clips of the grids: deleting the
// selected clips to the Trash and refilling the grid after the gap, the grids' context actions
// ("Contextual Menu Action Notification"), opening pictures in measurement windows and movies
// in their default application, the magnification sheet, the picture shown over the live video,
// and replace-picture mode with its badge. The operations of other features arrive as hooks.
// Thread: main.
class ClipActions : public QObject {
    Q_OBJECT
public:
    static constexpr int kOpenWithoutAsking = 6;

    struct Hooks {
        std::function<ImageClipsDataManager*()> imageLibrary;
        std::function<void(const QString& path)> openThisMeasurementImage;
        std::function<void(const QString& album)> movePicturesToFolder;
        std::function<void(const QString& path)> printImage;
        std::function<void(const QStringList& paths)> shareSelectedImageClips;
        std::function<void(const QString& path)> saveImageAs;
        // The preview teardown before an action: the comment overlay removed (its changed
        // comment saved), no picture preview, the live view restored.
        std::function<void()> previewTeardown;
        std::function<void()> previewMovieClip;
        // Snapshot saving's replace-picture fields: on with the picture's path, or off.
        std::function<void(bool on, const QString& path)> setReplacePictureMode;
        // The desktop's default handler; default QDesktopServices::openUrl.
        std::function<bool(const QUrl& url)> openUrl;
    };

    explicit ClipActions(ThumbnailGridController& grids, Hooks hooks, QObject* parent = nullptr);
    ~ClipActions() override;

    // The main window (sheets), its live view and album popup; null: none.
    void setMainWindow(QWidget* window, KelvarionDrawView* liveView, QComboBox* albumPopup);

    // "Delete Selected Clips Notification" with "imageClips" or "movieClips".
    void deleteSelectedClips(const QString& tag);
    // "Contextual Menu Action Notification".
    void contextualMenuAction(const QVariantMap& action);
    void openImageClipInMeasurementWindow();
    void openMovieClipWithAnotherApplication();

    // The magnification sheet for a picture, and its end (tag 1 sets the typed value).
    void showMagnificationLevelEntryWindow(const QString& path);
    void updateMagnificationLevelViaContext(int tag);
    MagnificationLevelEntryWindow* magnificationLevelEntryWindow() const;

    void loadOverlayImage(const QString& path);
    void enableReplacePictureMode(const QString& path);
    void cancelReplacePictureMode();
    void addReplacePictureModeBadge();
    void removeReplacePictureModeBadge();
    bool replacePictureMode() const { return replacePictureMode_; }
    const QString& replacePictureModeFilename() const { return replacePictureModeFilename_; }

    // The alert on screen, if any (for tests).
    QMessageBox* activeAlert() const { return alert_.data(); }

private:
    KelvarionSnapshotClipsMatrix* pictures() const;
    KelvarionMovieClipsMatrix* movies() const;
    void openSelectedPictures();
    void warnCouldNotOpen(const QString& path);

    ThumbnailGridController& grids_;
    Hooks hooks_;
    QPointer<QWidget> window_;
    QPointer<KelvarionDrawView> liveView_;
    QPointer<QComboBox> albumPopup_;
    QPointer<MagnificationLevelEntryWindow> magnificationWindow_;
    QPointer<QMessageBox> alert_;
    bool replacePictureMode_ = false;
    QString replacePictureModeFilename_;
};

} // namespace kelvarion

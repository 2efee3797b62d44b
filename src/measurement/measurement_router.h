#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace kelvarion {

class CalibrationWindowAccess;
class ImageClipsDataManager;
class LiveOverlayAccess;
class MagnifyingGlassController;
class MagnifyingGlassView;
class NotificationCenter;
class PictureGridAccess;
class RoutedMeasurementWindow;
class SettingsStore;

// The measurement side of the application controller's hub: opens each picture file name in one
// measurement window, keeps the open windows (the only owner of each), releases a window that
// reports closing, routes every "MeasurementAction" of "Update Measurement Data Notification" to
// the picture library, the picture grid, the calibration window and the magnifier, the two
// comment notifications to their window, and the measurement windows' "Release This Window
// Notification" tags. The magnifier window follows the window that last became main.
// Thread: main.
class MeasurementRouter : public QObject {
    Q_OBJECT
public:
    struct Services {
        // Makes a measurement window; null when none can be made.
        std::function<std::unique_ptr<RoutedMeasurementWindow>()> makeWindow;
        // The picture library; null until it is open.
        std::function<ImageClipsDataManager*()> imageLibrary;
        // USB product ID of the camera in use, 0 without one.
        std::function<int()> cameraProductId;
        // The application's calibrations, handed to every window by reference.
        QVariantList* calibrationSettings = nullptr;
        // "LiveMagnificationLevel" is written here.
        SettingsStore* settings = nullptr;
        // The live magnification of the camera in use.
        std::function<float()> liveMagnification;
        std::function<void(float)> setLiveMagnification;
        NotificationCenter* center = nullptr;
    };

    explicit MeasurementRouter(Services services, QObject* parent = nullptr);
    ~MeasurementRouter() override;

    // The features that come later; each may be null.
    void setPictureGrid(PictureGridAccess* grid) { pictureGrid_ = grid; }
    void setCalibrationWindow(CalibrationWindowAccess* calibration) { calibration_ = calibration; }
    void setLiveOverlay(LiveOverlayAccess* overlay) { liveOverlay_ = overlay; }

    // Opens the picture in a measurement window, or brings forward the window open for a picture
    // of the same file name.
    void openThisMeasurementImage(const QString& path);
    // "Release Measurement Window Notification": the window leaves the list and goes once its
    // callback has returned. With the last window the magnifier goes too. Returns the count.
    std::size_t releaseMeasurementWindow(const QVariant& window);
    std::size_t count() const { return openedMeasurementWindows_.size(); }
    // Asks each open window to close, going through a copy of the list.
    void performCloseAll();

    void updateMeasurementData(const QVariant& object);
    void openMeasurementTextComment(const QVariant& object);
    void measurementTextCommentTextFieldAction(const QVariant& object);
    // The measurement windows' tags; others are not the measurement windows' and are ignored.
    void releaseThisWindow(const QString& tag);
    // The menu action: the magnifier window comes and follows the front window again.
    void openMagnifyingGlassWindow();
    // Esc: the first window in full screen leaves it. False when none is.
    bool leaveFullScreen();
    // A font picked in the font panel for the windows shown in that window.
    void setFontOfWindowsIn(QWidget* window, const QFont& font);
    // Page Setup and Print: each open window that is key lays out or prints its picture.
    void runPageLayoutForKeyWindow();
    void printKeyWindow();
    // The open windows that are key (one at most, unless the window system says otherwise).
    std::vector<RoutedMeasurementWindow*> keyWindows() const;

    const std::vector<std::unique_ptr<RoutedMeasurementWindow>>& windows() const {
        return openedMeasurementWindows_;
    }
    MagnifyingGlassController* magnifyingGlassController() const { return magnifier_.get(); }
    bool autoOpenMagnifyingGlassWindow() const { return autoOpenMagnifyingGlassWindow_; }
    // Live overlays shown over the main window.
    std::int32_t whichLiveMeasurementOverlayActive() const { return liveOverlaysActive_; }

signals:
    void windowOpened(RoutedMeasurementWindow* window);
    // The window has left the list; it is deleted once control returns to the event loop.
    void windowReleased(RoutedMeasurementWindow* window);
    void liveOverlayCountChanged(std::int32_t count);

private:
    RoutedMeasurementWindow* windowOf(const QVariant& object) const;
    void updateTextComment(const QVariantMap& data);
    void updateMagnificationLevel(const QVariantMap& data);
    void updateThumbnail(const QVariantMap& data);
    void updateMagnifyingGlassContent(const QVariantMap& data);
    void updateLiveMagnificationLevel(const QVariantMap& data);
    bool ensureMagnifier();
    void releaseMagnifier();

    Services services_;
    NotificationCenter* center_;
    std::vector<std::unique_ptr<RoutedMeasurementWindow>> openedMeasurementWindows_;
    std::unique_ptr<MagnifyingGlassController> magnifier_;
    // The magnifier view of the window that last became main.
    QPointer<MagnifyingGlassView> lastMainView_;
    bool autoOpenMagnifyingGlassWindow_ = true;
    std::int32_t liveOverlaysActive_ = 0;
    PictureGridAccess* pictureGrid_ = nullptr;
    CalibrationWindowAccess* calibration_ = nullptr;
    LiveOverlayAccess* liveOverlay_ = nullptr;
};

} // namespace kelvarion

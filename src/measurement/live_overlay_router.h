#pragma once

#include "measurement/live_overlay_access.h"

#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kelvarion {

class LiveMeasurementController;
class NotificationCenter;
class Scheduler;

// The live-overlay side of the application controller's hub: makes the overlay on the first
// opening of its controls (openLiveMeasurementControls:) with the camera's values, lays it over
// the live view, shows and hides it for the measurement routing's window tags, passes camera
// magnification readings into it (updateLiveMeasurementMagnificationLevel:) and gives snapshot
// saving its burned-in picture. There is one overlay, device number 1. Thread: main.
class LiveOverlayRouter : public QObject, public LiveOverlayAccess {
    Q_OBJECT
public:
    struct Services {
        Scheduler* scheduler = nullptr;
        NotificationCenter* center = nullptr;
        // getNativeMicroscopeResolution, the live view's zoom factor, the live magnification
        // (liveMagnificationLevelFirstDevice) and the USB product ID of the camera in use.
        std::function<QSizeF()> liveResolution;
        std::function<float()> digitalZoom;
        std::function<float()> liveMagnification;
        std::function<std::int32_t()> cameraProductId;
        // The application's calibrations.
        const QVariantList* calibrationSettings = nullptr;
        // Whether the main window is key; default: it is the active window.
        std::function<bool()> mainWindowIsKey;
    };

    explicit LiveOverlayRouter(Services services, QObject* parent = nullptr);
    ~LiveOverlayRouter() override;

    // The main window and the live view in it; an overlay made for others goes.
    void setMainWindow(QWidget* mainWindow, QWidget* liveView);

    // The menu action: only while the main window or the overlay is key.
    void openLiveMeasurementControls();
    // After each magnification reading of the camera: device 1's reading into the overlay.
    void updateLiveMeasurementMagnificationLevel(std::int32_t device);
    // The main window was resized (windowDidResize:).
    void updateMainWindowRect(const QRect& mainWindowFrame, const QRect& liveViewFrame);
    // The live view's zoom changed: lengths over the live video follow it.
    void setDigitalZoom(float zoom);
    // A font picked in the font panel while the overlay's window was in front.
    void setFontAttributes(const QFont& font);

    LiveMeasurementController* liveMeasurementController() const { return controller_.get(); }
    // The overlay is shown and its window is key.
    bool overlayWindowIsKey() const;
    // The front window is the overlay's: it is shown there and was the last to take the keyboard.
    bool isLiveOverlayWindow(QWidget* window) const;
    // Snapshot saving: the burned-in overlay; none without an overlay.
    std::optional<QImage> measurementImage();

    // LiveOverlayAccess
    void detachFromMainWindow() override;
    void attachToMainWindow() override;
    void refreshLayout() override;

signals:
    void liveMeasurementControllerCreated(LiveMeasurementController* controller);

private:
    QRect mainWindowFrame() const;
    QRect liveViewFrame() const;

    Services services_;
    QPointer<QWidget> mainWindow_;
    QPointer<QWidget> liveView_;
    std::unique_ptr<LiveMeasurementController> controller_;
};

} // namespace kelvarion

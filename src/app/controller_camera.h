#pragma once

#include "app/camera_set_up_controller.h"
#include "app/main_window_camera_host.h"
#include "camera/capture_button_poller.h"
#include "camera/exposure/camera_exposure.h"
#include "camera/lighting/camera_lighting.h"
#include "library/movie_record.h"
#include "platform/notification_center.h"
#include "snapshot/snapshot_controller.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace kelvarion {

class CaptureSystem;
class ImageClipsDataManager;
class LibraryReconciler;
class KelvarionMainWindow;
class LiveViewWindowHandler;
class MovieClipsDataManager;
class Pauser;
class Scheduler;
class SettingsStore;
class UsbBus;
class UserPreferences;

// The camera side of the application controller: camera set-up on the main window, the camera's
// lighting, snapshot saving and the picture and movie library stores that records go to. The
// controller owns one and forwards its camera search, notifications and quit to it. Thread: main,
// except imageCapturedNotification, which runs on the still-completion thread.
class ControllerCamera final : public SnapshotHost {
public:
    struct Services {
        UsbBus* usbBus = nullptr;
        Scheduler* scheduler = nullptr;
        SettingsStore* settings = nullptr;
        Pauser* pauser = nullptr;
        UserPreferences* preferences = nullptr;
        // Null: no capture controller can be made (the set-up shows its alert).
        CaptureSystem* captureSystem = nullptr;
    };

    explicit ControllerCamera(Services services);
    ~ControllerCamera();
    ControllerCamera(const ControllerCamera&) = delete;
    ControllerCamera& operator=(const ControllerCamera&) = delete;

    // The window's snapshot button takes a picture as the snapshot menu item does; its LED button
    // runs the LED state cycle or opens the lighting window.
    void setMainWindow(KelvarionMainWindow* window);
    void setWindowHandler(LiveViewWindowHandler* handler) { host_.setWindowHandler(handler); }

    // The start-up thumbnail load is done: the library stores open on the current pictures root
    // and movies folder.
    void openLibraries();
    // At quit: every library change reaches its file (a failed write is tried once more).
    void flushLibraries();
    // Then the files left without records (and movies left unfinished) by an earlier run are
    // taken into the libraries in the background.
    void reconcileLibraries();
    LibraryReconciler* libraryReconciler() const { return libraryReconciler_.get(); }
    ImageClipsDataManager* imageClipsDataManager() const { return imageClipsDataManager_.get(); }
    MovieClipsDataManager* movieClipsDataManager() const { return movieClipsDataManager_.get(); }
    // The live overlay's burned-in picture for snapshots taken while it is shown.
    void setLiveOverlayImage(std::function<std::optional<QImage>()> image) {
        liveOverlayImage_ = std::move(image);
    }
    std::optional<QImage> measurementImage() override;
    // Forwarding of new records to the stores; false when the record did not reach the file.
    bool addImageData(const PictureRecord& record) override;
    bool addMovieData(const MovieRecord& record);

    // Notifications.
    void takeSnapshotMouseDownInView(const Notification& notification);
    void imageCapturedNotification(const Notification& notification);
    void userApprovedCameraUsage(const Notification& notification);

    CameraSetUpController& setUp() { return setUp_; }
    SnapshotController& snapshots() { return snapshots_; }
    MainWindowCameraHost& host() { return host_; }
    CameraLighting& lighting() { return lighting_; }
    CaptureButtonPoller& button() { return button_; }
    CameraExposure& exposure() { return exposure_; }

    // The snapshot's alert.
    void displayDestinationWarning(const QString& key);

private:
    // The "Warning" sheet when a library file cannot be written (once until it can again).
    void displayLibraryWarning(const QString& library, const QString& reason);
    // A window-modal "Warning" alert on the main window with the given text and an OK button.
    void showWarningSheet(const QString& informativeText);
    // The lighting reaches the camera's device objects through camera set-up.
    CameraLighting::Hooks lightingHooks();

    QPointer<KelvarionMainWindow> window_;
    std::function<std::optional<QImage>()> liveOverlayImage_;
    // Context of the connections to the window: they end with this object.
    QObject connections_;
    MainWindowCameraHost host_;
    CameraSetUpController setUp_;
    CameraLighting lighting_;
    CaptureButtonPoller button_;
    CameraExposure exposure_;
    SnapshotController snapshots_;
    std::unique_ptr<ShutterSound> shutterSound_; // made at the first camera set-up
    std::unique_ptr<ImageClipsDataManager> imageClipsDataManager_;
    std::unique_ptr<MovieClipsDataManager> movieClipsDataManager_;
    // Uses the stores: goes before them.
    std::unique_ptr<LibraryReconciler> libraryReconciler_;
};

} // namespace kelvarion

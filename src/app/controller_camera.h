#pragma once

#include "app/camera_session.h"
#include "app/main_window_camera_host.h"
#include "camera/lighting/camera_lighting.h"
#include "platform/notification_center.h"
#include "snapshot/snapshot_controller.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <memory>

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
class ControllerCamera final : public SnapshotHooks {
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
    ~ControllerCamera() override;
    ControllerCamera(const ControllerCamera&) = delete;
    ControllerCamera& operator=(const ControllerCamera&) = delete;

    // The window's snapshot button takes a picture as the snapshot menu item does; its LED button
    // runs the LED state cycle or opens the lighting window.
    void setMainWindow(KelvarionMainWindow* window);
    void setWindowHandler(LiveViewWindowHandler* handler) { host_.setWindowHandler(handler); }

    // The start-up thumbnail load is done: the library stores open on the current pictures root
    // and movies folder.
    void openLibraries();
    // Then the files left without records (and movies left unfinished) by an earlier run are
    // taken into the libraries in the background.
    void reconcileLibraries();
    LibraryReconciler* libraryReconciler() const { return libraryReconciler_.get(); }
    ImageClipsDataManager* imageClipsDataManager() const { return imageClipsDataManager_.get(); }
    MovieClipsDataManager* movieClipsDataManager() const { return movieClipsDataManager_.get(); }
    // Forwarding of new records to the stores; false when the record did not reach the file.
    bool addImageData(const QVariantList& record) override;
    bool addMovieData(const QVariantList& record);

    // Notifications.
    void takeSnapshotMouseDownInView(const Notification& notification);
    void imageCapturedNotification(const Notification& notification);
    void userApprovedCameraUsage(const Notification& notification);

    CameraSession& session() { return session_; }
    SnapshotController& snapshots() { return snapshots_; }
    MainWindowCameraHost& host() { return host_; }
    CameraLighting& lighting() { return lighting_; }

    // The snapshot's alert.
    void displayDestinationWarning(const QString& key) override;

private:
    // The lighting reaches the camera's device objects through camera set-up.
    CameraLighting::Hooks lightingHooks();

    QPointer<KelvarionMainWindow> window_;
    // Context of the connections to the window: they end with this object.
    QObject connections_;
    MainWindowCameraHost host_;
    CameraSession session_;
    CameraLighting lighting_;
    SnapshotController snapshots_;
    std::unique_ptr<ImageClipsDataManager> imageClipsDataManager_;
    std::unique_ptr<MovieClipsDataManager> movieClipsDataManager_;
    // Uses the stores: goes before them.
    std::unique_ptr<LibraryReconciler> libraryReconciler_;
};

} // namespace kelvarion

/*
 * Joins camera set-up, lighting, the button poller, exposure and snapshot saving into one camera
 * side, so that these parts need not know each other. Set-up announces by signal what is due, and
 * the connections made here pass it to the part concerned. The device objects stay with set-up,
 * and the other parts reach them through callbacks. A captured picture comes in as a notification
 * and goes to the snapshot controller, which can file its record through addImageData(). The
 * window arrives after construction, and openLibraries() has to run before reconcileLibraries(),
 * which passes on the stores that exist by then.
 */
#include "app/controller_camera.h"

#include "app/kelvarion_main_window.h"
#include "app/user_preferences.h"
#include "camera/button/snap_key_menu.h"
#include "camera/zoq_vex_axi_control.h"
#include "library/image_clips_data_manager.h"
#include "library/library_reconciler.h"
#include "library/movie_clips_data_manager.h"
#include "liveview/kelvarion_draw_view.h"
#include "platform/process_state.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "recording/movie_recovery.h"
#include "snapshot/shutter_sound.h"

#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace kelvarion {

// services.preferences must not be null, since its settings are read here. host_ is built before
// setUp_, which keeps hold of it. The callbacks given to the later parts look the device objects
// up when called, so a camera set up later is found without any rewiring.
ControllerCamera::ControllerCamera(Services services)
    : host_(nullptr, services.captureSystem, nullptr)
    , setUp_(host_, {services.usbBus, services.scheduler, services.settings, services.pauser,
                     &processState(), &services.preferences->lastResolutionSettings(),
                     &services.preferences->lastVexSettings()})
    , lighting_({&processState(), services.settings, &services.preferences->lastVexSettings(),
                 services.pauser, services.scheduler, nullptr},
                lightingHooks())
    , button_({services.scheduler, &processState(), services.settings,
               [this] { return setUp_.firstLEDControl(); },
               [this] {
                   return setUp_.firstZoqVexAxiControl();
               }})
    , exposure_({services.scheduler, services.pauser,
                 [this] {
                     return setUp_.firstLEDControl();
                 }})
    , snapshots_(*this) {
    // Set-up was given the host above; this closes the circle, which is possible only once both
    // exist.
    host_.connectTo(setUp_);
    host_.setSettings(services.settings);
    // As the context object it ends these connections when it is destroyed. It also decides the
    // thread: a signal emitted on another thread is queued to the one connections_ lives in.
    QObject* context = &connections_;
    QObject::connect(&setUp_, &CameraSetUpController::lightingStartDue, context,
                     [this] { lighting_.turnFirstDeviceLEDOn(); });
    QObject::connect(&setUp_, &CameraSetUpController::ledsOffDue, context,
                     [this] { lighting_.toggleFirstDeviceLED(false); });
    QObject::connect(&setUp_, &CameraSetUpController::lightingWindowReleaseDue, context, [this] {
        lighting_.releaseLightingWindow();
        // The button poll of the camera ends with its device objects.
        button_.stop();
    });
    QObject::connect(&setUp_, &CameraSetUpController::buttonPollDue, context,
                     [this] { button_.snapKeySwitchTimer(); });
    QObject::connect(&setUp_, &CameraSetUpController::cameraButtonMenuDue, context,
                     [this] { SnapKeyMenu::addSnapKeyMenuOptions(host_.cameraMenu(), button_); });
    QObject::connect(&button_, &CaptureButtonPoller::snapshotRequested, context,
                     [this](int channel) { snapshots_.takeSnapshotFromChannel(channel); });
    QObject::connect(&button_, &CaptureButtonPoller::freezeRequested, context,
                     [this](int channel) { setUp_.freezeImageForChannel(channel); });
    QObject::connect(&button_, &CaptureButtonPoller::magnificationRead, context,
                     [this](int device, float magnification) {
                         // Set-up keeps a level for the first device, so a reading from device 1
                         // is stored and one from device 2 is passed over.
                         if (device == 1)
                             setUp_.setLiveMagnificationLevelFirstDevice(magnification);
                     });
    QObject::connect(&setUp_, &CameraSetUpController::shutterSoundDue, context, [this] {
        // The signal may come again with a later set-up. snapshots_ holds a plain pointer to the
        // sound, so the object is made once and kept; replacing it would pull it from under that
        // pointer.
        if (shutterSound_)
            return;
        shutterSound_ = std::make_unique<BundleShutterSound>();
        snapshots_.setShutterSound(shutterSound_.get());
    });
    // The native-size warning and the calibration window's camera come with the features that
    // own them.
    snapshots_.setCaptureImage([this] {
        // Looked up for each picture, because the capture controller comes and goes with the
        // camera; without one the request does nothing.
        if (SetUpCaptureController* av = setUp_.avFirstController())
            av->captureImage();
    });
    snapshots_.setLiveMagnification([this] { return setUp_.liveMagnificationLevelFirstDevice(); });
    // The grids and the calibration window that the other signals tell come with the library
    // and the measurement windows.
    QObject::connect(&snapshots_, &SnapshotController::saveFailed, context,
                     [this](const QString& key) { displayDestinationWarning(key); });
}

ControllerCamera::~ControllerCamera() = default;

// Runs inside the constructor's initialiser list, before exposure_ is built. That works because
// the lambdas merely store this; calling one of them here would reach a member that does not exist
// yet.
CameraLighting::Hooks ControllerCamera::lightingHooks() {
    CameraLighting::Hooks hooks;
    hooks.firstLEDControl = [this] {
        return setUp_.firstLEDControl();
    };
    hooks.firstZoqVexAxiControl = [this] {
        return setUp_.firstZoqVexAxiControl();
    };
    hooks.setFirstZoqVexAxiControl = [this](std::unique_ptr<ZoqVexAxiControl> control) {
        // Ownership of the control passes on to set-up; the lighting keeps none.
        setUp_.setFirstZoqVexAxiControl(std::move(control));
    };
    hooks.firstOrvaKestUSBProductID = [this] {
        return setUp_.firstOrvaKestUSBProductID();
    };
    hooks.addAutoExposureMenuForPID = [this](int pid) {
        // The result of adding the menu becomes the flag: true keeps a second menu from being
        // added, false leaves the next call free to try again.
        if (!setUp_.autoExposureMenuAdded())
            setUp_.setAutoExposureMenuAdded(
                exposure_.addAutoExposureMenuForPID(pid, host_.cameraMenu()));
    };
    return hooks;
}

void ControllerCamera::setMainWindow(KelvarionMainWindow* window) {
    window_ = window;
    host_.setWindow(window);
    lighting_.setMainWindow(window);
    lighting_.setToggleLEDButton(window ? window->toggleLEDButton() : nullptr);
    exposure_.setMainWindow(window);
    if (!window)
        return;
    // button_ belongs to this object and can outlive the window, so the lambda holds a QPointer
    // and drops the message once the window is gone.
    QObject::connect(&button_, &CaptureButtonPoller::snapKeyStatusMessageChanged, &connections_,
                     [window = QPointer<KelvarionMainWindow>(window)](int code) {
                         if (window)
                             window->microscopeDrawView()->setSnapKeyStatusMessage(code);
                     });
    // Shows the text the signal carries for whichever device sent it, unlike the constructor's
    // handler, which takes device 1 alone.
    QObject::connect(
        &button_, &CaptureButtonPoller::magnificationRead, &connections_,
        [window = QPointer<KelvarionMainWindow>(window)](int, float, const QString& text) {
            if (window)
                window->realtimeMagnificationText()->setText(text);
        });
    QObject::connect(window->snapshotButton(), &QPushButton::clicked, &connections_,
                     [this] { snapshots_.takeSnapshot(); });
    QObject::connect(window->toggleLEDButton(), &QPushButton::clicked, &connections_,
                     [this] { lighting_.toggleFirstDeviceLED(true); });
}

void ControllerCamera::openLibraries() {
    // A library beside no folder would land wherever the process runs: without its folder a
    // store is not opened, and its records are reported as not stored.
    const ProcessState& state = processState();
    if (const QString pictures = state.picturesRootFolder.get(); !pictures.isEmpty())
        imageClipsDataManager_ = std::make_unique<ImageClipsDataManager>(pictures);
    if (const QString movies = state.moviesFolder.get(); !movies.isEmpty())
        movieClipsDataManager_ = std::make_unique<MovieClipsDataManager>(movies);
    // The stores that receive this handler are owned by this object, so the captured this lasts as
    // long as they do.
    const auto warn = [this](const QString& library, const QString& reason) {
        displayLibraryWarning(library, reason);
    };
    if (imageClipsDataManager_)
        imageClipsDataManager_->setWriteFailureHandler(warn);
    if (movieClipsDataManager_)
        movieClipsDataManager_->setWriteFailureHandler(warn);
}

// A store that was not opened is passed over, so a quit before openLibraries() is harmless here.
void ControllerCamera::flushLibraries() {
    if (imageClipsDataManager_)
        imageClipsDataManager_->flush();
    if (movieClipsDataManager_)
        movieClipsDataManager_->flush();
}

void ControllerCamera::displayLibraryWarning(const QString& library, const QString& reason) {
    showWarningSheet(
        localizedFormat(QStringLiteral("The library file could not be written"), library, reason));
}

// Without a main window there is nothing to attach a sheet to, and the warning is dropped.
void ControllerCamera::showWarningSheet(const QString& informativeText) {
    if (!window_)
        return;
    auto* alert =
        new QMessageBox(QMessageBox::Warning, localizedString(QStringLiteral("Warning")),
                        localizedString(QStringLiteral("Warning")), QMessageBox::NoButton, window_);
    alert->setInformativeText(informativeText);
    alert->addButton(localizedString(QStringLiteral("OK")), QMessageBox::AcceptRole);
    alert->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the alert has to live on the heap and delete itself when closed.
    // If the window goes first, it takes the alert along as its child.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

void ControllerCamera::reconcileLibraries() {
    const ProcessState& state = processState();
    // The reconciler gets plain pointers to the stores, null for one that was not opened. The
    // folders are read now; a later change of location does not reach this run.
    libraryReconciler_ = std::make_unique<LibraryReconciler>(
        LibraryReconciler::Folders{state.picturesRootFolder.get(), state.moviesFolder.get()},
        imageClipsDataManager_.get(), movieClipsDataManager_.get(),
        [](const QString& movie, const std::atomic<bool>& cancel) {
            // Only the outcome Ready counts as recovered. The cancel flag is handed on so that a
            // recovery under way can be told to stop.
            return MovieRecovery::recover(movie, &cancel) == MovieRecovery::Outcome::Ready;
        });
    libraryReconciler_->start();
}

// The answer is nullopt both when no provider was set and when the provider has no picture to
// give.
std::optional<QImage> ControllerCamera::measurementImage() {
    return liveOverlayImage_ ? liveOverlayImage_() : std::nullopt;
}

// The library files keep the records' arrays.
bool ControllerCamera::addImageData(const PictureRecord& record) {
    if (!imageClipsDataManager_)
        return false;
    return imageClipsDataManager_->addNewImageData(record.toArray());
}

bool ControllerCamera::addMovieData(const MovieRecord& record) {
    if (!movieClipsDataManager_)
        return false;
    return movieClipsDataManager_->addNewMovieData(record.toArray());
}

void ControllerCamera::takeSnapshotMouseDownInView(const Notification& notification) {
    snapshots_.takeSnapshotMouseDownInView(notification);
}

void ControllerCamera::imageCapturedNotification(const Notification& notification) {
    // An object that does not convert to QImage arrives as a null image. The product ID is read
    // now, so the picture is filed under the camera present at this moment.
    snapshots_.processSnapshot(notification.object.value<QImage>(), QString(),
                               setUp_.firstOrvaKestUSBProductID());
}

void ControllerCamera::userApprovedCameraUsage(const Notification&) {
    setUp_.userApprovedCameraUsage();
}

// A key other than these two shows nothing. The snapshot controller's saveFailed signal ends here.
void ControllerCamera::displayDestinationWarning(const QString& key) {
    if (key == QLatin1String("SnapshotWarning"))
        showWarningSheet(
            localizedString(QStringLiteral("Could not save the snapshot file to disk")));
    else if (key == QLatin1String("MovieWarning"))
        showWarningSheet(localizedString(QStringLiteral("Could not save the movie to disk")));
}

} // namespace kelvarion

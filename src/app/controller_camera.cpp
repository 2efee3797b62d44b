#include "app/controller_camera.h"

#include "app/kelvarion_main_window.h"
#include "app/user_preferences.h"
#include "camera/zoq_vex_axi_control.h"
#include "library/image_clips_data_manager.h"
#include "library/library_reconciler.h"
#include "library/movie_clips_data_manager.h"
#include "platform/process_state.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "recording/movie_recovery.h"

#include <QImage>
#include <QMessageBox>
#include <QPushButton>

namespace kelvarion {

ControllerCamera::ControllerCamera(Services services)
    : host_(nullptr, services.captureSystem, nullptr)
    , session_(host_, {services.usbBus, services.scheduler, services.settings, services.pauser,
                       &processState(), &services.preferences->lastResolutionSettings(),
                       &services.preferences->lastVexSettings()})
    , lighting_({&processState(), services.settings, &services.preferences->lastVexSettings(),
                 services.pauser, services.scheduler, nullptr},
                lightingHooks())
    , snapshots_(*this) {
    host_.hooks().turnFirstDeviceLEDOn = [this] {
        lighting_.turnFirstDeviceLEDOn();
    };
    host_.hooks().toggleFirstDeviceLED = [this] {
        lighting_.toggleFirstDeviceLED(false);
    };
    host_.hooks().releaseLightingWindow = [this] {
        lighting_.releaseLightingWindow();
    };
    host_.hooks().shutterSoundLoaded = [this](ShutterSound* sound) {
        snapshots_.setShutterSound(sound);
    };
    snapshots_.setCaptureImage([this] {
        if (SessionVideoController* av = session_.avFirstController())
            av->captureImage();
    });
    snapshots_.setLiveMagnification(
        [this] { return session_.liveMagnificationLevelFirstDevice(); });
}

ControllerCamera::~ControllerCamera() = default;

CameraLighting::Hooks ControllerCamera::lightingHooks() {
    CameraLighting::Hooks hooks;
    hooks.firstLEDControl = [this] {
        return session_.firstLEDControl();
    };
    hooks.firstZoqVexAxiControl = [this] {
        return session_.firstZoqVexAxiControl();
    };
    hooks.setFirstZoqVexAxiControl = [this](std::unique_ptr<ZoqVexAxiControl> control) {
        session_.setFirstZoqVexAxiControl(std::move(control));
    };
    hooks.firstOrvaKestUSBProductID = [this] {
        return session_.firstOrvaKestUSBProductID();
    };
    // The exposure window is not built yet: no exposure menu.
    return hooks;
}

void ControllerCamera::setMainWindow(KelvarionMainWindow* window) {
    window_ = window;
    host_.setWindow(window);
    lighting_.setMainWindow(window);
    lighting_.setToggleLEDButton(window ? window->toggleLEDButton() : nullptr);
    if (!window)
        return;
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
}

void ControllerCamera::reconcileLibraries() {
    const ProcessState& state = processState();
    libraryReconciler_ = std::make_unique<LibraryReconciler>(
        LibraryReconciler::Folders{state.picturesRootFolder.get(), state.moviesFolder.get()},
        imageClipsDataManager_.get(), movieClipsDataManager_.get(),
        [](const QString& movie, const std::atomic<bool>& cancel) {
            return MovieRecovery::recover(movie, &cancel) == MovieRecovery::Outcome::Ready;
        });
    libraryReconciler_->start();
}

bool ControllerCamera::addImageData(const QVariantList& record) {
    if (!imageClipsDataManager_)
        return false;
    return imageClipsDataManager_->addNewImageData(record);
}

bool ControllerCamera::addMovieData(const QVariantList& record) {
    if (!movieClipsDataManager_)
        return false;
    return movieClipsDataManager_->addNewMovieData(record);
}

void ControllerCamera::takeSnapshotMouseDownInView(const Notification& notification) {
    snapshots_.takeSnapshotMouseDownInView(notification);
}

void ControllerCamera::imageCapturedNotification(const Notification& notification) {
    snapshots_.processSnapshot(notification.object.value<QImage>(), QString(),
                               session_.firstOrvaKestUSBProductID());
}

void ControllerCamera::userApprovedCameraUsage(const Notification&) {
    session_.userApprovedCameraUsage();
}

void ControllerCamera::displayDestinationWarning(const QString& key) {
    if (!window_ || key != QLatin1String("SnapshotWarning"))
        return;
    auto* alert =
        new QMessageBox(QMessageBox::Warning, localizedString(QStringLiteral("Warning")),
                        localizedString(QStringLiteral("Warning")), QMessageBox::NoButton, window_);
    alert->setInformativeText(
        localizedString(QStringLiteral("Could not save the snapshot file to disk")));
    alert->addButton(localizedString(QStringLiteral("OK")), QMessageBox::AcceptRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

} // namespace kelvarion

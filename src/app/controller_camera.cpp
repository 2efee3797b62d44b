#include "app/controller_camera.h"

#include "app/kelvarion_main_window.h"
#include "app/user_preferences.h"
#include "library/image_clips_data_manager.h"
#include "library/movie_clips_data_manager.h"
#include "platform/process_state.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"

#include <QImage>
#include <QMessageBox>
#include <QPushButton>

namespace kelvarion {

ControllerCamera::ControllerCamera(Services services)
    : host_(nullptr, services.captureSystem, nullptr)
    , session_(host_, {services.usbBus, services.scheduler, services.settings, services.pauser,
                       &processState(), &services.preferences->lastResolutionSettings(),
                       &services.preferences->lastVexSettings()})
    , snapshots_(*this) {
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

void ControllerCamera::setMainWindow(KelvarionMainWindow* window) {
    window_ = window;
    host_.setWindow(window);
    if (window)
        QObject::connect(window->snapshotButton(), &QPushButton::clicked, &connections_,
                         [this] { snapshots_.takeSnapshot(); });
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

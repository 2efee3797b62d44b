#include "snapshot/snapshot_controller.h"

#include "capture/kelvarion_time_stamp.h"
#include "platform/atomic_file.h"
#include "platform/main_thread.h"
#include "platform/system_log.h"
#include "snapshot/shutter_sound.h"
#include "snapshot/snapshot_writer.h"

#include <QFileInfo>

namespace kelvarion {

namespace {
constexpr char kSnapshotWarning[] = "SnapshotWarning";
} // namespace

SnapshotController::SnapshotController(SnapshotHooks& hooks, ProcessState& state)
    : hooks_(std::make_shared<SnapshotHooks*>(&hooks))
    , state_(state)
    , now_([] { return QDateTime::currentDateTime(); }) {
    setTimeStampFormatter(KelvarionTimeStamp().fileFormatter());
}

SnapshotController::~SnapshotController() {
    *hooks_ = nullptr;
}

void SnapshotController::onMain(std::function<void(SnapshotHooks&)> step, bool wait) {
    auto task = [hooks = hooks_, step = std::move(step)] {
        if (*hooks)
            step(**hooks);
    };
    if (wait)
        mainthread::runOnMainAndWait(std::move(task));
    else
        mainthread::runOnMain(std::move(task));
}

void SnapshotController::setCaptureImage(std::function<void()> captureImage) {
    captureImage_ = std::move(captureImage);
}

void SnapshotController::setLiveMagnification(std::function<float()> liveMagnification) {
    liveMagnification_ = std::move(liveMagnification);
}

void SnapshotController::setTimeStampFormatter(const DateFormatter& formatter) {
    timeStampFormatter_.set(std::make_shared<const DateFormatter>(formatter));
}

QString SnapshotController::timeStampNow() const {
    const auto formatter = timeStampFormatter_.get();
    return formatter->stringFromDate(now_());
}

// ---- Requests

void SnapshotController::takeSnapshotMouseDownInView(const Notification& notification) {
    takeSnapshotFromChannel(notification.object.toInt());
}

void SnapshotController::takeSnapshot() {
    takeSnapshotFromChannel(1);
}

void SnapshotController::capturePicture(KeyWindow keyWindow, bool microscopeViewIsFullScreen) {
    const bool allowed = keyWindow == KeyWindow::Main || keyWindow == KeyWindow::LiveOverlay ||
                         (keyWindow == KeyWindow::FullScreen && microscopeViewIsFullScreen);
    if (allowed)
        takeSnapshotFromChannel(1);
}

void SnapshotController::takeSnapshotFromChannel(std::int32_t channel) {
    if (channel == 1) {
        captureLiveMeasurementOverlay = 1;
        takeSnapshotFirstWindow = true;
        if (liveMagnification_)
            lastSetMagnificationValue = liveMagnification_();
        if (captureImage_)
            captureImage_();
    }
    // The sound follows the request, not the save.
    if (state_.playSnapshotSound && takeSnapshotFirstWindow && shutterSound_ &&
        !shutterSound_->isPlaying())
        shutterSound_->play();
}

// ---- Saving

void SnapshotController::imageCapturedNotification(const Notification& notification) {
    processSnapshot(notification.object.value<QImage>(), QString(), firstOrvaKestUSBProductID_);
}

void SnapshotController::clearPendingRequest() {
    takeSnapshotFirstWindow = false;
    captureLiveMeasurementOverlay = 0;
}

void SnapshotController::failSnapshot() {
    onMain(
        [](SnapshotHooks& hooks) {
            hooks.displayDestinationWarning(QString::fromLatin1(kSnapshotWarning));
        },
        false);
    clearPendingRequest();
}

SnapshotController::Outcome SnapshotController::processSnapshot(const QImage& image,
                                                                const QString& timeStamp,
                                                                std::int32_t productID) {
    const bool replacing = replacePictureMode;
    const SnapshotNames names =
        replacing
            ? SnapshotWriter::namesForReplacedPicture(replacePictureModeFilename.get())
            : SnapshotWriter::namesForNewPicture(state_.currentAlbumFolder.get(),
                                                 state_.albumThumbnailFolder.get(),
                                                 timeStamp.isEmpty() ? timeStampNow() : timeStamp);

    // Without a folder the name would be relative to wherever the process runs.
    if (!QFileInfo(names.picturePath).isAbsolute() || names.baseName.isEmpty()) {
        failSnapshot();
        return Outcome::NotWritten;
    }

    QImage picture = image;
    if (whichLiveMeasurementOverlayActive != 0) {
        // The overlay's composite is rebuilt by its view, so it is taken on the main thread.
        auto overlay = std::make_shared<std::optional<QImage>>();
        if (captureLiveMeasurementOverlay == 1) {
            onMain([overlay](SnapshotHooks& hooks) { *overlay = hooks.measurementImage(); }, true);
        }
        if (!*overlay || (*overlay)->isNull()) {
            failSnapshot();
            return Outcome::NotWritten;
        }
        picture = SnapshotWriter::burnInOverlay(image, **overlay);
    }

    const QByteArray png = SnapshotWriter::encodePng(picture);
    QString error;
    if (png.isEmpty() || !writeFileAtomically(names.picturePath, png, &error)) {
        if (!png.isEmpty())
            systemLogFormat("Failed to write the snapshot %@ error: %@", names.picturePath, error);
        failSnapshot();
        return Outcome::NotWritten;
    }

    const QByteArray thumbnail = SnapshotWriter::encodeThumbnail(picture);
    if (thumbnail.isEmpty() || !writeFileAtomically(names.thumbnailPath, thumbnail, &error))
        systemLogFormat("Failed to create the captured image thumbnail: %@", names.thumbnailPath);

    if (replacing) {
        const QString thumbnailPath = names.thumbnailPath;
        onMain(
            [thumbnailPath](SnapshotHooks& hooks) {
                hooks.updateChangedImageThumbnail(-1, -1, thumbnailPath);
            },
            true);
    } else {
        const QString picturePath = names.picturePath;
        const QVariantList record = SnapshotWriter::pictureRecord(
            picturePath, names.baseName, lastSetMagnificationValue, productID);
        auto stored = std::make_shared<std::atomic<bool>>(false);
        onMain(
            [picturePath, record, stored](SnapshotHooks& hooks) {
                hooks.addImage(picturePath);
                *stored = hooks.addImageData(record);
                hooks.selectLastImageRowAndColumn();
            },
            true);
        // The picture stays (nothing the user took is thrown away), but its missing record must
        // not go unnoticed.
        if (!*stored)
            systemLogFormat("Failed to add the library record of the snapshot %@", picturePath);
    }

    if (requestCalibrationImageOpen) {
        const QString picturePath = names.picturePath;
        onMain([picturePath](SnapshotHooks& hooks) { hooks.openThisMeasurementImage(picturePath); },
               true);
    }
    clearPendingRequest();
    return replacing ? Outcome::Replaced : Outcome::Saved;
}

} // namespace kelvarion

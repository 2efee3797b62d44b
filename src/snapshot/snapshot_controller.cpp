#include "snapshot/snapshot_controller.h"

#include "capture/kelvarion_time_stamp.h"
#include "platform/atomic_file.h"
#include "platform/main_thread.h"
#include "platform/system_log.h"
#include "snapshot/shutter_sound.h"
#include "snapshot/snapshot_writer.h"

#include <QFileInfo>
#include <QPointer>

namespace kelvarion {

namespace {
constexpr char kSnapshotWarning[] = "SnapshotWarning";
} // namespace

SnapshotController::SnapshotController(SnapshotHost& host, ProcessState& state)
    : host_(host)
    , state_(state)
    , now_([] { return QDateTime::currentDateTime(); }) {
    setTimeStampFormatter(KelvarionTimeStamp().fileFormatter());
}

SnapshotController::~SnapshotController() = default;

void SnapshotController::finishOnMain(std::function<void()> step) {
    if (mainthread::isMainThread())
        step();
    else
        mainthread::runOnMain(this, std::move(step));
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
    // Queued also on the main thread: the alert is not waited for.
    mainthread::runOnMain(this, [this] { emit saveFailed(QString::fromLatin1(kSnapshotWarning)); });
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
        // The one wait for the main thread: the picture cannot be written without the overlay,
        // and its view draws it only there, never beside a redraw.
        auto overlay = std::make_shared<std::optional<QImage>>();
        if (captureLiveMeasurementOverlay == 1)
            mainthread::runOnMainAndWait([this, guard = QPointer<QObject>(this), overlay] {
                if (guard)
                    *overlay = host_.measurementImage();
            });
        // Without an overlay picture for this still the camera's picture is saved as it is:
        // what the user took is not thrown away for want of the overlay.
        if (*overlay && !(*overlay)->isNull())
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

    // The grid, the library and the calibration window are the main thread's; the save's part
    // here is done.
    if (replacing) {
        finishOnMain([this, picturePath = names.picturePath, thumbnailPath = names.thumbnailPath] {
            emit pictureReplaced(thumbnailPath);
            if (requestCalibrationImageOpen)
                emit calibrationPictureSaved(picturePath);
        });
    } else {
        const PictureRecord record = SnapshotWriter::pictureRecord(
            names.picturePath, names.baseName, lastSetMagnificationValue, productID);
        finishOnMain([this, picturePath = names.picturePath, record] {
            emit pictureAdded(picturePath);
            // The picture stays (nothing the user took is thrown away), but its missing record
            // must not go unnoticed.
            if (!host_.addImageData(record))
                systemLogFormat("Failed to add the library record of the snapshot %@", picturePath);
            emit pictureSaved(picturePath);
            if (requestCalibrationImageOpen)
                emit calibrationPictureSaved(picturePath);
        });
    }
    clearPendingRequest();
    return replacing ? Outcome::Replaced : Outcome::Saved;
}

} // namespace kelvarion

#pragma once

#include "capture/date_formatter.h"
#include "library/picture_record.h"
#include "platform/notification_center.h"
#include "platform/process_state.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kelvarion {

class ShutterSound;

// What snapshot saving asks of the rest of the application, on the main thread. The defaults
// stand in for features not built yet: no live overlay picture and no library.
class SnapshotHost {
public:
    // The live measurement overlay's burned-in picture; none when it has none.
    virtual std::optional<QImage> measurementImage() { return std::nullopt; }
    // Picture library; true when the record reached the library file.
    virtual bool addImageData(const PictureRecord& /*record*/) { return false; }

protected:
    ~SnapshotHost() = default;
};

// The snapshot operations of the application controller: the request (channel 1 only), the
// shutter sound, and the saving of the captured picture into the current album with its
// thumbnail, grid cell and library record. Requests run on the main thread. Saving runs on the
// thread that posted the captured image: it writes the picture and its thumbnail there, then
// hands the rest (grid cell, record, calibration hand-over) to the main thread in one step,
// without waiting. What happened is told by the signals, on the main thread, in the order of
// the save: pictureAdded, then the record, pictureSaved, calibrationPictureSaved. The request
// flags are shared between the threads, so they are atomic. Thread: main, except processSnapshot
// and imageCapturedNotification.
class SnapshotController : public QObject {
    Q_OBJECT
public:
    enum class KeyWindow { Main, LiveOverlay, FullScreen, Other };
    enum class Outcome { Saved, Replaced, NotWritten };

    explicit SnapshotController(SnapshotHost& host, ProcessState& state = processState());
    ~SnapshotController() override;
    SnapshotController(const SnapshotController&) = delete;
    SnapshotController& operator=(const SnapshotController&) = delete;

    // --- Set-up (main thread) ---
    // The capture controller's still request; empty while no camera is set up.
    void setCaptureImage(std::function<void()> captureImage);
    // The live magnification copied at each request.
    void setLiveMagnification(std::function<float()> liveMagnification);
    void setShutterSound(ShutterSound* sound) { shutterSound_ = sound; }
    void setProductID(std::int32_t pid) { firstOrvaKestUSBProductID_ = pid; }
    // The clock and formatter of the file names (tests pin both).
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }
    void setTimeStampFormatter(const DateFormatter& formatter);

    // --- Requests (main thread) ---
    void takeSnapshotMouseDownInView(const Notification& notification);
    void takeSnapshot();
    // The menu item: only while the main window, the live overlay's window or the full-screen
    // window (in full screen) is key.
    void capturePicture(KeyWindow keyWindow, bool microscopeViewIsFullScreen);
    void takeSnapshotFromChannel(std::int32_t channel);

    // --- Saving (still-completion thread) ---
    void imageCapturedNotification(const Notification& notification);
    Outcome processSnapshot(const QImage& image, const QString& timeStamp, std::int32_t productID);

    // --- State of other features ---
    std::atomic<bool> takeSnapshotFirstWindow{false};
    std::atomic<std::int32_t> captureLiveMeasurementOverlay{0};
    std::atomic<float> lastSetMagnificationValue{1.0f};
    std::atomic<std::int32_t> whichLiveMeasurementOverlayActive{0};
    std::atomic<bool> requestCalibrationImageOpen{false};
    std::atomic<bool> replacePictureMode{false};
    PublishedString replacePictureModeFilename;

signals:
    // A new picture and its thumbnail are written: its grid cell goes in (addImage:).
    void pictureAdded(const QString& picturePath);
    // A new picture's record was handed to the library: the grid selects its last cell
    // (selectLastImageRowAndColumn).
    void pictureSaved(const QString& picturePath);
    // Replace-picture mode rewrote a picture: its grid cell's thumbnail is refreshed
    // (updateChangedImageThumbnailAtRow:column:thumbnailFilename: with row and column -1).
    void pictureReplaced(const QString& thumbnailPath);
    // The calibration window asked for this picture (openThisMeasurementImage:).
    void calibrationPictureSaved(const QString& picturePath);
    // The picture could not be written; the "Warning" sheet for the message key is due
    // (displayDestinationWarning:).
    void saveFailed(const QString& messageKey);

private:
    void clearPendingRequest();
    void failSnapshot();
    QString timeStampNow() const;
    // The main thread's step of a save: at once on the main thread, else queued without waiting.
    void finishOnMain(std::function<void()> step);

    SnapshotHost& host_;
    ProcessState& state_;
    std::function<void()> captureImage_;
    std::function<float()> liveMagnification_;
    ShutterSound* shutterSound_ = nullptr;
    std::atomic<std::int32_t> firstOrvaKestUSBProductID_{0};
    std::function<QDateTime()> now_;
    PublishedValue<std::shared_ptr<const DateFormatter>> timeStampFormatter_;
};

} // namespace kelvarion

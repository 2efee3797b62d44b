#pragma once

#include "capture/date_formatter.h"
#include "platform/notification_center.h"
#include "platform/process_state.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kelvarion {

class ShutterSound;

// What snapshot saving asks of the rest of the application. Every call is made on the main
// thread. The defaults stand in for features not built yet: no live overlay picture, no grid,
// no library, no measurement window and no alert.
class SnapshotHooks {
public:
    virtual ~SnapshotHooks() = default;
    // The live measurement overlay's burned-in picture; none when it has none.
    virtual std::optional<QImage> measurementImage() { return std::nullopt; }
    // Picture grid.
    virtual void addImage(const QString& /*path*/) {}
    virtual void selectLastImageRowAndColumn() {}
    virtual void updateChangedImageThumbnail(int /*row*/, int /*column*/,
                                             const QString& /*thumbnailFilename*/) {}
    // Picture library; true when the record reached the library file.
    virtual bool addImageData(const QVariantList& /*record*/) { return false; }
    // Calibration hand-over.
    virtual void openThisMeasurementImage(const QString& /*path*/) {}
    // The "Warning" sheet on the main window for the given message key.
    virtual void displayDestinationWarning(const QString& /*key*/) {}
};

// The snapshot operations of the application controller: the request (channel 1 only), the
// shutter sound, and the saving of the captured picture into the current album with its
// thumbnail, grid cell and library record. Requests run on the main thread; saving runs on the
// thread that posted the captured image and hands every step that touches windows, grid or
// library to the main thread, waiting. The request flags are shared between the two, so they
// are atomic. Thread: main, except processSnapshot and imageCapturedNotification.
class SnapshotController {
public:
    enum class KeyWindow { Main, LiveOverlay, FullScreen, Other };
    enum class Outcome { Saved, Replaced, NotWritten };

    explicit SnapshotController(SnapshotHooks& hooks, ProcessState& state = processState());
    ~SnapshotController();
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

private:
    void clearPendingRequest();
    void failSnapshot();
    QString timeStampNow() const;
    // Runs the step with the hooks on the main thread; skipped once this object is gone.
    void onMain(std::function<void(SnapshotHooks&)> step, bool wait);

    // Cleared on the main thread by the destructor, so a step queued earlier finds no hooks.
    std::shared_ptr<SnapshotHooks*> hooks_;
    ProcessState& state_;
    std::function<void()> captureImage_;
    std::function<float()> liveMagnification_;
    ShutterSound* shutterSound_ = nullptr;
    std::atomic<std::int32_t> firstOrvaKestUSBProductID_{0};
    std::function<QDateTime()> now_;
    PublishedValue<std::shared_ptr<const DateFormatter>> timeStampFormatter_;
};

} // namespace kelvarion

#pragma once

#include "capture/capture_device.h"
#include "sim/synthetic_video.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

namespace kelvarion::sim {

// What a synthetic camera offers and how it fails.
struct SyntheticVideoOptions {
    std::vector<CaptureDeviceFormat> formats = standardFormats();
    int activeFormat = 1;
    bool openFails = false;              // the device cannot be made a capture input
    bool lockFails = false;              // its format cannot be changed
    bool streamFails = false;            // its stream does not start
    std::int64_t unplugAfterFrames = -1; // the camera disappears after this many frames
    // Frames come at the active format's rate from a thread of the device's own; otherwise only
    // from deliverFrames().
    bool paced = false;
    // The camera whose LEDs are drawn into every frame (LedIndicator); none: the plain pattern.
    std::shared_ptr<const SimulatedCamera> leds;

    // MJPEG in five sizes from 640 x 480 to 2592 x 1944, then YUV in three.
    static std::vector<CaptureDeviceFormat> standardFormats();
};

// The video side of the simulated camera: the moving test pattern in any of its formats, as
// Motion-JPEG or YUYV frames, with scripted failures. Thread: main; frames are handed over on
// the pacing thread or on the thread that calls deliverFrames().
class SyntheticCaptureDevice final : public CaptureDevice {
public:
    SyntheticCaptureDevice(QString uniqueId, QString name, SyntheticVideoOptions options = {});
    ~SyntheticCaptureDevice() override;

    QString uniqueID() const override { return uniqueId_; }
    QString localizedName() const override { return name_; }
    bool isConnected() const override { return connected_; }
    std::vector<CaptureDeviceFormat> formats() const override { return options_.formats; }
    int activeFormatIndex() const override;
    bool lockForConfiguration() override;
    void unlockForConfiguration() override { locked_ = false; }
    bool setActiveFormat(int index) override;
    bool openForCapture() override { return connected_ && !options_.openFails; }
    bool startStreaming(FrameHandler handler) override;
    void stopStreaming() override;
    bool isStreaming() const override;

    // Delivers up to count frames now on the calling thread while streaming; the number
    // delivered.
    int deliverFrames(int count);
    std::uint64_t framesDelivered() const { return delivered_; }

    // The camera disappears: no more frames, nothing opens it. The handler learns of it on the
    // main thread (the provider posts the removal from there).
    void unplug();
    // A scripted unplug runs the handler on the main thread on behalf of the context, which must
    // outlive the device's streaming.
    void setUnplugHandler(QObject* context, std::function<void()> handler) {
        unplugContext_ = context;
        unplugHandler_ = std::move(handler);
    }

    // Scripts failures after creation.
    void setLockFails(bool fails) { options_.lockFails = fails; }
    void setStreamFails(bool fails) { options_.streamFails = fails; }

private:
    // The frame to come: what it is drawn from and its number.
    struct NextFrame {
        std::shared_ptr<const SyntheticPattern> pattern;
        CaptureDeviceFormat format;
        std::uint64_t sequence = 0;
    };
    NextFrame nextFrame();                                          // with streamMutex_ held
    static std::shared_ptr<RawFrame> render(const NextFrame& next); // any thread, no lock
    bool handOver(std::shared_ptr<RawFrame> frame);                 // with streamMutex_ held
    bool deliverOne();                                              // with streamMutex_ held
    void pace();

    const QString uniqueId_;
    const QString name_;
    SyntheticVideoOptions options_;
    std::atomic<bool> connected_{true};
    bool locked_ = false;
    std::atomic<int> activeFormat_;

    mutable std::mutex streamMutex_; // the handler, the pattern and the counters
    std::condition_variable paceWake_;
    FrameHandler handler_;
    std::shared_ptr<const SyntheticPattern> pattern_;
    std::uint64_t sequence_ = 0;
    std::atomic<std::uint64_t> delivered_{0};
    bool stopPacing_ = false;
    std::thread pacer_;
    QObject* unplugContext_ = nullptr;
    std::function<void()> unplugHandler_;
};

} // namespace kelvarion::sim

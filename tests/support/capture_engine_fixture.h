#pragma once

#include "capture/capture_system.h"
#include "capture/kelvarion_av_controller.h"
#include "platform/main_thread.h"
#include "platform/notification_names.h"
#include "platform/usb/usb_device_info.h"
#include "sim/simulated_usb_bus.h"
#include "sim/synthetic_capture_device_provider.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvarion::testing {

inline QVariantMap deviceRecord(std::uint32_t location, int vendor, int product) {
    return {{QString::fromLatin1(names::kQeltVendorID), vendor},
            {QString::fromLatin1(names::kQeltProductID), product},
            {QString::fromLatin1(names::kQeltUSBLocationID), location},
            {QString::fromLatin1(names::kQeltUSBProductName), QString()}};
}

inline CaptureDeviceFormat makeFormat(PixelKind kind, int width, int height,
                                      std::vector<FrameRateRange> ranges = {{30, 30}}) {
    CaptureDeviceFormat format;
    format.kind = kind;
    format.width = width;
    format.height = height;
    format.frameRateRanges = std::move(ranges);
    return format;
}

// The engine tests wait less long than the movie tests.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    return runEventsUntil(done, timeoutMs);
}

// The movie side as the controller sees it: records what reaches it and on which thread.
class RecordingRecorder final : public CaptureRecorder {
public:
    struct Log {
        std::mutex mutex;
        std::vector<VideoFramePtr> frames;
        std::vector<std::thread::id> frameThreads;
        std::vector<QVariantMap> realTime, timeLapse;
        int stops = 0;
        bool shutDown = false;
        bool frameAfterShutDown = false;
        // As a movie being written from the frames' pictures.
        std::atomic<bool> wantsPictures{true};
    };
    explicit RecordingRecorder(std::shared_ptr<Log> log)
        : log_(std::move(log)) {}

    void processSampleBuffer(const VideoFramePtr& frame) override {
        std::lock_guard lock(log_->mutex);
        if (log_->shutDown)
            log_->frameAfterShutDown = true;
        log_->frames.push_back(frame);
        log_->frameThreads.push_back(std::this_thread::get_id());
    }
    bool wantsPictures() const override { return log_->wantsPictures; }
    void setRecordingRealTime(const QVariantMap& settings) override {
        log_->realTime.push_back(settings);
    }
    void setRecordingTimeLapse(const QVariantMap& settings) override {
        log_->timeLapse.push_back(settings);
    }
    void stopRecordingNow() override { ++log_->stops; }
    void shutDown() override {
        std::lock_guard lock(log_->mutex);
        log_->shutDown = true;
    }

private:
    std::shared_ptr<Log> log_;
};

// A simulated bus, its cameras' video and the capture system over them; per-frame blocks for the
// main thread are counted.
class CaptureEngineTest : public ::testing::Test {
protected:
    CaptureEngineTest()
        : provider(&bus)
        , system(provider) {
        system.setMainQueue([this](QObject* context, std::function<void()> task) {
            ++mainBlocks;
            mainthread::runOnMain(context, std::move(task));
        });
        system.setRecorderFactory([this](KelvarionAVController&) {
            return std::make_unique<RecordingRecorder>(recorderLog);
        });
    }
    ~CaptureEngineTest() override {
        spinUntil([] { return true; });
    }

    // The simulated camera at bus 1, port path {port}, with video.
    std::shared_ptr<sim::SyntheticCaptureDevice> camera(std::uint16_t product, std::uint8_t port,
                                                        sim::SyntheticVideoOptions options = {},
                                                        UsbDeviceInfo* infoOut = nullptr) {
        sim::SimulatedDevice device = sim::demoCamera();
        device.productId = product;
        device.portPath = {port};
        const UsbDeviceInfo info = bus.addDevice(device);
        if (infoOut)
            *infoOut = info;
        return provider.attachVideo(info.locationId(), std::move(options));
    }

    static QVariantMap recordOf(const UsbDeviceInfo& info) {
        return deviceRecord(info.locationId(), info.vendorId, info.productId);
    }

    // Waits until the controller's capture queue and the still completions are done.
    void drain(KelvarionAVController& controller) {
        if (auto* output = controller.videoDataOutput())
            output->captureQueue()->waitUntilIdle();
        // The main thread keeps running what the completions hand it.
        spinUntil([this] { return system.stillCompletionQueue()->pendingCount() == 0; });
    }

    // Delivers frames one at a time, each processed before the next.
    void deliver(sim::SyntheticCaptureDevice& device, KelvarionAVController& controller,
                 int count = 1) {
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(device.deliverFrames(1), 1);
            drain(controller);
        }
    }

    sim::SimulatedUsbBus bus;
    sim::SyntheticCaptureDeviceProvider provider;
    CaptureSystem system;
    std::atomic<int> mainBlocks{0};
    std::shared_ptr<RecordingRecorder::Log> recorderLog =
        std::make_shared<RecordingRecorder::Log>();
};

} // namespace kelvarion::testing

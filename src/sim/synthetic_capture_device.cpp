/*
 * Plays a camera's video stream: it draws numbered test frames in the active format and passes
 * them to the handler given at the start. Frames come from a pacing thread or from direct calls,
 * and both paths end in the same hand-over, which stamps the time, counts and may script the
 * unplug. The stream mutex guards the handler, the pattern and the counters. It is held while the
 * frame handler runs, so that handler must not call back into methods that take it. A format
 * change needs a successful configuration lock first.
 */
#include "sim/synthetic_capture_device.h"

#include "platform/main_thread.h"

#include <chrono>

namespace kelvarion::sim {

namespace {

CaptureDeviceFormat format(PixelKind kind, int width, int height, double rate) {
    CaptureDeviceFormat f;
    f.kind = kind;
    f.width = width;
    f.height = height;
    f.frameRateRanges = {{rate, rate}};
    f.defaultFrameRate = rate;
    return f;
}

std::int64_t steadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::vector<CaptureDeviceFormat> SyntheticVideoOptions::standardFormats() {
    return {format(PixelKind::Mjpeg, 640, 480, 30),   format(PixelKind::Mjpeg, 1280, 960, 30),
            format(PixelKind::Mjpeg, 1600, 1200, 20), format(PixelKind::Mjpeg, 2048, 1536, 15),
            format(PixelKind::Mjpeg, 2592, 1944, 10), format(PixelKind::Yuyv, 640, 480, 30),
            format(PixelKind::Yuyv, 1280, 960, 10),   format(PixelKind::Yuyv, 2592, 1944, 3)};
}

// options_ is declared before activeFormat_, so the clamp reads the moved-in options. With five
// formats an index of 9 becomes 4; with none the index is -1, which startStreaming() refuses.
SyntheticCaptureDevice::SyntheticCaptureDevice(QString uniqueId, QString name,
                                               SyntheticVideoOptions options)
    : uniqueId_(std::move(uniqueId))
    , name_(std::move(name))
    , options_(std::move(options))
    , activeFormat_(options_.formats.empty()
                        ? -1
                        : std::clamp(options_.activeFormat, 0, int(options_.formats.size()) - 1)) {
}

SyntheticCaptureDevice::~SyntheticCaptureDevice() {
    stopStreaming();
}

int SyntheticCaptureDevice::activeFormatIndex() const {
    return activeFormat_;
}

bool SyntheticCaptureDevice::lockForConfiguration() {
    locked_ = connected_ && !options_.lockFails;
    return locked_;
}

bool SyntheticCaptureDevice::setActiveFormat(int index) {
    if (!locked_ || index < 0 || std::size_t(index) >= options_.formats.size())
        return false;
    std::lock_guard lock(streamMutex_);
    activeFormat_ = index;
    pattern_.reset(); // the next frame has the new size
    return true;
}

bool SyntheticCaptureDevice::startStreaming(FrameHandler handler) {
    // Joins an earlier pacing thread first, as assigning to a std::thread that is still joinable
    // ends the program.
    stopStreaming();
    if (!connected_ || options_.streamFails || activeFormat_ < 0 || !handler)
        return false;
    {
        std::lock_guard lock(streamMutex_);
        handler_ = std::move(handler);
        stopPacing_ = false;
    }
    if (options_.paced)
        pacer_ = std::thread([this] { pace(); });
    return true;
}

// Joins without the mutex, because pace() needs it to leave its wait. The handler is swapped out
// under the mutex but destroyed after its release, so whatever its destruction runs cannot block
// on that mutex.
void SyntheticCaptureDevice::stopStreaming() {
    {
        std::lock_guard lock(streamMutex_);
        stopPacing_ = true;
    }
    paceWake_.notify_all();
    if (pacer_.joinable())
        pacer_.join();
    FrameHandler released;
    {
        std::lock_guard lock(streamMutex_);
        released.swap(handler_);
    }
}

bool SyntheticCaptureDevice::isStreaming() const {
    std::lock_guard lock(streamMutex_);
    return bool(handler_);
}

SyntheticCaptureDevice::NextFrame SyntheticCaptureDevice::nextFrame() {
    const CaptureDeviceFormat& active = options_.formats[std::size_t(activeFormat_.load())];
    if (!pattern_)
        pattern_ =
            std::make_shared<const SyntheticPattern>(active.width, active.height, options_.leds);
    return {pattern_, active, sequence_};
}

std::shared_ptr<RawFrame> SyntheticCaptureDevice::render(const NextFrame& next) {
    auto frame = std::make_shared<RawFrame>();
    frame->kind = next.format.kind;
    frame->width = next.format.width;
    frame->height = next.format.height;
    const std::vector<std::uint8_t> bytes = next.format.kind == PixelKind::Mjpeg
                                                ? next.pattern->jpeg(next.sequence)
                                                : next.pattern->yuyv(next.sequence);
    frame->bytes = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    frame->sequence = next.sequence;
    return frame;
}

bool SyntheticCaptureDevice::handOver(std::shared_ptr<RawFrame> frame) {
    if (!handler_ || !connected_)
        return false;
    frame->presentationTimeUs = steadyMicroseconds();
    ++sequence_;
    handler_(std::move(frame));
    const std::uint64_t count = ++delivered_;
    // With unplugAfterFrames 3 the third frame is still delivered and the fourth refused; 0 acts
    // like 1, since the check follows a delivery, and a negative value never unplugs.
    if (options_.unplugAfterFrames >= 0 && count >= std::uint64_t(options_.unplugAfterFrames)) {
        connected_ = false;
        if (unplugHandler_)
            mainthread::runOnMain(unplugContext_, unplugHandler_);
    }
    return true;
}

bool SyntheticCaptureDevice::deliverOne() {
    if (!handler_ || !connected_)
        return false;
    return handOver(render(nextFrame()));
}

// Holds the mutex for the whole batch, encoding included. A count of 5 on a new device with
// unplugAfterFrames 3 returns 3.
int SyntheticCaptureDevice::deliverFrames(int count) {
    std::lock_guard lock(streamMutex_);
    int delivered = 0;
    while (delivered < count && deliverOne())
        ++delivered;
    return delivered;
}

void SyntheticCaptureDevice::pace() {
    std::unique_lock lock(streamMutex_);
    auto next = std::chrono::steady_clock::now();
    while (!stopPacing_) {
        const double rate = streamingFrameRate(options_.formats[std::size_t(activeFormat_.load())]);
        // Each deadline builds on the last one, not on the current time, so slow frames do not
        // shift the later ones: 30 frames a second gives steps of 33333 microseconds. A rate of
        // zero or less is replaced by 30.
        next += std::chrono::microseconds(std::int64_t(1e6 / (rate > 0 ? rate : 30)));
        if (paceWake_.wait_until(lock, next, [this] { return stopPacing_; }))
            break;
        if (!handler_ || !connected_) {
            if (!connected_)
                break;
            continue;
        }
        // Drawn and encoded without the lock: a stop waits for no encode, only for a hand-over.
        const NextFrame upcoming = nextFrame();
        lock.unlock();
        std::shared_ptr<RawFrame> frame = render(upcoming);
        lock.lock();
        if (stopPacing_)
            break;
        // A format change or a frame delivered meanwhile makes this one stale.
        if (upcoming.pattern != pattern_ || upcoming.sequence != sequence_)
            continue;
        if (!handOver(std::move(frame)) && !connected_)
            break;
    }
}

void SyntheticCaptureDevice::unplug() {
    // The exchange lets the removal run once: a second call, or one after a scripted unplug,
    // returns here.
    if (!connected_.exchange(false))
        return;
    // Stops first, so no frame follows the report.
    stopStreaming();
    if (unplugHandler_)
        unplugHandler_();
}

} // namespace kelvarion::sim

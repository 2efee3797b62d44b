#include "capture/kelvarion_av_controller.h"

#include "platform/main_thread.h"
#include "platform/notification_names.h"
#include "platform/revision.h"
#include "platform/system_log.h"
#include "platform/usb/usb_device_info.h"

#include <algorithm>

namespace kelvarion {

namespace {

// Products 0x9F0 to 0x9F7 list only these sizes.
bool listedForProductFamily9F0(const CaptureDeviceFormat& format) {
    static constexpr int kSizes[][2] = {{1280, 960}, {1440, 1080}, {2560, 1920}, {2880, 2160}};
    for (const auto& size : kSizes)
        if (format.width == size[0] && format.height == size[1])
            return true;
    return false;
}

VideoFormat videoFormat(const CaptureDeviceFormat& format) {
    VideoFormat video;
    video.width = format.width;
    video.height = format.height;
    video.compression = videoCompression(format);
    video.fps = float(highestRateOfFirstRange(format));
    return video;
}

} // namespace

KelvarionAVController::KelvarionAVController(const QVariantMap& deviceRecord, qint64 currentAVIndex,
                                             CaptureSystem& system)
    : system_(system)
    , mainQueue_(system.mainQueue())
    , session_(std::make_unique<CaptureSession>())
    , timeStampFormatter_(kelvarionTimeStamp_.fileFormatter()) {
    observe(names::kCaptureSessionRuntimeError,
            [](const Notification&) { systemLog(QStringLiteral("runtime error")); });
    observe(names::kCaptureSessionDidStartRunning, [](const Notification&) {});
    observe(names::kCaptureSessionDidStopRunning, [](const Notification&) {});
    observe(names::kCaptureDeviceWasConnected, [this](const Notification&) { refreshDevices(); });
    observe(names::kCaptureDeviceWasDisconnected,
            [this](const Notification&) { refreshDevices(); });
    observe(names::kStartRecordingRealTime, [this](const Notification& notification) {
        setRecordingRealTime(notification.object.toMap());
    });
    observe(names::kStartRecordingTimeLapse, [this](const Notification& notification) {
        setRecordingTimeLapse(notification.object.toMap());
    });

    const auto locationId =
        deviceRecord.value(QString::fromLatin1(names::kQeltUSBLocationID)).toUInt();
    const auto vendorId = deviceRecord.value(QString::fromLatin1(names::kQeltVendorID)).toInt();
    const auto productId = deviceRecord.value(QString::fromLatin1(names::kQeltProductID)).toInt();
    const QString exactId =
        captureDeviceUniqueId(locationId, std::uint16_t(vendorId), std::uint16_t(productId));
    const QString partialId = QStringLiteral("%1%2")
                                  .arg(std::uint16_t(vendorId), 4, 16, QLatin1Char('0'))
                                  .arg(std::uint16_t(productId), 4, 16, QLatin1Char('0'));
    // The earlier revision does not keep the product ID, so it has no product format filter.
    pid_ = isEarlierRevision() ? 0 : productId;

    videoDevices_ = system_.deviceProvider().videoDevices();
    CaptureDevicePtr chosen;
    // The last device with the exact identifier wins; without one, the last whose identifier
    // contains vendor and product, passing over the previous controller's device.
    for (std::size_t i = 0; i < videoDevices_.size(); ++i)
        if (videoDevices_[i]->uniqueID() == exactId) {
            chosen = videoDevices_[i];
            currentVideoDeviceIndex_ = qint64(i);
        }
    if (!chosen)
        for (std::size_t i = 0; i < videoDevices_.size(); ++i)
            if (videoDevices_[i]->uniqueID().contains(partialId) && qint64(i) != currentAVIndex) {
                chosen = videoDevices_[i];
                currentVideoDeviceIndex_ = qint64(i);
            }
    if (chosen)
        setSelectedVideoDevice(chosen);
    refreshDevices();
}

KelvarionAVController::~KelvarionAVController() {
    closeVideoDevice();
}

void KelvarionAVController::observe(const char* name,
                                    std::function<void(const Notification&)> handler) {
    // Handled on the main thread, and only while the controller is open. A post on another
    // thread may still be under way when the controller goes: it holds a guard, not the
    // controller.
    observers_.emplace_back(NotificationCenter::defaultCenter(), QString::fromLatin1(name),
                            [this, guard = QPointer<QObject>(this),
                             handler = std::move(handler)](const Notification& n) {
                                auto run = [this, handler, n] {
                                    if (!closed_)
                                        handler(n);
                                };
                                if (mainthread::isMainThread())
                                    run();
                                else
                                    mainthread::runOnMain(guard, run);
                            });
}

void KelvarionAVController::onMain(std::function<void()> task) {
    mainQueue_(this, [this, task = std::move(task)] {
        if (!closed_)
            task();
    });
}

void KelvarionAVController::setSelectedVideoDevice(CaptureDevicePtr device) {
    if (closed_)
        return;
    session_->beginConfiguration();
    if (selectedDevice_) {
        session_->removeInput();
        selectedDevice_.reset();
    }
    if (device) {
        if (!session_->addInput(device)) {
            systemLog(QStringLiteral("new video device input error"));
        } else {
            selectedDevice_ = device;
            startWithADecodableFormat();
            auto output = std::make_shared<VideoDataOutput>();
            output->setAlwaysDiscardsLateVideoFrames(false);
            output->setSampleBufferDelegate(this, CaptureSystem::queueLabel(kCaptureQueueSuffix));
            if (!session_->canAddOutput(output)) {
                systemLog(QStringLiteral("addOutput videoDataOutput: FAILED"));
            } else {
                session_->addOutput(output);
                videoDataOutput_ = std::move(output);
                if (const auto& factory = system_.recorderFactory())
                    recorder_ = factory(*this);
                stillImageOutput_ =
                    std::make_unique<StillImageOutput>(system_.stillCompletionQueue());
            }
        }
    }
    session_->commitConfiguration();
}

// A camera whose default format the frame path cannot decode starts in the first one it can.
void KelvarionAVController::startWithADecodableFormat() {
    const auto formats = selectedDevice_->formats();
    const int active = selectedDevice_->activeFormatIndex();
    if (active >= 0 && std::size_t(active) < formats.size() &&
        isDecodable(formats[std::size_t(active)].kind))
        return;
    const auto decodable = std::find_if(formats.begin(), formats.end(),
                                        [](const auto& f) { return isDecodable(f.kind); });
    if (decodable != formats.end())
        setVideoDeviceFormat(int(decodable - formats.begin()));
}

void KelvarionAVController::refreshDevices() {
    if (closed_)
        return;
    videoDevices_ = system_.deviceProvider().videoDevices();
    session_->beginConfiguration();
    const bool present = selectedDevice_ && std::find(videoDevices_.begin(), videoDevices_.end(),
                                                      selectedDevice_) != videoDevices_.end();
    if (!present) {
        if (selectedDevice_ && recorder_)
            recorder_->cameraDisconnected();
        setSelectedVideoDevice(nullptr);
    }
    session_->commitConfiguration();
}

std::optional<CaptureDeviceFormat> KelvarionAVController::videoDeviceFormat() const {
    if (!selectedDevice_)
        return std::nullopt;
    const auto formats = selectedDevice_->formats();
    const int active = selectedDevice_->activeFormatIndex();
    if (active < 0 || std::size_t(active) >= formats.size())
        return std::nullopt;
    return formats[std::size_t(active)];
}

std::optional<std::vector<VideoFormat>> KelvarionAVController::getVideoFormats() const {
    if (!selectedDevice_)
        return std::nullopt;
    const auto formats = selectedDevice_->formats();
    // A camera with nothing the frame path can decode has nothing to show.
    if (std::none_of(formats.begin(), formats.end(),
                     [](const CaptureDeviceFormat& f) { return isDecodable(f.kind); }))
        return std::nullopt;
    const bool productFilter = (pid_ & ~0x7) == 0x9F0;
    std::vector<VideoFormat> list;
    list.reserve(formats.size());
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!isDecodable(formats[i].kind))
            continue;
        if (productFilter && !listedForProductFamily9F0(formats[i]))
            continue;
        VideoFormat format = videoFormat(formats[i]);
        format.index = qint64(i);
        list.push_back(std::move(format));
    }
    return list;
}

std::optional<VideoFormat> KelvarionAVController::getCurrentFormat() const {
    const auto format = videoDeviceFormat();
    if (!format)
        return std::nullopt;
    return videoFormat(*format);
}

void KelvarionAVController::changeVideoFormat(qint64 index) {
    if (!selectedDevice_)
        return;
    const auto formats = selectedDevice_->formats();
    if (index < 0 || std::size_t(index) >= formats.size() ||
        !isDecodable(formats[std::size_t(index)].kind))
        return;
    setVideoDeviceFormat(int(index));
}

void KelvarionAVController::setVideoDeviceFormat(int formatIndex) {
    if (!selectedDevice_)
        return;
    if (!selectedDevice_->lockForConfiguration()) {
        systemLog(QStringLiteral("setting video device format error!"));
        return;
    }
    // A camera that refuses the format keeps the old one, as a failed lock does.
    if (!selectedDevice_->setActiveFormat(formatIndex))
        systemLog(QStringLiteral("setting video device format error!"));
    selectedDevice_->unlockForConfiguration();
}

void KelvarionAVController::setRecordingRealTime(const QVariantMap& settings) {
    if (recorder_)
        recorder_->setRecordingRealTime(settings);
}

void KelvarionAVController::setRecordingTimeLapse(const QVariantMap& settings) {
    if (recorder_)
        recorder_->setRecordingTimeLapse(settings);
}

void KelvarionAVController::stopRecordingNow() {
    if (recorder_)
        recorder_->stopRecordingNow();
}

ColorFilterChainPtr KelvarionAVController::colorChain() const {
    const PublishedColorChain* source = colorChain_.load(std::memory_order_acquire);
    return source ? source->load() : nullptr;
}

void KelvarionAVController::setApplyColorAdjustment(
    bool apply, std::shared_ptr<const PublishedColorChain> colorChain) {
    if (colorChain && std::find(colorChainOwners_.begin(), colorChainOwners_.end(), colorChain) ==
                          colorChainOwners_.end())
        colorChainOwners_.push_back(colorChain);
    colorChain_.store(colorChain.get(), std::memory_order_release);
    applyColorAdjustment_ = apply;
}

void KelvarionAVController::setMicroscopeView(FrameSink* sink) {
    if (closed_)
        return;
    drawView_ = sink;
    drawViewObject_ = sink ? sink->frameSinkObject() : nullptr;
    if (sink) {
        frameMailbox_ = sink->frameMailbox();
        sink->setAVLayer();
    }
    session_->startRunning();
}

namespace {

// The chain that changes pixels, or null when there is none or it leaves them as they are.
const ColorFilterChain* effective(const ColorFilterChainPtr& chain) {
    return chain && !chain->isIdentity() ? chain.get() : nullptr;
}

bool sameEffect(const ColorFilterChain* a, const ColorFilterChain* b) {
    return a == b || (a && b && a->settings() == b->settings());
}

VideoFramePtr videoFrame(QImage image, const RawFrame& raw) {
    auto frame = std::make_shared<VideoFrame>();
    frame->image = std::move(image);
    frame->presentationTimeUs = raw.presentationTimeUs;
    frame->sequence = raw.sequence;
    if (raw.kind == PixelKind::Mjpeg)
        frame->jpeg = raw.bytes;
    return frame;
}

} // namespace

// Each frame is decoded only as far as someone needs it: the live view at the size it shows
// frames at (a scaled decode, through the view's colour filters while they are in the cache),
// full size through the chain of stills and movies only while a still is pending or a movie is
// written from the frames. One full-size picture serves both when their chains agree.
bool KelvarionAVController::captureOutput(VideoDataOutput& output, SampleBuffer& sample) {
    const RawFrame& raw = *sample.raw;
    const bool live = &output == videoDataOutput_.get();
    const ColorFilterChainPtr chain = colorChain();
    const ColorFilterChain* fullChain = effective(chain);
    const bool stillWanted = live && stillImageOutput_ && stillImageOutput_->hasPendingCaptures();
    const bool movieWanted = recorder_ && recorder_->wantsPictures();

    QImage full;
    if (stillWanted || movieWanted) {
        full = sample.decoder.decode(raw, fullChain);
        if (full.isNull())
            return false;
    }
    const VideoFramePtr fullFrame = videoFrame(full, raw);

    VideoFramePtr shown;
    if (live && frameMailbox_) {
        // While the colour sheet is open the view's filters become the sheet's with this frame.
        const ColorFilterChainPtr liveChain =
            applyColorAdjustment_ && chain ? chain : frameMailbox_->contentFilters();
        const QSize wanted = frameMailbox_->wantedSize();
        if (!full.isNull() && sameEffect(effective(liveChain), fullChain)) {
            const QSize view = FrameDecoder::viewSizeFor(full.size(), wanted);
            shown =
                view == full.size()
                    ? fullFrame
                    : videoFrame(full.scaled(view, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                 raw);
        } else {
            QImage image = sample.decoder.decodeForView(raw, wanted, effective(liveChain));
            if (image.isNull())
                return false;
            shown = videoFrame(std::move(image), raw);
        }
    }

    if (recorder_)
        recorder_->processSampleBuffer(fullFrame);
    if (!live)
        return true;
    if (shown)
        frameMailbox_->post(shown);
    if (stillWanted)
        stillImageOutput_->offerFrame(fullFrame, sample.raw, fullChain != nullptr);
    // Per-frame work on the main thread only while someone needs it.
    if (applyColorAdjustment_ && chain)
        onMain([this, chain] {
            if (FrameSink* sink = liveDrawView()) {
                sink->setContentFilters(chain);
                sink->updateTimestamp();
            }
        });
    if (drawLiveTimeStamp_)
        onMain([this] {
            if (FrameSink* sink = liveDrawView())
                sink->updateTimestamp();
        });
    return true;
}

void KelvarionAVController::captureImage() {
    if (!stillImageOutput_)
        return;
    auto post = [](const StillImage& still) {
        const QImage image = still.image();
        if (!image.isNull())
            NotificationCenter::defaultCenter().post(QString::fromLatin1(names::kImageCaptured),
                                                     QVariant::fromValue(image));
    };
    // While the picture is frozen, the still is the frozen frame the user is looking at.
    if (frozenStill_) {
        const FrameSink* sink = liveDrawView();
        if (sink && sink->frozenImage().cacheKey() == frozenImage_.cacheKey()) {
            stillImageOutput_->completeWith(frozenStill_, post);
            return;
        }
        frozenStill_.reset();
        frozenImage_ = QImage();
    }
    stillImageOutput_->captureStillImageAsynchronously(post);
}

void KelvarionAVController::freezeImage() {
    if (!stillImageOutput_)
        return;
    // The completion may still run while the controller closes: it holds a guard, not the
    // controller.
    stillImageOutput_->captureStillImageAsynchronously(
        [this, guard = QPointer<QObject>(this)](const StillImage& still) {
            auto kept = std::make_shared<const StillImage>(still);
            const QImage image = kept->cameraImage();
            if (image.isNull())
                return;
            // Handed over without waiting: the completion has nothing left to do.
            mainthread::runOnMain(guard, [this, kept, image] {
                if (closed_)
                    return;
                if (FrameSink* sink = liveDrawView()) {
                    sink->setFreezeImage(image);
                    frozenStill_ = kept;
                    frozenImage_ = image;
                }
            });
        });
}

void KelvarionAVController::shutDown() {
    closeVideoDevice();
}

void KelvarionAVController::closeVideoDevice() {
    if (closed_)
        return;
    closed_ = true;
    observers_.clear();
    // Nothing of this controller may be reached once it is gone: stills waiting for a frame are
    // dropped, the stream stops and the capture queue is joined before anything is released.
    if (stillImageOutput_)
        stillImageOutput_->cancelPendingCaptures();
    session_->stopRunning();
    if (videoDataOutput_)
        videoDataOutput_->stopDelivering();
    if (recorder_)
        recorder_->shutDown();
    stillImageOutput_.reset();
    recorder_.reset();
    videoDataOutput_.reset();
    session_->beginConfiguration();
    session_->removeInput();
    session_->commitConfiguration();
    selectedDevice_.reset();
    frameMailbox_.reset();
    frozenStill_.reset();
    frozenImage_ = QImage();
    drawView_ = nullptr;
    drawViewObject_ = nullptr;
}

} // namespace kelvarion

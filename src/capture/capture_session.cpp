/*
 * Decides when the input device streams to the outputs. The public calls record the wanted state
 * and run update(), which compares it with streamingDevice_, the device really streaming, and
 * stops or starts the stream to match.
 */
#include "capture/capture_session.h"

#include "platform/notification_center.h"
#include "platform/notification_names.h"

namespace kelvarion {

CaptureSession::~CaptureSession() {
    stopStream();
}

void CaptureSession::beginConfiguration() {
    ++configurationDepth_;
}

void CaptureSession::commitConfiguration() {
    // Nested begins are counted, so only the outermost commit applies the changes; a commit
    // without a begin does nothing.
    if (configurationDepth_ > 0 && --configurationDepth_ == 0)
        update();
}

bool CaptureSession::addInput(CaptureDevicePtr device) {
    if (!device || !device->openForCapture())
        return false;
    input_ = std::move(device);
    update();
    return true;
}

void CaptureSession::removeInput() {
    input_.reset();
    update();
}

bool CaptureSession::canAddOutput(const std::shared_ptr<VideoDataOutput>& output) const {
    return output && outputs_.empty();
}

void CaptureSession::addOutput(std::shared_ptr<VideoDataOutput> output) {
    if (!canAddOutput(output))
        return;
    outputs_.push_back(std::move(output));
    outputsChanged_ = true;
    update();
}

void CaptureSession::startRunning() {
    if (running_)
        return;
    running_ = true;
    update();
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(names::kCaptureSessionDidStartRunning));
}

void CaptureSession::stopRunning() {
    if (!running_)
        return;
    running_ = false;
    update();
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(names::kCaptureSessionDidStopRunning));
}

void CaptureSession::stopStream() {
    if (!streamingDevice_)
        return;
    streamingDevice_->stopStreaming();
    streamingDevice_.reset();
}

void CaptureSession::update() {
    if (configurationDepth_ > 0)
        return;
    const bool wanted = running_ && input_ && !outputs_.empty();
    // Changed outputs force a restart even on the same device, because the running handler holds
    // the list as it was at the start.
    if (streamingDevice_ && (!wanted || streamingDevice_ != input_ || outputsChanged_))
        stopStream();
    outputsChanged_ = false;
    if (!wanted || streamingDevice_)
        return;
    // The handler runs on the streaming thread, so it captures a copy rather than reading
    // outputs_, which the main thread changes.
    auto outputs = outputs_;
    const bool started = input_->startStreaming([outputs](RawFramePtr frame) {
        for (const auto& output : outputs)
            output->enqueueFrame(frame);
    });
    // After a failure streamingDevice_ stays null, so the next update() tries again.
    if (started)
        streamingDevice_ = input_;
    else
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(names::kCaptureSessionRuntimeError));
}

} // namespace kelvarion

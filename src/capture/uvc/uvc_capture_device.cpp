/*
 * Presents one USB camera as a capture device. ensureOpen() opens the connection when first needed
 * and reads the format list, and activeFormat_ indexes that list. startStreaming() and
 * setActiveFormat() both go through startFormat(), which finds a frame rate the camera accepts and
 * installs a callback that copies each incoming frame into a RawFrame for the handler. Changing
 * the format requires a successful lockForConfiguration() first. After markDisconnected() the
 * connection is not opened again.
 */
#include "capture/uvc/uvc_capture_device.h"

#include "capture/uvc/uvc_format_list.h"
#include "platform/system_log.h"
#include "platform/usb/libusb_bus.h"
#include "platform/usb/libusb_camera_connection.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kelvarion {

namespace {
std::int64_t steadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

UvcCaptureDevice::UvcCaptureDevice(LibusbBus& bus, UsbDeviceInfo info)
    : bus_(bus)
    , info_(std::move(info)) {
}

UvcCaptureDevice::~UvcCaptureDevice() {
    stopStreaming();
}

QString UvcCaptureDevice::uniqueID() const {
    return captureDeviceUniqueId(info_.locationId(), info_.vendorId, info_.productId);
}

QString UvcCaptureDevice::localizedName() const {
    return info_.productName.value_or(QString());
}

// Const because the getters call it; the connection, the formats and the active index are
// therefore mutable.
bool UvcCaptureDevice::ensureOpen() const {
    if (connection_ && connection_->isOpen())
        return true;
    if (!connected_)
        return false;
    int status = 0;
    connection_ = bus_.openConnection(info_, &status);
    if (!connection_) {
        systemLogFormat("Could not open the camera for video: %d", status);
        return false;
    }
    int defaultIndex = 0;
    formats_ = captureFormatsFromUvc(connection_->formatDescriptors(), &defaultIndex);
    // The index starts at -1, so the first opening takes the default; a later one keeps the
    // earlier choice while it still fits the list. An empty list gives -1, which startFormat()
    // rejects.
    if (activeFormat_ < 0 || std::size_t(activeFormat_) >= formats_.size())
        activeFormat_ = formats_.empty() ? -1 : defaultIndex;
    return true;
}

std::vector<CaptureDeviceFormat> UvcCaptureDevice::formats() const {
    ensureOpen();
    return formats_;
}

int UvcCaptureDevice::activeFormatIndex() const {
    ensureOpen();
    return activeFormat_;
}

bool UvcCaptureDevice::lockForConfiguration() {
    locked_ = connected_ && ensureOpen() && connection_->hasVideo();
    return locked_;
}

bool UvcCaptureDevice::setActiveFormat(int index) {
    if (!locked_ || index < 0 || std::size_t(index) >= formats_.size())
        return false;
    if (!streaming_) {
        activeFormat_ = index;
        return true;
    }
    // The stream goes on in the new format; a format the camera refuses leaves the old one.
    FrameHandler handler = handler_;
    if (startFormat(index, handler)) {
        activeFormat_ = index;
        return true;
    }
    // If the old format does not start again either, the device no longer counts as streaming.
    if (!startFormat(activeFormat_, handler))
        streaming_ = false;
    return false;
}

bool UvcCaptureDevice::openForCapture() {
    return ensureOpen() && connection_->hasVideo();
}

bool UvcCaptureDevice::startFormat(int index, const FrameHandler& handler) {
    if (!connection_ || index < 0 || std::size_t(index) >= formats_.size())
        return false;
    const CaptureDeviceFormat& format = formats_[std::size_t(index)];
    if (format.kind != PixelKind::Mjpeg && format.kind != PixelKind::Yuyv)
        return false;
    // The camera's default rate first, then each rate it lists; the descriptors give whole
    // rates as 10^7 / interval, rounded down.
    std::vector<int> rates;
    auto addRate = [&rates](double rate) {
        // Rounds down as the descriptors do: an interval of 333333 gives 30.00003 and so 30, one
        // of 333667 gives 29.97 and so 29. The small addend keeps a quotient that lands a hair
        // below a whole number from losing a full frame per second.
        const int whole = int(std::floor(rate + 1e-6));
        // Rates below one frame per second become 0 and are left out, as are repeats, so no rate
        // is requested twice.
        if (whole > 0 && std::find(rates.begin(), rates.end(), whole) == rates.end())
            rates.push_back(whole);
    };
    addRate(format.defaultFrameRate);
    for (const FrameRateRange& range : format.frameRateRanges)
        addRate(range.maxFrameRate);

    // Held by pointer so that all copies of the callback advance one counter; each startFormat()
    // call numbers its frames from 0 again.
    auto sequence = std::make_shared<std::uint64_t>(0);
    const PixelKind kind = format.kind;
    auto callback = [handler, sequence, kind](const UvcStreamFrame& in) {
        // An empty frame is skipped before the counter moves, so it leaves no gap in the sequence.
        if (in.size == 0)
            return;
        auto frame = std::make_shared<RawFrame>();
        frame->kind = kind;
        frame->width = in.width;
        frame->height = in.height;
        // This constructor copies the bytes, so the RawFrame does not depend on the stream's
        // buffer after the callback returns.
        frame->bytes = QByteArray(reinterpret_cast<const char*>(in.data), qsizetype(in.size));
        // The time of arrival on the host's monotonic clock, which changes to the wall clock do
        // not disturb.
        frame->presentationTimeUs = steadyMicroseconds();
        frame->sequence = (*sequence)++;
        handler(std::move(frame));
    };
    // The first rate the camera accepts wins; the later ones are only fallbacks.
    for (int rate : rates) {
        UvcStreamRequest request;
        request.mjpeg = kind == PixelKind::Mjpeg;
        request.width = format.width;
        request.height = format.height;
        request.fps = rate;
        if (connection_->startStreaming(request, callback) == usbstatus::kSuccess)
            return true;
    }
    return false;
}

bool UvcCaptureDevice::startStreaming(FrameHandler handler) {
    // Any earlier stream ends first, so a failed start leaves the device stopped rather than on
    // its old handler.
    stopStreaming();
    if (!connected_ || !ensureOpen() || !handler)
        return false;
    if (!startFormat(activeFormat_, handler))
        return false;
    // Kept so that setActiveFormat() can restart the stream with the same receiver.
    handler_ = std::move(handler);
    streaming_ = true;
    return true;
}

void UvcCaptureDevice::stopStreaming() {
    if (connection_)
        connection_->stopStreaming();
    streaming_ = false;
    handler_ = nullptr;
}

void UvcCaptureDevice::markDisconnected() {
    // Cleared before the connection goes, since ensureOpen() would otherwise open a new one. The
    // format list stays, so formats() still answers with what was last read.
    connected_ = false;
    stopStreaming();
    connection_.reset();
}

} // namespace kelvarion

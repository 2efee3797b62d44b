/*
 * Opens one camera, sends its control requests and streams its frames. open() prefers libuvc and
 * falls back to a plain libusb handle, with which control requests work but streaming does not.
 * Whichever gave the handle, the channel borrows it, and close() takes things down in a fixed
 * order: channel, stream, device handle, libuvc context. Frames arrive on libuvc's own thread and
 * reach the caller through a small heap object that lives until that thread has ended.
 */
#include "platform/usb/libusb_camera_connection.h"

#include "platform/system_log.h"
#include "platform/usb/libusb_context.h"

#include <libusb-1.0/libusb.h>
#include <libuvc/libuvc.h>

#include <algorithm>
#include <vector>

namespace kelvarion {

// Also takes libuvc's errors, as their common codes have the same numbers as libusb's; libuvc's
// own ones end up as kIoError.
int usbStatusFromLibusb(int libusbResult) {
    if (libusbResult >= 0)
        return usbstatus::kSuccess;
    switch (libusbResult) {
    case LIBUSB_ERROR_TIMEOUT:
        return usbstatus::kTimeout;
    case LIBUSB_ERROR_PIPE:
        return usbstatus::kStall;
    case LIBUSB_ERROR_NO_DEVICE:
        return usbstatus::kNoDevice;
    case LIBUSB_ERROR_ACCESS:
        return usbstatus::kAccess;
    default:
        return usbstatus::kIoError;
    }
}

int LibusbControlChannel::send(const ControlRequest& request, std::span<std::uint8_t> data) {
    if (handle_ == nullptr)
        return usbstatus::kNotOpen;
    // wLength is 16 bits: a longer buffer cannot be described to the camera.
    if (data.size() > 0xFFFF)
        return usbstatus::kIoError;
    const auto length = std::uint16_t(data.size());
    if (!request.isIn()) {
        const int sent =
            libusb_control_transfer(handle_, request.requestType, request.request, request.value,
                                    request.index, data.data(), length, kTimeoutMs);
        if (sent < 0)
            return usbStatusFromLibusb(sent);
        // A result of 4 for an 8-byte payload is no libusb error, yet the camera got only part of
        // the data.
        return sent < int(length) ? usbstatus::kShortTransfer : usbstatus::kSuccess;
    }
    // A failed read leaves the caller's bytes; a short answer replaces only the bytes that
    // arrived, and the caller's presets stand for the rest.
    std::vector<std::uint8_t> answer(data.size());
    const int received =
        libusb_control_transfer(handle_, request.requestType, request.request, request.value,
                                request.index, answer.data(), length, kTimeoutMs);
    if (received < 0)
        return usbStatusFromLibusb(received);
    // With the presets 1 2 3 4 and a 2-byte answer 9 8, data becomes 9 8 3 4.
    std::copy_n(answer.begin(), std::min<std::size_t>(std::size_t(received), data.size()),
                data.begin());
    return usbstatus::kSuccess;
}

struct LibusbCameraConnection::Stream {
    FrameCallback callback;
};

// The channel starts without a handle, so channel_ is not null and close() works on a half-opened
// connection too.
LibusbCameraConnection::LibusbCameraConnection(std::shared_ptr<LibusbContext> context,
                                               UsbDeviceInfo info)
    : context_(std::move(context))
    , info_(std::move(info))
    , channel_(std::make_shared<LibusbControlChannel>(nullptr)) {
}

std::shared_ptr<LibusbCameraConnection>
LibusbCameraConnection::open(std::shared_ptr<LibusbContext> context, libusb_device* device,
                             const UsbDeviceInfo& info, int* status) {
    auto fail = [status](int code) {
        if (status)
            *status = code;
        return std::shared_ptr<LibusbCameraConnection>();
    };
    if (!context || device == nullptr)
        return fail(usbstatus::kNoDevice);

    // The object exists before anything is opened, so on each early return below its destructor
    // releases what was already taken.
    std::shared_ptr<LibusbCameraConnection> connection(
        new LibusbCameraConnection(std::move(context), info));
    libusb_context* usb = connection->context_->get();

    // A camera goes through libuvc, which opens the libusb handle and claims the video-control
    // interface (detaching the kernel's driver); our event thread serves its transfers.
    uvc_context* uvc = nullptr;
    if (uvc_init(&uvc, usb) == UVC_SUCCESS) {
        connection->uvcContext_ = uvc;
        uvc_device_t** list = nullptr;
        if (uvc_get_device_list(uvc, &list) == UVC_SUCCESS && list) {
            for (uvc_device_t** it = list; *it; ++it) {
                if (uvc_get_bus_number(*it) != libusb_get_bus_number(device) ||
                    uvc_get_device_address(*it) != libusb_get_device_address(device))
                    continue;
                uvc_device_handle_t* handle = nullptr;
                const uvc_error_t opened = uvc_open(*it, &handle);
                if (opened == UVC_SUCCESS) {
                    connection->uvcHandle_ = handle;
                } else if (opened == UVC_ERROR_ACCESS || opened == UVC_ERROR_NO_DEVICE) {
                    // These two errors end the attempt; after others the plain libusb open below
                    // is tried. The list goes first, because leaving destroys the connection and
                    // with it the libuvc context.
                    uvc_free_device_list(list, 1);
                    return fail(usbStatusFromLibusb(opened));
                } else {
                    systemLogFormat("libuvc could not open the camera: %@",
                                    QString::fromUtf8(uvc_strerror(opened)));
                }
                break;
            }
            uvc_free_device_list(list, 1);
        }
    }

    libusb_device_handle* handle = nullptr;
    if (connection->uvcHandle_) {
        // This handle belongs to libuvc and is closed by uvc_close(); storing it in plainHandle_
        // would close it twice.
        handle = uvc_get_libusb_handle(connection->uvcHandle_);
    } else {
        // Not a camera to libuvc (or it would not take it): the control requests still work.
        const int opened = libusb_open(device, &handle);
        if (opened != LIBUSB_SUCCESS)
            return fail(usbStatusFromLibusb(opened));
        connection->plainHandle_ = handle;
    }
    connection->channel_ = std::make_shared<LibusbControlChannel>(handle);
    if (status)
        *status = usbstatus::kSuccess;
    return connection;
}

LibusbCameraConnection::~LibusbCameraConnection() {
    close();
}

namespace {
// libusb before 1.0.27 unlocks a lock it never took when an interface is released on a device
// that has gone; the close that follows then aborts the process. Such a handle is left open.
bool closingAGoneDeviceAborts(libusb_device_handle* handle) {
    const libusb_version* version = libusb_get_version();
    const bool affected = version->major == 1 && version->minor == 0 && version->micro < 27;
    // The driver query serves as a probe: only its no-device error matters, not whether a driver
    // is attached.
    return affected && handle != nullptr &&
           libusb_kernel_driver_active(handle, 0) == LIBUSB_ERROR_NO_DEVICE;
}
} // namespace

void LibusbCameraConnection::close() {
    // The channel shuts first so that borrowers send nothing more, and the stream stops while its
    // handle is still valid. The handle goes before the context it belongs to. Pointers are
    // cleared as they are released, so a second call, such as the destructor's, frees nothing
    // twice.
    channel_->close();
    stopStreaming();
    if (uvcHandle_ && closingAGoneDeviceAborts(uvc_get_libusb_handle(uvcHandle_))) {
        systemLog(QStringLiteral("The unplugged camera's USB handle is left open"));
        uvcHandle_ = nullptr;
        uvcContext_ = nullptr; // its exit would close the handle too
    }
    if (uvcHandle_) {
        uvc_close(uvcHandle_);
        uvcHandle_ = nullptr;
    }
    if (plainHandle_) {
        libusb_close(plainHandle_);
        plainHandle_ = nullptr;
    }
    if (uvcContext_) {
        uvc_exit(uvcContext_);
        uvcContext_ = nullptr;
    }
}

// Null when the camera was opened without libuvc. The descriptors belong to the handle and go with
// close().
const uvc_format_desc* LibusbCameraConnection::formatDescriptors() const {
    return uvcHandle_ ? uvc_get_format_descs(uvcHandle_) : nullptr;
}

// Runs on libuvc's stream thread. The frame's bytes are not copied, so the callback has to copy
// what it wants to keep.
void LibusbCameraConnection::onFrame(uvc_frame* frame, void* user) {
    auto* stream = static_cast<Stream*>(user);
    if (frame == nullptr || frame->data == nullptr)
        return;
    UvcStreamFrame out;
    out.data = static_cast<const std::uint8_t*>(frame->data);
    out.size = frame->data_bytes;
    out.width = int(frame->width);
    out.height = int(frame->height);
    out.mjpeg = frame->frame_format == UVC_FRAME_FORMAT_MJPEG;
    out.sequence = frame->sequence;
    stream->callback(out);
}

int LibusbCameraConnection::startStreaming(const UvcStreamRequest& request,
                                           FrameCallback callback) {
    if (!uvcHandle_ || !channel_->isOpen())
        return usbstatus::kNotOpen;
    // A running stream ends before the request is checked, so a bad request also leaves the camera
    // without a stream.
    stopStreaming();
    if (request.fps <= 0 || request.width <= 0 || request.height <= 0)
        return usbstatus::kIoError;
    uvc_stream_ctrl_t control{};
    const uvc_error_t negotiated = uvc_get_stream_ctrl_format_size(
        uvcHandle_, &control, request.mjpeg ? UVC_FRAME_FORMAT_MJPEG : UVC_FRAME_FORMAT_YUYV,
        request.width, request.height, request.fps);
    if (negotiated != UVC_SUCCESS)
        return usbStatusFromLibusb(negotiated);
    auto stream = std::make_unique<Stream>();
    stream->callback = std::move(callback);
    // Frames can arrive before this call returns. Moving the unique_ptr later leaves the object's
    // address unchanged, so the pointer given here stays good.
    const uvc_error_t started =
        uvc_start_streaming(uvcHandle_, &control, &onFrame, stream.get(), 0);
    if (started != UVC_SUCCESS) {
        // The stream object is destroyed on return, so libuvc has to let go of it first.
        uvc_stop_streaming(uvcHandle_);
        return usbStatusFromLibusb(started);
    }
    stream_ = std::move(stream);
    return usbstatus::kSuccess;
}

void LibusbCameraConnection::stopStreaming() {
    if (!stream_)
        return;
    // Joins libuvc's stream thread, so the callback has returned for good.
    uvc_stop_streaming(uvcHandle_);
    stream_.reset();
}

} // namespace kelvarion

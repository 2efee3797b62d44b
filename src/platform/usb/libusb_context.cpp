#include "platform/usb/libusb_context.h"

#include "platform/usb/libusb_camera_connection.h"

#include <libusb-1.0/libusb.h>

#include <sys/time.h>

namespace kelvarion {

std::shared_ptr<LibusbContext> LibusbContext::create(int* status) {
    libusb_context* context = nullptr;
    const int result = libusb_init(&context);
    if (status)
        *status = usbStatusFromLibusb(result);
    if (result != LIBUSB_SUCCESS || context == nullptr)
        return nullptr;
    return std::shared_ptr<LibusbContext>(new LibusbContext(context));
}

LibusbContext::LibusbContext(libusb_context* context)
    : context_(context) {
    thread_ = std::thread([this] { run(); });
}

LibusbContext::~LibusbContext() {
    stopping_ = true;
    libusb_interrupt_event_handler(context_);
    // Nothing that runs on the event thread holds a reference, so this never runs there.
    if (thread_.joinable())
        thread_.join();
    libusb_exit(context_);
}

void LibusbContext::run() {
    while (!stopping_) {
        // The timeout bounds the wait should an interrupt arrive before the call.
        timeval timeout{0, 100 * 1000};
        libusb_handle_events_timeout_completed(context_, &timeout, nullptr);
    }
}

} // namespace kelvarion

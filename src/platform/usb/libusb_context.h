#pragma once

#include <atomic>
#include <memory>
#include <thread>

struct libusb_context;

namespace kelvarion {

// The libusb context and the thread that handles its events (the transfers of video streams,
// hot-plug). The bus and every connection opened on it share one, so events keep flowing until
// the last of them is gone; the event thread is stopped and joined when it is destroyed.
// Thread: made and destroyed on main; the event thread is its own.
class LibusbContext {
public:
    // nullptr when libusb cannot start (no USB stack, as in a container); *status is a usbstatus
    // code.
    static std::shared_ptr<LibusbContext> create(int* status = nullptr);
    ~LibusbContext();
    LibusbContext(const LibusbContext&) = delete;
    LibusbContext& operator=(const LibusbContext&) = delete;

    libusb_context* get() const { return context_; }
    bool isEventThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    explicit LibusbContext(libusb_context* context);
    void run();

    libusb_context* context_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace kelvarion

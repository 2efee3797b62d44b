#pragma once

#include "usbip_device.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace kelvarion::emu {

// A USB/IP server that exports one device on a TCP port of the loopback interface. A
// connection either asks for the device list and is closed, or imports the device and then
// carries its URBs until the host detaches (or the connection breaks); then the server waits
// for the next connection, so a detached camera can be plugged in again.
// Thread: serve() runs the accept loop and the connection on the calling thread; complete()
// may be called from any thread; stop() from any thread or a signal handler.
class UsbipServer final : public UrbSink {
public:
    UsbipServer(UsbipDevice& device, std::string address, std::uint16_t port, bool verbose);
    ~UsbipServer() override;
    UsbipServer(const UsbipServer&) = delete;
    UsbipServer& operator=(const UsbipServer&) = delete;

    // Binds and listens; false with *error set when that fails.
    bool listen(std::string* error);
    void serve();
    void stop() { stopping_ = true; }

    void complete(const usbip::Urb& urb) override;

    std::uint64_t imports() const { return imports_; }

private:
    // Handles one operation of a fresh connection; true when it imported the device.
    bool operation(int fd);
    void carryUrbs(int fd);
    bool readFull(int fd, std::uint8_t* data, std::size_t size);
    bool write(int fd, const std::vector<std::uint8_t>& bytes);

    UsbipDevice& device_;
    std::string address_;
    std::uint16_t port_;
    bool verbose_;
    int listenFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::mutex writeMutex_;
    int urbFd_ = -1; // the imported connection, guarded by writeMutex_
    std::atomic<std::uint64_t> imports_{0};
};

} // namespace kelvarion::emu

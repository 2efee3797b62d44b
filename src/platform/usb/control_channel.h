#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace kelvarion {

// The setup stage of one control request on the default pipe; wLength is the data's size.
struct ControlRequest {
    std::uint8_t requestType = 0; // bmRequestType; bit 7 set: camera to host
    std::uint8_t request = 0;     // bRequest
    std::uint16_t value = 0;      // wValue
    std::uint16_t index = 0;      // wIndex

    bool isIn() const { return (requestType & 0x80) != 0; }
    friend bool operator==(const ControlRequest&, const ControlRequest&) = default;
};

// Status codes of a control request; 0 is success, everything else a failure.
namespace usbstatus {
inline constexpr int kSuccess = 0;
inline constexpr int kNotOpen = -101; // closed or absent device interface: nothing was sent
inline constexpr int kTimeout = -102;
inline constexpr int kStall = -103;    // the camera refused the request
inline constexpr int kNoDevice = -104; // unplugged
inline constexpr int kAccess = -105;   // no permission to open the device
inline constexpr int kIoError = -106;
inline constexpr int kShortTransfer = -107; // a write that reached the camera short
inline constexpr int kNotAnswering = -108;  // an earlier request timed out: nothing was sent
} // namespace usbstatus

// The control channel of one opened camera: the device interface that the camera-control objects
// share. It knows when it has been closed: afterwards every request sends nothing and returns
// usbstatus::kNotOpen, so a borrower can never reach a released handle. Requests are sent
// unchanged, byte for byte. Thread: main.
class ControlChannel {
public:
    virtual ~ControlChannel() = default;

    // Sends one request. For a request to the camera, data is the payload; for a request from
    // the camera, data receives the answer: a failed read leaves the caller's preset bytes, and
    // a short answer (a success) replaces only the bytes the camera sent. Timeout: 1000 ms.
    virtual int send(const ControlRequest& request, std::span<std::uint8_t> data) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
};

using DeviceInterface = std::shared_ptr<ControlChannel>;

} // namespace kelvarion

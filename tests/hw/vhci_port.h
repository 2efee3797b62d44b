#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvarion {

// The ports of the guest's virtual host controller (vhci_hcd.0), driven through its sysfs
// files as the usbip tool drives them: attach imports a device from a USB/IP server and plugs
// it into a free high-speed port, detach unplugs it. Thread: any.
class VhciPort {
public:
    static constexpr const char* kController = "/sys/devices/platform/vhci_hcd.0";

    struct Status {
        int port = -1;
        bool highSpeed = false;
        int state = 0;          // 4 free, 6 in use
        std::string localBusId; // "1-1" while a device is attached
    };

    static std::vector<Status> list(std::string* error);
    // The port that holds the device with this local bus ID, or -1.
    static int portOf(const std::string& localBusId, std::string* error);
    static bool detach(int port, std::string* error);
    // Imports busId from the server at 127.0.0.1:tcpPort and attaches it; the port, or -1.
    static int attach(std::uint16_t tcpPort, const std::string& busId, std::string* error);
};

} // namespace kelvarion

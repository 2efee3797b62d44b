#pragma once

#include "platform/usb/usb_bus.h"

namespace kelvarion {

// A bus without devices: what the application sees where no USB stack is available.
// Thread: main.
class EmptyUsbBus final : public UsbBus {
public:
    std::vector<UsbDeviceInfo> devices() override { return {}; }
    std::shared_ptr<CameraConnection> open(const UsbDeviceInfo&, int* status) override {
        if (status)
            *status = usbstatus::kNoDevice;
        return nullptr;
    }
    void setHotplugHandler(HotplugHandler) override {}
};

} // namespace kelvarion

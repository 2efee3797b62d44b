#pragma once

#include "capture/capture_device_provider.h"
#include "capture/uvc/uvc_capture_device.h"

#include <map>
#include <memory>
#include <string>

namespace kelvarion {

class LibusbBus;

// The USB cameras with a video-class interface, in registry order, as UVC capture devices.
// Takes the bus's hot-plug handler: arrivals and removals of cameras are posted as "Capture
// Device Was Connected Notification" and "Capture Device Was Disconnected Notification" with the
// unique ID. Thread: main.
class UvcCaptureDeviceProvider final : public CaptureDeviceProvider {
public:
    // The bus must outlive the provider.
    explicit UvcCaptureDeviceProvider(LibusbBus& bus);
    ~UvcCaptureDeviceProvider() override;
    UvcCaptureDeviceProvider(const UvcCaptureDeviceProvider&) = delete;
    UvcCaptureDeviceProvider& operator=(const UvcCaptureDeviceProvider&) = delete;

    std::vector<CaptureDevicePtr> videoDevices() override;

private:
    void onHotplug(const UsbDeviceInfo& device, bool arrived);

    LibusbBus& bus_;
    std::map<std::string, std::shared_ptr<UvcCaptureDevice>> devices_;
};

} // namespace kelvarion

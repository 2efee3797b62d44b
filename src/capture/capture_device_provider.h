#pragma once

#include "capture/capture_device.h"

#include <vector>

namespace kelvarion {

// The capture devices the platform knows, in its order. A device stays the same object while it
// is connected; connection and removal are posted as "Capture Device Was Connected Notification"
// and "Capture Device Was Disconnected Notification" (object: the unique ID) on the main thread.
// Thread: main.
class CaptureDeviceProvider {
public:
    virtual ~CaptureDeviceProvider() = default;
    virtual std::vector<CaptureDevicePtr> videoDevices() = 0;
};

} // namespace kelvarion

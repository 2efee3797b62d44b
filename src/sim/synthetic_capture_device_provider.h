#pragma once

#include "capture/capture_device_provider.h"
#include "sim/synthetic_capture_device.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelvarion::sim {

class SimulatedUsbBus;

// The capture devices of the simulated cameras. A camera on the simulated USB bus gets its video
// side by location ID, with the unique ID made from its USB record, so the capture controller
// finds it as it finds a real one; devices not on the bus may be added with any unique ID.
// Removals are posted as "Capture Device Was Disconnected Notification" (and arrivals as "...
// Was Connected ...") on the main thread. Thread: main.
class SyntheticCaptureDeviceProvider final : public CaptureDeviceProvider {
public:
    // bus: where paired cameras live; it must outlive the provider.
    explicit SyntheticCaptureDeviceProvider(SimulatedUsbBus* bus = nullptr);
    ~SyntheticCaptureDeviceProvider() override;

    // The video side of the bus's camera at this location; nullptr when the bus has none there.
    std::shared_ptr<SyntheticCaptureDevice> attachVideo(std::uint32_t locationId,
                                                        SyntheticVideoOptions options = {});
    // A device of its own, listed after the ones before it.
    std::shared_ptr<SyntheticCaptureDevice> addDevice(QString uniqueId, QString name,
                                                      SyntheticVideoOptions options = {});
    // A device that arrives while the application runs: listed and announced.
    void plug(std::shared_ptr<SyntheticCaptureDevice> device);
    // The camera is unplugged: its video stops, its bus device goes, the removal is posted.
    void unplug(const std::shared_ptr<SyntheticCaptureDevice>& device);

    std::vector<CaptureDevicePtr> videoDevices() override;

private:
    struct Entry {
        std::shared_ptr<SyntheticCaptureDevice> device;
        std::optional<std::uint32_t> locationId;
    };
    void add(Entry entry);
    void removed(SyntheticCaptureDevice* device);

    SimulatedUsbBus* bus_;
    std::vector<Entry> entries_;
    // Context of the devices' scripted unplugs: they find the provider gone with it.
    QObject context_;
};

} // namespace kelvarion::sim

#include "camera/led_control.h"

#include "platform/usb/usb_bus.h"

namespace kelvarion {

namespace {

// The view of a camera's control channel that LEDControl lends out. Closing it cuts off every
// borrower at once without touching the camera connection, which the video capture may still
// use. Thread: main.
class LentControlChannel final : public ControlChannel {
public:
    explicit LentControlChannel(DeviceInterface channel)
        : channel_(std::move(channel)) {}

    int send(const ControlRequest& request, std::span<std::uint8_t> data) override {
        if (!channel_)
            return usbstatus::kNotOpen;
        return channel_->send(request, data);
    }
    bool isOpen() const override { return channel_ && channel_->isOpen(); }
    void close() override { channel_.reset(); }

private:
    DeviceInterface channel_;
};

} // namespace

LEDControl::LEDControl(UsbBus* bus, Pauser& pauser)
    : bus_(bus)
    , pauser_(pauser) {
}

LEDControl::~LEDControl() {
    closeDeviceInterface();
}

int LEDControl::openDeviceInterfaceForVID(int vendorID, int productID,
                                          std::uint32_t usbLocationID) {
    orvaKestVendorID_ = vendorID;
    orvaKestProductID_ = productID;
    closeDeviceInterface();
    if (!bus_)
        return kNoBus;

    int openFailure = 0;
    for (const UsbDeviceInfo& device : bus_->devices()) {
        if (int(device.vendorId) != vendorID || int(device.productId) != productID)
            continue;
        const std::uint32_t location = device.locationId();
        if (usbLocationID != 0 && location != usbLocationID)
            continue;
        int status = usbstatus::kIoError;
        std::shared_ptr<CameraConnection> connection = bus_->open(device, &status);
        DeviceInterface channel = connection ? connection->controlChannel() : nullptr;
        if (!channel) {
            // Like a device whose interface cannot be made: try the next one, and report why
            // none was kept.
            openFailure = status != usbstatus::kSuccess ? status : usbstatus::kIoError;
            continue;
        }
        connection_ = std::move(connection);
        deviceInterface_ = std::make_shared<LentControlChannel>(std::move(channel));
        orvaKestUSBLocationID_ = location;
        return 0;
    }
    return openFailure != 0 ? openFailure : kNoInterfaceKept;
}

int LEDControl::closeDeviceInterface() {
    if (!deviceInterface_)
        return 0;
    deviceInterface_->close();
    deviceInterface_.reset();
    connection_.reset();
    return 0;
}

} // namespace kelvarion

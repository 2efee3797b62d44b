#include "camera/led_control.h"

#include "platform/system_log.h"
#include "platform/usb/usb_bus.h"

namespace kelvarion {

namespace {

// The view of a camera's control channel that LEDControl lends out. Closing it cuts off every
// borrower at once without touching the camera connection, which the video capture may still
// use. After a time-out it refuses every request without sending it and reports itself closed;
// stoppedAnswering runs once, at the first time-out. Thread: main.
class LentControlChannel final : public ControlChannel {
public:
    LentControlChannel(DeviceInterface channel, std::function<void()> stoppedAnswering)
        : channel_(std::move(channel))
        , stoppedAnswering_(std::move(stoppedAnswering)) {}

    int send(const ControlRequest& request, std::span<std::uint8_t> data) override {
        if (!channel_)
            return usbstatus::kNotOpen;
        if (!answering_)
            return usbstatus::kNotAnswering;
        const int status = channel_->send(request, data);
        if (status == usbstatus::kTimeout) {
            answering_ = false;
            if (stoppedAnswering_)
                stoppedAnswering_();
        }
        return status;
    }
    bool isOpen() const override { return answering_ && channel_ && channel_->isOpen(); }
    void close() override { channel_.reset(); }
    bool answering() const { return answering_; }

private:
    DeviceInterface channel_;
    std::function<void()> stoppedAnswering_;
    bool answering_ = true;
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
        deviceInterface_ = std::make_shared<LentControlChannel>(
            std::move(channel), [this] { cameraStoppedAnswering(); });
        orvaKestUSBLocationID_ = location;
        return 0;
    }
    return openFailure != 0 ? openFailure : kNoInterfaceKept;
}

bool LEDControl::cameraAnswering() const {
    const auto* lent = static_cast<const LentControlChannel*>(deviceInterface_.get());
    return !lent || lent->answering();
}

void LEDControl::setNotAnsweringHandler(std::function<void()> handler) {
    notAnsweringHandler_ = std::move(handler);
}

void LEDControl::cameraStoppedAnswering() {
    systemLogFormat("The camera %04x:%04x at location 0x%08x stopped answering: no more requests "
                    "go to it until it is set up again",
                    orvaKestVendorID_, orvaKestProductID_, orvaKestUSBLocationID_);
    if (notAnsweringHandler_)
        notAnsweringHandler_();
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

// The camera on the guest's real USB stack: the emulated camera attached through vhci-hcd,
// reached through usbfs, libusb and libuvc exactly as the application reaches a camera.
#include "camera/find_connected_cameras.h"
#include "camera/led_control.h"
#include "camera/zoq_vex_axi_control.h"
#include "camera_model.h"
#include "camera_profile.h"
#include "capture/frame_decoder.h"
#include "platform/usb/libusb_bus.h"
#include "platform/usb/libusb_camera_connection.h"
#include "request_transcript.h"
#include "rig_environment.h"
#include "sim/simulated_control_channel.h"
#include "test_pattern_source.h"
#include "vhci_port.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace kelvarion {
namespace {

using namespace std::chrono_literals;

// A step of a long test, on the log at once: if the process dies, the log shows where.
void progress(const char* step) {
    std::printf("  %s\n", step);
    std::fflush(stdout);
}

// Runs the event loop (hot-plug events reach the main thread through it) until the condition
// holds or the time is up.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Copies the frames libuvc hands over; decoding happens afterwards, so that the callback never
// lags and libuvc has no reason to drop a frame.
class FrameLog {
public:
    struct Frame {
        QByteArray bytes;
        int width = 0;
        int height = 0;
        bool mjpeg = false;
    };

    void add(const UvcStreamFrame& f) {
        std::lock_guard lock(mutex_);
        last_ = std::chrono::steady_clock::now();
        if (frames_.empty()) {
            first_ = last_;
        }
        frames_.push_back(
            {QByteArray(reinterpret_cast<const char*>(f.data), static_cast<qsizetype>(f.size)),
             f.width, f.height, f.mjpeg});
        changed_.notify_all();
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return frames_.size() >= count; });
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return frames_.size();
    }
    std::vector<Frame> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    double seconds() const {
        std::lock_guard lock(mutex_);
        return std::chrono::duration<double>(last_ - first_).count();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Frame> frames_;
    std::chrono::steady_clock::time_point first_, last_;
};

int stampOf(const QImage& image) {
    return emu::TestPatternSource::readStamp(
        image.width(), image.height(), [&](int x, int y) { return qGray(image.pixel(x, y)); });
}

std::string describeFrames(const std::vector<int>& stamps) {
    std::string text;
    for (int s : stamps) {
        text += (text.empty() ? "" : " ") + std::to_string(s);
    }
    return text;
}

// The requests of an in-process transcript, without its pauses (the wire does not carry them).
std::vector<std::string> requestLines(const sim::Transcript& transcript) {
    std::vector<std::string> lines;
    for (const sim::Transcript::Entry& e : transcript.entries()) {
        if (!e.isPause) {
            lines.push_back(sim::Transcript::describe(e));
        }
    }
    return lines;
}

// Empty when equal; otherwise where and how the two transcripts part.
std::string transcriptDifference(const std::vector<std::string>& overUsb,
                                 const std::vector<std::string>& inProcess) {
    std::size_t i = 0;
    while (i < overUsb.size() && i < inProcess.size() && overUsb[i] == inProcess[i]) {
        ++i;
    }
    if (i == overUsb.size() && i == inProcess.size()) {
        return {};
    }
    const auto at = [](const std::vector<std::string>& v, std::size_t n) {
        return n < v.size() ? v[n] : std::string("(no request)");
    };
    std::string text = "the camera on the USB stack saw " + std::to_string(overUsb.size()) +
                       " requests, the simulated camera " + std::to_string(inProcess.size()) +
                       "; first difference at request " + std::to_string(i + 1) + ":\n" +
                       "  over USB:   " + at(overUsb, i) + "\n" +
                       "  in process: " + at(inProcess, i) + "\n";
    if (i > 0) {
        text += "  after:      " + inProcess[i - 1] + "\n";
    }
    return text;
}

class HardwareCamera : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto env = RigEnvironment::fromEnvironment(&error);
        ASSERT_TRUE(env) << error;
        env_ = *env;
        profile_ = emu::defaultCameraProfile(env_.transfer);
        ASSERT_TRUE(bus_.isAvailable()) << "libusb could not start in the guest";
    }

    // The emulated camera as the bus lists it.
    std::optional<UsbDeviceInfo> camera() {
        for (const UsbDeviceInfo& d : bus_.devices()) {
            if (d.vendorId == profile_.vendorId && d.productId == profile_.productId) {
                return d;
            }
        }
        return std::nullopt;
    }

    std::shared_ptr<LibusbCameraConnection> openCamera() {
        const std::optional<UsbDeviceInfo> info = camera();
        if (!info) {
            ADD_FAILURE() << "the emulated camera is not on the bus";
            return nullptr;
        }
        int status = 0;
        auto connection = bus_.openConnection(*info, &status);
        EXPECT_TRUE(connection) << "opening the camera failed with status " << status;
        return connection;
    }

    // Streams the format and returns the stamps of the frames, every frame decoded.
    std::vector<int> stream(LibusbCameraConnection& connection, const UvcStreamRequest& request,
                            std::size_t frames) {
        FrameLog log;
        const int status =
            connection.startStreaming(request, [&](const UvcStreamFrame& f) { log.add(f); });
        if (status != 0) {
            ADD_FAILURE() << "startStreaming failed with status " << status;
            return {};
        }
        const bool enough = log.waitFor(frames, 20s);
        connection.stopStreaming();
        EXPECT_TRUE(enough) << "only " << log.count() << " of " << frames
                            << " frames arrived within 20 s";
        std::printf("  %zu frames of %dx%d %s in %.2f s\n", log.count(), request.width,
                    request.height, request.mjpeg ? "MJPEG" : "YUYV", log.seconds());
        std::fflush(stdout);
        FrameDecoder decoder;
        std::vector<int> stamps;
        for (const FrameLog::Frame& f : log.frames()) {
            EXPECT_EQ(f.mjpeg, request.mjpeg);
            EXPECT_EQ(f.width, request.width);
            EXPECT_EQ(f.height, request.height);
            const QImage image = f.mjpeg ? decoder.decodeJpeg(f.bytes)
                                         : decoder.decodeYuyv(f.bytes, f.width, f.height);
            if (image.isNull()) {
                ADD_FAILURE() << "frame " << stamps.size() << " (" << f.bytes.size()
                              << " bytes) does not decode";
                stamps.push_back(-1);
                continue;
            }
            EXPECT_EQ(image.size(), QSize(request.width, request.height));
            stamps.push_back(stampOf(image));
        }
        return stamps;
    }

    RigEnvironment env_;
    emu::CameraProfile profile_;
    LibusbBus bus_;
};

TEST_F(HardwareCamera, IsFoundWithItsUsbDeviceRecord) {
    const std::optional<SysfsUsbDevice> sysfs = findInSysfs(profile_.vendorId, profile_.productId);
    ASSERT_TRUE(sysfs) << "the kernel does not list the emulated camera in sysfs";

    QVariantList cameras;
    ASSERT_TRUE(findConnectedCameras(bus_, cameras));
    ASSERT_EQ(cameras.size(), 1);
    const QVariantMap record = cameras.front().toMap();
    EXPECT_EQ(record.value("QeltVendorID").toInt(), KELVARION_USB_VENDOR_ID);
    EXPECT_EQ(record.value("QeltProductID").toInt(), profile_.productId);
    EXPECT_EQ(record.value("QeltUSBLocationID").toUInt(),
              makeUsbLocationId(sysfs->busNumber, sysfs->portPath))
        << "device " << sysfs->name;
    EXPECT_EQ(record.value("QeltUSBProductName").toString().toStdString(), profile_.productName);
    EXPECT_EQ(sysfs->product, profile_.productName);
}

TEST_F(HardwareCamera, DeviceInterfaceOpensAndAnswers) {
    const std::optional<UsbDeviceInfo> info = camera();
    ASSERT_TRUE(info);
    LEDControl led(&bus_);
    ASSERT_EQ(
        led.openDeviceInterfaceForVID(profile_.vendorId, profile_.productId, info->locationId()),
        0);
    const DeviceInterface device = led.getDeviceInterface();
    ASSERT_TRUE(device && device->isOpen());
    std::uint8_t gpio[1] = {0xAA};
    EXPECT_EQ(LEDControl::readLEDControl(device, 0x1005, gpio), 0);
    EXPECT_EQ(led.closeDeviceInterface(), 0);
    EXPECT_FALSE(device->isOpen());
}

// The lighting start's sequence on the microcontroller object: measurement support, the full
// initialisation, the features byte and, when it asks for one, the lens base value.
std::uint8_t startMicrocontroller(ZoqVexAxiControl& control, int pid) {
    if (ZoqVexAxiControl::supportsMeasurementFunctionality(pid)) {
        control.initMeasurementSupportForPID(pid);
    }
    control.initFeaturesForPID(pid);
    const std::uint8_t features = control.featuresAvailable(pid);
    if ((features & 0x08) != 0) {
        control.setV0(pid);
    }
    return features;
}

TEST_F(HardwareCamera, MicrocontrollerInitialisationMatchesTheSimulatedCamera) {
    const std::optional<UsbDeviceInfo> info = camera();
    ASSERT_TRUE(info);
    const int pid = profile_.productId;
    LEDControl led(&bus_);
    ASSERT_EQ(led.openDeviceInterfaceForVID(profile_.vendorId, pid, info->locationId()), 0);
    const std::size_t before = emu::RequestTranscript::readFile(env_.transcriptPath).size();
    std::uint8_t usbFeatures = 0;
    {
        ZoqVexAxiControl control(led.getDeviceInterface());
        usbFeatures = startMicrocontroller(control, pid);
        control.closeDevice();
    }
    const std::vector<std::string> overUsb =
        emu::RequestTranscript::readFile(env_.transcriptPath, before);
    led.closeDeviceInterface();

    const std::unique_ptr<sim::SimulatedCamera> model = emu::makeCameraModel(profile_.productId);
    auto channel = std::make_shared<sim::SimulatedControlChannel>(*model);
    std::uint8_t simulatedFeatures = 0;
    {
        ZoqVexAxiControl control(channel, model->pauser());
        simulatedFeatures = startMicrocontroller(control, pid);
        control.closeDevice();
    }
    const std::vector<std::string> inProcess = requestLines(model->transcript());

    ASSERT_FALSE(inProcess.empty());
    const std::string difference = transcriptDifference(overUsb, inProcess);
    EXPECT_TRUE(difference.empty()) << difference;
    EXPECT_EQ(usbFeatures, simulatedFeatures);
}

TEST_F(HardwareCamera, StreamsMjpegFramesThatDecodeWithoutGaps) {
    auto connection = openCamera();
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->hasVideo());
    const std::vector<int> stamps = stream(*connection, {true, 640, 480, 30}, 45);
    ASSERT_GE(stamps.size(), 45u);
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        ASSERT_EQ(stamps[i], (stamps[i - 1] + 1) & 0xffff)
            << "frames arrived out of sequence: " << describeFrames(stamps);
    }
    connection->close();
}

TEST_F(HardwareCamera, SwitchesBetweenMjpegAndYuvFormats) {
    auto connection = openCamera();
    ASSERT_TRUE(connection);
    const std::vector<int> mjpeg = stream(*connection, {true, 320, 240, 30}, 10);
    const std::vector<int> yuv = stream(*connection, {false, 320, 240, 30}, 10);
    const std::vector<int> back = stream(*connection, {true, 640, 480, 15}, 5);
    for (const auto* stamps : {&mjpeg, &yuv, &back}) {
        ASSERT_FALSE(stamps->empty());
        for (int s : *stamps) {
            EXPECT_GE(s, 0) << "a frame carries no readable frame number";
        }
    }
    connection->close();
}

// Last: the camera goes away while it streams, and comes back.
TEST_F(HardwareCamera, UnpluggedWhileStreamingEndsCleanlyAndIsFoundAgainWhenPluggedIn) {
    std::vector<std::pair<UsbDeviceInfo, bool>> events;
    bus_.setHotplugHandler(
        [&](const UsbDeviceInfo& d, bool arrived) { events.emplace_back(d, arrived); });
    const auto seen = [&](bool arrived) {
        for (const auto& [d, a] : events) {
            if (a == arrived && d.vendorId == profile_.vendorId &&
                d.productId == profile_.productId) {
                return true;
            }
        }
        return false;
    };
    const std::optional<UsbDeviceInfo> before = camera();
    ASSERT_TRUE(before);

    auto connection = openCamera();
    ASSERT_TRUE(connection);
    FrameLog log;
    ASSERT_EQ(connection->startStreaming({true, 640, 480, 30},
                                         [&](const UvcStreamFrame& f) { log.add(f); }),
              0);
    ASSERT_TRUE(log.waitFor(5, 15s)) << "the stream did not start";

    progress("streaming; unplugging the camera");
    std::string error;
    const int port = VhciPort::portOf(sysfsDeviceName(before->busNumber, before->portPath), &error);
    ASSERT_GE(port, 0) << error;
    ASSERT_TRUE(VhciPort::detach(port, &error)) << error;
    EXPECT_TRUE(waitUntil([&] { return seen(false); }, 10s)) << "no hot-plug removal within 10 s";
    EXPECT_TRUE(waitUntil([&] { return !camera(); }, 10s)) << "the camera is still listed";

    // The stream ends: no frames any more, and stopping returns.
    const std::size_t atUnplug = log.count();
    std::this_thread::sleep_for(500ms);
    EXPECT_LE(log.count(), atUnplug + 1) << "frames kept arriving after the unplug";
    progress("unplugged; stopping the stream");
    auto stopped = std::async(std::launch::async, [&] { connection->stopStreaming(); });
    if (stopped.wait_for(10s) != std::future_status::ready) {
        std::fprintf(stderr, "FATAL: stopStreaming() did not return within 10 s after the "
                             "camera was unplugged\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    progress("stream stopped; closing the connection of the unplugged camera");
    connection->close();
    connection.reset();

    progress("closed; plugging the camera in again");
    ASSERT_GE(VhciPort::attach(env_.serverPort, env_.remoteBusId, &error), 0) << error;
    EXPECT_TRUE(waitUntil([&] { return seen(true); }, 15s))
        << "no hot-plug arrival within 15 s of plugging the camera in again";
    ASSERT_TRUE(waitUntil([&] { return camera().has_value(); }, 10s));
    QVariantList cameras;
    ASSERT_TRUE(findConnectedCameras(bus_, cameras));
    EXPECT_EQ(cameras.front().toMap().value("QeltProductID").toInt(), profile_.productId);

    // And it works again.
    auto again = openCamera();
    ASSERT_TRUE(again);
    EXPECT_FALSE(stream(*again, {true, 640, 480, 30}, 5).empty());
    again->close();
}

} // namespace
} // namespace kelvarion

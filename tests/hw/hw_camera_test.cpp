// The camera on the guest's real USB stack: the emulated camera attached through vhci-hcd,
// reached through usbfs, libusb and libuvc exactly as the application reaches a camera.
#include "camera/auto_exposure.h"
#include "camera/camera_setup.h"
#include "camera/capture_button_poller.h"
#include "camera/find_connected_cameras.h"
#include "camera/led_control.h"
#include "camera/zoq_vex_axi_control.h"
#include "camera_model.h"
#include "camera_profile.h"
#include "capture/capture_device_format.h"
#include "capture/frame_decoder.h"
#include "capture/kelvarion_av_controller.h"
#include "capture/uvc/uvc_capture_device_provider.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"
#include "platform/usb/libusb_bus.h"
#include "request_transcript.h"
#include "rig_environment.h"
#include "sim/simulated_control_channel.h"
#include "snapshot/snapshot_controller.h"
#include "time_code_reader.h"
#include "vhci_port.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
    // A steady clock keeps the limit right even if the system time is changed meanwhile.
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // limit of 0. A condition that is never true simply keeps the events running for the whole
    // limit, which the button test uses as a pause.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        // processEvents() returns as soon as nothing is pending, so the sleep is what keeps this
        // loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Fails the run with a readable message when a step that must return does not; a hung stream
// stop would otherwise end only by the rig's time limit.
class Watchdog {
public:
    // The limit runs from construction to destruction, so the guarded step belongs in the
    // watchdog's own scope.
    Watchdog(const char* step, std::chrono::seconds limit)
        : thread_([this, step, limit] {
            std::unique_lock lock(mutex_);
            // The predicate covers spurious wake-ups and also a step so quick that the destructor
            // runs before this thread first waits: finished_ is then already true and the wait
            // ends at once.
            if (!done_.wait_for(lock, limit, [&] { return finished_; })) {
                std::fprintf(stderr, "FATAL: %s did not return within %lld s\n", step,
                             static_cast<long long>(limit.count()));
                std::fflush(stderr);
                // Leaves without running destructors or exit handlers, which could block on the
                // very step that hangs. It need not flush the streams, hence the flush before it.
                std::_Exit(1);
            }
        }) {}
    ~Watchdog() {
        {
            // Setting the flag under the mutex keeps the change from falling between the thread's
            // test and its wait, where the notification would be lost. The join then makes sure
            // that the thread does not outlive the members it uses.
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    // Declared last and so constructed last: the thread starts at once and uses the mutex, the
    // condition variable and the flag above.
    std::thread thread_;
};

// Keeps the frames the capture device hands over; decoding happens afterwards, so that the
// handler never lags and libuvc has no reason to drop a frame.
class FrameLog {
public:
    // Takes over the frame pointer and stores it, nothing more. The first frame alone sets first_,
    // so seconds() runs from the first arrival to the last.
    void add(RawFramePtr frame) {
        std::lock_guard lock(mutex_);
        last_ = std::chrono::steady_clock::now();
        if (frames_.empty()) {
            first_ = last_;
        }
        frames_.push_back(std::move(frame));
        changed_.notify_all();
    }
    // Waits until `count` frames of this kind and size arrived.
    bool waitFor(std::size_t count, PixelKind kind, int width, int height,
                 std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        // Counts matching frames in the whole log, including those that arrived before the call.
        // Frames of another format do not count, so after a switch the wait ends only when the new
        // format really arrives.
        return changed_.wait_for(lock, limit, [&] {
            return std::count_if(frames_.begin(), frames_.end(), [&](const RawFramePtr& f) {
                       return f->kind == kind && f->width == width && f->height == height;
                   }) >= static_cast<std::ptrdiff_t>(count);
        });
    }
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return frames_.size();
    }
    // Copies the list of pointers, so the log can go on growing while the caller decodes.
    std::vector<RawFramePtr> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // Gives 0 for an empty log or a single frame, as both time points are then equal. For n frames
    // it spans n - 1 intervals.
    double seconds() const {
        std::lock_guard lock(mutex_);
        return std::chrono::duration<double>(last_ - first_).count();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<RawFramePtr> frames_;
    std::chrono::steady_clock::time_point first_, last_;
};

// The frame numbers of the frames, every one decoded through the capture layer's decoder; -1
// for a frame that does not decode or whose time code is unreadable (with a failure).
std::vector<std::int64_t> frameNumbers(const std::vector<RawFramePtr>& frames) {
    FrameDecoder decoder;
    // A log can hold several sizes after a format switch; each size gets one reader, made on first
    // use and then kept.
    std::map<std::pair<int, int>, std::unique_ptr<TimeCodeReader>> readers;
    std::vector<std::int64_t> numbers;
    for (const RawFramePtr& f : frames) {
        const QImage image = decoder.decode(*f);
        // A failed decode gives an empty image, so this one test covers both a failure and a wrong
        // size. The -1 is still added so that numbers[i] belongs to frames[i].
        if (image.size() != QSize(f->width, f->height)) {
            ADD_FAILURE() << "frame " << f->sequence << " (" << f->width << "x" << f->height << ", "
                          << f->bytes.size() << " bytes) does not decode";
            numbers.push_back(-1);
            continue;
        }
        auto& reader = readers[{f->width, f->height}];
        if (!reader) {
            reader = std::make_unique<TimeCodeReader>(f->width, f->height);
        }
        const std::int64_t n = reader->read([&](int x, int y) { return qGray(image.pixel(x, y)); });
        EXPECT_GE(n, 0) << "frame " << f->sequence << " carries no readable time code";
        numbers.push_back(n);
    }
    return numbers;
}

std::string describeFrames(const std::vector<std::int64_t>& numbers) {
    std::string text;
    for (std::int64_t n : numbers) {
        text += (text.empty() ? "" : " ") + std::to_string(n);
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
    // Walks the part that both lists share. For lists of 5 and 7 requests that agree in the first
    // 5, i stops at 5, and the text names request 6 with (no request) on the shorter side.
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
    // The last request that both cameras saw shows where in the sequence they part; there is none
    // when the very first one differs.
    if (i > 0) {
        text += "  after:      " + inProcess[i - 1] + "\n";
    }
    return text;
}

// Common ground for the tests on the emulated camera. SetUp reads the rig's settings and picks the
// camera profile for their transfer kind, so the tests take the expected ids, names and formats
// from profile_. The helpers find the camera by vendor and product id and then pass its bus
// location on to the other layers. gtest makes a new fixture, and with it a new LibusbBus, for
// each test.
class HardwareCamera : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto env = RigEnvironment::fromEnvironment(&error);
        // A fatal failure in SetUp makes gtest skip the test body, so a running test can rely on
        // env_ and profile_.
        ASSERT_TRUE(env) << error;
        env_ = *env;
        profile_ = emu::defaultCameraProfile(env_.transfer);
        ASSERT_TRUE(bus_.isAvailable()) << "libusb could not start in the guest";
    }

    // The emulated camera as the bus lists it.
    std::optional<UsbDeviceInfo> camera() {
        // The first match wins, so the rig is expected to have one such camera. The result is a
        // copy made at the time of the call and does not follow a later unplug.
        for (const UsbDeviceInfo& d : bus_.devices()) {
            if (d.vendorId == profile_.vendorId && d.productId == profile_.productId) {
                return d;
            }
        }
        return std::nullopt;
    }

    // Keeps the emulated camera's device interface in led.
    void openDeviceInterface(LEDControl& led) {
        const std::optional<UsbDeviceInfo> info = camera();
        // An ASSERT leaves only this helper, which is why the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(info);
        ASSERT_EQ(led.openDeviceInterfaceForVID(profile_.vendorId, profile_.productId,
                                                info->locationId()),
                  0);
    }

    // The camera as the capture layer lists it.
    std::shared_ptr<CaptureDevice> captureDevice(UvcCaptureDeviceProvider& provider) {
        // Returns null both when the bus does not list the camera and when the provider does not;
        // the unplug test uses this to check that the camera is gone.
        const std::optional<UsbDeviceInfo> info = camera();
        if (!info) {
            return nullptr;
        }
        // The id is built from location, vendor and product, so it picks out this very camera and
        // not another of the same product at a different port.
        const QString id =
            captureDeviceUniqueId(info->locationId(), info->vendorId, info->productId);
        for (const CaptureDevicePtr& d : provider.videoDevices()) {
            if (d->uniqueID() == id) {
                return d;
            }
        }
        return nullptr;
    }

    // Gives the position in formats(), the index that setActiveFormat() takes, or -1 if no format
    // matches.
    static int formatIndex(const CaptureDevice& device, PixelKind kind, int width, int height) {
        const std::vector<CaptureDeviceFormat> formats = device.formats();
        for (std::size_t i = 0; i < formats.size(); ++i) {
            if (formats[i].kind == kind && formats[i].width == width &&
                formats[i].height == height) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Makes the format of this kind and size the device's active one.
    static void selectFormat(CaptureDevice& device, PixelKind kind, int width, int height) {
        const int index = formatIndex(device, kind, width, height);
        ASSERT_GE(index, 0) << "the camera lists no " << width << "x" << height << " format";
        ASSERT_TRUE(device.lockForConfiguration());
        // EXPECT and not ASSERT, so that a refused format still reaches the unlock below.
        EXPECT_TRUE(device.setActiveFormat(index));
        device.unlockForConfiguration();
    }

    static void report(const FrameLog& log, const char* what) {
        std::printf("  %zu frames (%s) in %.2f s\n", log.count(), what, log.seconds());
        std::fflush(stdout);
    }

    RigEnvironment env_;
    emu::CameraProfile profile_;
    // Tests pass this bus to their LEDControl and provider objects; as a fixture member it
    // outlives those locals.
    LibusbBus bus_;
};

TEST_F(HardwareCamera, IsFoundWithItsUsbDeviceRecord) {
    // The kernel's own view of the device gives a location that does not come through libusb, to
    // compare with the record below.
    const std::optional<SysfsUsbDevice> sysfs = findInSysfs(profile_.vendorId, profile_.productId);
    ASSERT_TRUE(sysfs) << "the kernel does not list the emulated camera in sysfs";

    QVariantList cameras;
    ASSERT_TRUE(findConnectedCameras(bus_, cameras));
    // Exactly one is required, so the record examined below must be the emulated camera's.
    ASSERT_EQ(cameras.size(), 1);
    const QVariantMap record = cameras.front().toMap();
    EXPECT_EQ(record.value("QeltVendorID").toInt(), KELVARION_USB_VENDOR_ID);
    EXPECT_EQ(record.value("QeltProductID").toInt(), profile_.productId);
    // The location id must be the same whether it is built from the sysfs bus number and port path
    // or reported by the bus layer, because the other tests open the camera by it.
    EXPECT_EQ(record.value("QeltUSBLocationID").toUInt(),
              makeUsbLocationId(sysfs->busNumber, sysfs->portPath))
        << "device " << sysfs->name;
    EXPECT_EQ(record.value("QeltUSBProductName").toString().toStdString(), profile_.productName);
    EXPECT_EQ(sysfs->product, profile_.productName);
}

TEST_F(HardwareCamera, DeviceInterfaceOpensAndAnswers) {
    LEDControl led(&bus_);
    ASSERT_NO_FATAL_FAILURE(openDeviceInterface(led));
    const DeviceInterface device = led.getDeviceInterface();
    ASSERT_TRUE(device && device->isOpen());
    std::uint8_t gpio[1] = {0xAA};
    EXPECT_EQ(LEDControl::readLEDControl(device, 0x1005, gpio), 0);
    EXPECT_EQ(led.closeDeviceInterface(), 0);
    // The handle fetched before the close reports the closed state too, so code that still holds
    // it can tell.
    EXPECT_FALSE(device->isOpen());
}

// A camera may answer with fewer bytes than asked for (here its 18-byte device descriptor, asked
// for with 64): the bytes that arrived come back as a success, the rest keep the caller's
// presets.
TEST_F(HardwareCamera, AShortAnswerHandsBackTheBytesThatArrived) {
    LEDControl led(&bus_);
    ASSERT_NO_FATAL_FAILURE(openDeviceInterface(led));
    std::array<std::uint8_t, 64> answer;
    answer.fill(0xEE);
    // This is the standard GET_DESCRIPTOR request for the device descriptor. Every USB device
    // answers it, so the test needs no control of the camera's own.
    constexpr ControlRequest kGetDeviceDescriptor{0x80, 0x06, 0x0100, 0x0000};
    ASSERT_EQ(led.getDeviceInterface()->send(kGetDeviceDescriptor, answer), usbstatus::kSuccess);
    EXPECT_EQ(answer[0], 18);
    EXPECT_EQ(answer[1], 0x01);
    // The descriptor has the vendor id at offsets 8 and 9 and the product id at 10 and 11, low
    // byte first.
    EXPECT_EQ(answer[8] | answer[9] << 8, profile_.vendorId);
    EXPECT_EQ(answer[10] | answer[11] << 8, profile_.productId);
    EXPECT_TRUE(std::all_of(answer.begin() + 18, answer.end(), [](std::uint8_t b) {
        return b == 0xEE;
    })) << "bytes beyond the answer changed";
}

// The lighting start's sequence on the microcontroller object: measurement support, the full
// initialisation, the features byte and, when it asks for one, the lens base value.
std::uint8_t startMicrocontroller(ZoqVexAxiControl& control, int pid) {
    // The run over USB and the simulated one both go through this function, so a difference
    // between their transcripts comes from the channel or the camera behind it and not from the
    // calls.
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
    ASSERT_TRUE(ZoqVexAxiControl::supportsVexLEDControl(pid) &&
                ZoqVexAxiControl::supportsMeasurementFunctionality(pid))
        << "the emulated product must be one with the microcontroller features";
    LEDControl led(&bus_);
    ASSERT_EQ(led.openDeviceInterfaceForVID(profile_.vendorId, pid, info->locationId()), 0);
    // The transcript may already hold requests, such as those of opening the camera. Its length at
    // this point marks where the lines of the initialisation begin.
    const std::size_t before = emu::RequestTranscript::readFile(env_.transcriptPath).size();
    std::uint8_t usbFeatures = 0;
    {
        // The scope ends before the transcript is read, here and in the simulated run, so anything
        // sent by closeDevice() or on destruction is compared as well.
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

    // Two empty transcripts would count as equal, so an empty one is ruled out first.
    ASSERT_FALSE(inProcess.empty());
    const std::string difference = transcriptDifference(overUsb, inProcess);
    EXPECT_TRUE(difference.empty()) << difference;
    EXPECT_EQ(usbFeatures, simulatedFeatures);
}

// Only in the rig's round whose camera stops answering after a few requests
// (camera_emulator --stop-answering-after): the request that times out is the last one the
// microcontroller's initialisation sends, so it ends after one time-out instead of one per
// request; a new set-up would be needed to reach the camera again.
TEST_F(HardwareCamera, ACameraThatStopsAnsweringCostsOneTimeOut) {
    // The rig sets this variable for the round concerned. In other rounds the test is skipped and
    // not passed, so the results do not claim a check that never ran.
    const char* silent = std::getenv("KELVARION_HW_STOPS_ANSWERING");
    if (silent == nullptr || std::string(silent) != "1") {
        GTEST_SKIP() << "the camera of this round answers";
    }
    const int pid = profile_.productId;
    LEDControl led(&bus_);
    int told = 0;
    // Counts how often the handler is told, since it should hear of the silent camera once and not
    // for each request refused afterwards.
    led.setNotAnsweringHandler([&] { ++told; });
    ASSERT_NO_FATAL_FAILURE(openDeviceInterface(led));
    const auto start = std::chrono::steady_clock::now();
    {
        ZoqVexAxiControl control(led.getDeviceInterface());
        // Made after control and so destroyed before it: the limit covers the initialisation but
        // not the destruction of control.
        Watchdog watchdog("the initialisation of a camera that stopped answering", 30s);
        startMicrocontroller(control, pid);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  initialisation ended after %.1f s\n", seconds);
    EXPECT_FALSE(led.cameraAnswering());
    EXPECT_EQ(told, 1);
    std::uint8_t gpio[1] = {0xAA};
    // This read comes before the transcript is fetched, so the check of the last line below also
    // shows that it was refused without reaching the camera.
    EXPECT_EQ(LEDControl::readLEDControl(led.getDeviceInterface(), 0x1005, gpio),
              usbstatus::kNotAnswering);

    // The whole file is read, not just a tail, so this test expects that no earlier request of the
    // round was left unanswered.
    const std::vector<std::string> lines = emu::RequestTranscript::readFile(env_.transcriptPath);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("!timeout") != std::string::npos;
                            }),
              1)
        << "requests left unanswered";
    EXPECT_NE(lines.back().find("!timeout"), std::string::npos)
        << "requests reached the camera after it stopped answering: " << lines.back();
}

TEST_F(HardwareCamera, CaptureLayerListsTheCameraWithItsFormats) {
    UvcCaptureDeviceProvider provider(bus_);
    const std::shared_ptr<CaptureDevice> device = captureDevice(provider);
    ASSERT_TRUE(device) << "the capture layer does not list the camera";
    EXPECT_EQ(device->localizedName().toStdString(), profile_.productName);
    EXPECT_TRUE(device->isConnected());
    ASSERT_TRUE(device->openForCapture());
    // The emulator's formats, in the order of its descriptors.
    struct Expected {
        PixelKind kind;
        int width, height;
        double fps;
    };
    std::vector<Expected> expected;
    for (const emu::FormatSpec& f : profile_.formats) {
        for (const emu::FrameSpec& frame : f.frames) {
            // The rate comes from the frame's first interval in units of 100 ns; an interval of
            // 333333 would give 30.00003. It is compared with the first range that the capture
            // layer reports.
            expected.push_back(
                {f.pixelFormat == emu::PixelFormat::Mjpeg ? PixelKind::Mjpeg : PixelKind::Yuyv,
                 frame.width, frame.height, 1e7 / frame.intervals.front()});
        }
    }
    const std::vector<CaptureDeviceFormat> formats = device->formats();
    ASSERT_EQ(formats.size(), expected.size());
    for (std::size_t i = 0; i < formats.size(); ++i) {
        // Adds the index to failures from this pass, as the checks below do not say which format
        // they are about.
        SCOPED_TRACE("format " + std::to_string(i));
        EXPECT_EQ(formats[i].kind, expected[i].kind);
        EXPECT_EQ(formats[i].width, expected[i].width);
        EXPECT_EQ(formats[i].height, expected[i].height);
        EXPECT_NEAR(highestRateOfFirstRange(formats[i]), expected[i].fps, 0.01);
    }
}

TEST_F(HardwareCamera, StreamsMjpegFramesThatDecodeWithoutGaps) {
    UvcCaptureDeviceProvider provider(bus_);
    const std::shared_ptr<CaptureDevice> device = captureDevice(provider);
    ASSERT_TRUE(device && device->openForCapture());
    selectFormat(*device, PixelKind::Mjpeg, 640, 480);
    FrameLog log;
    ASSERT_TRUE(device->startStreaming([&](RawFramePtr f) { log.add(std::move(f)); }));
    // The result is kept and asserted only after stopStreaming(). Leaving the test here would
    // destroy the log while the stream is running and its handler still refers to it.
    const bool enough = log.waitFor(45, PixelKind::Mjpeg, 640, 480, 20s);
    device->stopStreaming();
    // Reported before the checks, so the log shows how many frames came, and how fast, even when
    // there were too few.
    report(log, "640x480 MJPEG");
    ASSERT_TRUE(enough) << "only " << log.count() << " frames arrived within 20 s";

    const std::vector<std::int64_t> numbers = frameNumbers(log.frames());
    // Each number is read from the picture itself, so a step other than 1 means a frame lost,
    // repeated or out of order on its way from the source to the handler. The first number may be
    // anything.
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        ASSERT_EQ(numbers[i], numbers[i - 1] + 1)
            << "frames arrived out of sequence: " << describeFrames(numbers);
    }
}

TEST_F(HardwareCamera, SwitchesFormatWhileStreaming) {
    UvcCaptureDeviceProvider provider(bus_);
    const std::shared_ptr<CaptureDevice> device = captureDevice(provider);
    ASSERT_TRUE(device && device->openForCapture());
    selectFormat(*device, PixelKind::Mjpeg, 320, 240);
    FrameLog log;
    ASSERT_TRUE(device->startStreaming([&](RawFramePtr f) { log.add(std::move(f)); }));
    // EXPECT lets the test go on after a time-out, so that it still reaches stopStreaming() while
    // the log exists.
    EXPECT_TRUE(log.waitFor(10, PixelKind::Mjpeg, 320, 240, 20s));
    // The format changes without a stop by the caller: the device has to carry on streaming in the
    // new format with the same handler. The log is shared too, so waitFor() tells the formats
    // apart by kind and size.
    selectFormat(*device, PixelKind::Yuyv, 320, 240);
    EXPECT_TRUE(device->isStreaming());
    EXPECT_TRUE(log.waitFor(10, PixelKind::Yuyv, 320, 240, 20s))
        << "no YUV frames after the switch";
    selectFormat(*device, PixelKind::Mjpeg, 640, 480);
    EXPECT_TRUE(log.waitFor(5, PixelKind::Mjpeg, 640, 480, 20s))
        << "no MJPEG frames after the switch back";
    device->stopStreaming();
    report(log, "320x240 MJPEG, 320x240 YUV, 640x480 MJPEG");

    // The kinds follow the switches, and every frame decodes with a readable time code.
    std::vector<RawFramePtr> frames = log.frames();
    // Writes one letter for each run of equal frames, so m m m y y M becomes myM. A late frame of
    // the old format after the first switch would show up as mymyM.
    std::string kinds;
    for (const RawFramePtr& f : frames) {
        const char k = f->kind == PixelKind::Mjpeg ? (f->width == 320 ? 'm' : 'M') : 'y';
        if (kinds.empty() || kinds.back() != k) {
            kinds += k;
        }
    }
    EXPECT_EQ(kinds, "myM") << "m: 320x240 MJPEG, y: 320x240 YUV, M: 640x480 MJPEG";
    // Called for its checks alone: a frame that does not decode or has no readable time code is
    // recorded as a failure. The numbers are not compared in this test.
    frameNumbers(frames);
}

// The exposure window's requests of both modes: defaults, the switch to manual with its sensor
// reads, two shutter moves, the ISO and back to automatic.
void runExposureWindow(AutoExposure& exposure) {
    // Both objects go through the same calls in the same order, which is what allows a line by
    // line comparison. The shutter slider moves once before the switch to manual and twice after
    // it, so the same control is tried in both modes.
    exposure.sendDefaults();
    exposure.lumaShutterSliderMoved(150);
    exposure.changeMode(AutoExposure::kManual);
    exposure.setAutoExposureOff();
    exposure.lumaShutterSliderMoved(12);
    exposure.lumaShutterSliderMoved(14);
    exposure.isoSliderMoved(5);
    exposure.changeMode(AutoExposure::kAutomatic);
    exposure.setAutoExposureOn();
}

TEST_F(HardwareCamera, ExposureRequestsMatchTheSimulatedCamera) {
    const std::optional<UsbDeviceInfo> info = camera();
    ASSERT_TRUE(info);
    const int pid = profile_.productId;
    ASSERT_TRUE(AutoExposure::supportsAutoExposure(pid));
    LEDControl led(&bus_);
    ASSERT_EQ(led.openDeviceInterfaceForVID(profile_.vendorId, pid, info->locationId()), 0);
    // Taken after the device is opened, so that only the exposure requests are read back.
    const std::size_t before = emu::RequestTranscript::readFile(env_.transcriptPath).size();
    AutoExposure overUsb(pid, led.getDeviceInterface());
    runExposureWindow(overUsb);
    const std::vector<std::string> lines =
        emu::RequestTranscript::readFile(env_.transcriptPath, before);
    led.closeDeviceInterface();

    const std::unique_ptr<sim::SimulatedCamera> model = emu::makeCameraModel(profile_.productId);
    AutoExposure inProcess(pid, std::make_shared<sim::SimulatedControlChannel>(*model),
                           model->pauser());
    runExposureWindow(inProcess);
    const std::string difference = transcriptDifference(lines, requestLines(model->transcript()));
    EXPECT_TRUE(difference.empty()) << difference;
    // The shutter text is compared as well, so the two objects must agree in their own state and
    // not only in what they sent.
    EXPECT_EQ(overUsb.shutterString(), inProcess.shutterString());
    EXPECT_EQ(overUsb.exposureReadBack(), true);
}

// The capture button on the real USB stack: held down on the emulated camera, read by the
// 0.25 s poll through usbfs, each press takes one picture from the camera's video into the album.
TEST_F(HardwareCamera, AButtonPressTakesAPictureFromTheCameraVideo) {
    ASSERT_FALSE(env_.buttonFile.empty()) << "KELVARION_HW_BUTTON_FILE is not set";
    // The button counts as held while this file exists. The temporary stream closes at the end of
    // its statement, so the file is there on return, and removing a file that does not exist is no
    // error.
    const auto hold = [&](bool down) {
        if (down)
            std::ofstream(env_.buttonFile).put('1');
        else
            std::filesystem::remove(env_.buttonFile);
    };
    // Clears a file left by an earlier run, which would look like a press already under way.
    hold(false);
    const std::optional<UsbDeviceInfo> info = camera();
    ASSERT_TRUE(info);
    const int pid = profile_.productId;
    const CameraSetup setup =
        CameraSetup::forCamera(QString::fromStdString(profile_.productName), pid);
    ASSERT_TRUE(setup.snapKeySupported);

    ProcessState state;
    state.snapKeySupported = true;
    state.gpioMode = setup.gpioMode;
    // The album lies in a temporary folder that is deleted at the end, so the pictures counted
    // below can only be those of this test.
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Default/tn")));
    state.currentAlbumFolder.set(home.filePath(QStringLiteral("Default")));
    state.albumThumbnailFolder.set(home.filePath(QStringLiteral("Default/tn")));
    SettingsStore settings(home.filePath(QStringLiteral("settings.plist")));

    LEDControl led(&bus_);
    ASSERT_EQ(led.openDeviceInterfaceForVID(profile_.vendorId, pid, info->locationId()), 0);
    UvcCaptureDeviceProvider provider(bus_);
    CaptureSystem system(provider);
    const QVariantMap record{{QString::fromLatin1(names::kQeltVendorID), profile_.vendorId},
                             {QString::fromLatin1(names::kQeltProductID), pid},
                             {QString::fromLatin1(names::kQeltUSBLocationID), info->locationId()},
                             {QString::fromLatin1(names::kQeltUSBProductName),
                              QString::fromStdString(profile_.productName)}};
    KelvarionAVController av(record, -1, system);
    ASSERT_TRUE(av.selectedVideoDevice()) << "the capture layer does not take the camera";
    // The test has no window, so the pictures must come from the video without a view.
    av.setMicroscopeView(nullptr);

    struct NoLibrary final : SnapshotHost {
    } noLibrary;
    SnapshotController snapshots(noLibrary, state);
    // The path of a press: the poller emits snapshotRequested, the snapshot controller calls
    // captureImage(), the picture comes back in a notification, and processSnapshot() stores it in
    // the album. Only the outcome Saved raises the count, so a picture that was taken but not
    // stored fails the test.
    snapshots.setCaptureImage([&] { av.captureImage(); });
    // Atomic, so that the count holds whichever thread delivers the notification.
    std::atomic<int> saved{0};
    // Declared after the objects that its handler refers to, so it goes out of scope before them.
    ObserverRegistration captured(
        NotificationCenter::defaultCenter(), QString::fromLatin1(names::kImageCaptured),
        [&](const Notification& n) {
            if (snapshots.processSnapshot(n.object.value<QImage>(), {}, pid) ==
                SnapshotController::Outcome::Saved)
                ++saved;
        });
    QtScheduler scheduler;
    CaptureButtonPoller poller({&scheduler, &state, &settings, [&] { return &led; }, {}});
    QObject::connect(&poller, &CaptureButtonPoller::snapshotRequested,
                     [&](int channel) { snapshots.takeSnapshotFromChannel(channel); });
    // Called once here to set the polling going; the later polls need the event loop, which
    // waitUntil() runs.
    poller.snapKeySwitchTimer();

    const QDir album(state.currentAlbumFolder.get());
    // Two presses, so that the release between them is tested too: a poller that did not notice it
    // would take no second picture.
    for (int press = 1; press <= 2; ++press) {
        progress(press == 1 ? "pressing the camera button" : "pressing it again");
        hold(true);
        ASSERT_TRUE(waitUntil([&] { return saved == press; }, 10s))
            << "press " << press << " took no picture within 10 s";
        // Held for a second: still one picture.
        waitUntil([] { return false; }, 1s);
        // saved is the total so far, so it must equal the number of presses. A picture repeated
        // while the button is held would make it 2 after the first press.
        EXPECT_EQ(saved, press);
        hold(false);
        // A second of running events spans several polls of 0.25 s, so the release is seen before
        // the next press.
        waitUntil([] { return false; }, 1s);
    }
    // The poller stops first, so that no poll meets a closed device interface.
    poller.stop();
    av.closeVideoDevice();
    led.closeDeviceInterface();

    // The listing does not descend into folders, so anything in the tn folder for thumbnails is
    // not counted.
    const QStringList pictures = album.entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(pictures.size(), 2);
    for (const QString& name : pictures) {
        const QImage picture(album.filePath(name));
        EXPECT_FALSE(picture.isNull()) << name.toStdString();
        EXPECT_GT(picture.width(), 0);
    }
}

// Last: the camera goes away while it streams, and comes back.
TEST_F(HardwareCamera, UnpluggedWhileStreamingEndsCleanlyAndIsFoundAgainWhenPluggedIn) {
    // Both handlers append to this list in order of arrival. It needs no lock, because hot-plug
    // events reach the main thread through the event loop that waitUntil() runs.
    std::vector<std::pair<QString, bool>> events;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    ObserverRegistration connected(
        center, QString::fromLatin1(names::kCaptureDeviceWasConnected),
        [&](const Notification& n) { events.emplace_back(n.object.toString(), true); });
    ObserverRegistration disconnected(
        center, QString::fromLatin1(names::kCaptureDeviceWasDisconnected),
        [&](const Notification& n) { events.emplace_back(n.object.toString(), false); });
    UvcCaptureDeviceProvider provider(bus_);
    std::shared_ptr<CaptureDevice> device = captureDevice(provider);
    ASSERT_TRUE(device && device->openForCapture());
    // Copied because the device object is let go before the camera returns; the same id is
    // expected in both notifications.
    const QString id = device->uniqueID();
    const auto seen = [&](bool arrived) {
        return std::find(events.begin(), events.end(), std::make_pair(id, arrived)) != events.end();
    };
    // Noted while the camera is still listed: finding the virtual port to detach takes its bus
    // number and port path.
    const std::optional<UsbDeviceInfo> before = camera();
    ASSERT_TRUE(before);

    selectFormat(*device, PixelKind::Mjpeg, 640, 480);
    FrameLog log;
    ASSERT_TRUE(device->startStreaming([&](RawFramePtr f) { log.add(std::move(f)); }));
    ASSERT_TRUE(log.waitFor(5, PixelKind::Mjpeg, 640, 480, 15s)) << "the stream did not start";

    progress("streaming; unplugging the camera");
    std::string error;
    const int port = VhciPort::portOf(sysfsDeviceName(before->busNumber, before->portPath), &error);
    ASSERT_GE(port, 0) << error;
    ASSERT_TRUE(VhciPort::detach(port, &error)) << error;
    {
        // The capture layer stops the stream and closes the camera when it hears of the removal.
        Watchdog watchdog("handling the removal of the streaming camera", 15s);
        // The limit of 10 s is checked only between rounds of events. If a handler hangs while
        // stopping the stream, waitUntil() never gets back to its clock, and the watchdog ends the
        // run instead.
        EXPECT_TRUE(waitUntil([&] { return seen(false); }, 10s))
            << "no \"Capture Device Was Disconnected Notification\" within 10 s of the unplug";
    }
    progress("removal handled");
    EXPECT_FALSE(device->isConnected());
    EXPECT_FALSE(device->isStreaming());
    // Counted once the removal is handled. A stream still running at 30 frames a second would add
    // about 15 frames in the half second that follows.
    const std::size_t atRemoval = log.count();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(log.count(), atRemoval) << "frames kept arriving after the camera was removed";
    EXPECT_FALSE(camera()) << "the bus still lists the unplugged camera";
    EXPECT_FALSE(captureDevice(provider));
    // Lets go of the unplugged camera's object; after the return a new one is looked up instead of
    // using this one again.
    device.reset();

    progress("plugging the camera in again");
    // attach() returns the port on success, so 0 is a valid result and only a negative value is an
    // error.
    ASSERT_GE(VhciPort::attach(env_.serverPort, env_.remoteBusId, &error), 0) << error;
    EXPECT_TRUE(waitUntil([&] { return seen(true); }, 15s))
        << "no \"Capture Device Was Connected Notification\" within 15 s of plugging the camera in";
    // Waits instead of checking once, so the test does not depend on the bus listing the camera at
    // the very moment of the notification.
    ASSERT_TRUE(waitUntil([&] { return camera().has_value(); }, 10s));
    QVariantList cameras;
    ASSERT_TRUE(findConnectedCameras(bus_, cameras));
    EXPECT_EQ(cameras.front().toMap().value("QeltProductID").toInt(), profile_.productId);

    // And it streams again.
    device = captureDevice(provider);
    ASSERT_TRUE(device && device->openForCapture());
    FrameLog again;
    ASSERT_TRUE(device->startStreaming([&](RawFramePtr f) { again.add(std::move(f)); }));
    // No format was selected on the new device object, so this also expects it to start in 640x480
    // MJPEG by itself.
    EXPECT_TRUE(again.waitFor(5, PixelKind::Mjpeg, 640, 480, 15s));
    device->stopStreaming();
}

} // namespace
} // namespace kelvarion

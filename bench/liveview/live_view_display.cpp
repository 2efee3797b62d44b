// The application's live view on a real X server, fed the simulated camera's 2592 x 1944 JPEGs
// at 10 frames a second with the colour chain on: how many frames it shows and the CPU it
// spends per frame shown. live_view_display.sh runs it beside a GStreamer pipeline that shows
// the same JPEGs.
//
//   live_view_display --write-jpegs DIR COUNT   writes the frames as DIR/frame_NNNN.jpg
//   live_view_display DIR COUNT                 shows them in the application, prints the figures
#include "../support/adjusted_colors.h"
#include "app/camera_set_up_controller.h"
#include "app/controller_camera.h"
#include "app/kelvarion_controller.h"
#include "app/kelvarion_main_window.h"
#include "capture/capture_device_provider.h"
#include "capture/capture_system.h"
#include "capture/kelvarion_av_controller.h"
#include "liveview/kelvarion_draw_view.h"
#include "platform/power/power_service.h"
#include "platform/scheduler.h"
#include "platform/settings_store.h"
#include "platform/usb/usb_device_info.h"
#include "sim/demo_models.h"
#include "sim/simulated_usb_bus.h"
#include "sim/synthetic_capture_device.h"
#include "sim/synthetic_video.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

using namespace kelvarion;

namespace {

constexpr int kWidth = 2592;
constexpr int kHeight = 1944;
constexpr int kFramesPerSecond = 10;
constexpr int kWarmUpFrames = 10;

QString framePath(const QString& dir, int index) {
    return QStringLiteral("%1/frame_%2.jpg").arg(dir).arg(index, 4, 10, QLatin1Char('0'));
}

double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// CPU time of the X server (user and system), when the session names its process.
double xServerCpuMs() {
    const QByteArray pid = qgetenv("KELVARION_X_SERVER_PID");
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    if (pid.isEmpty() || !stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's name, which ends with the last ')'.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 /
           double(sysconf(_SC_CLK_TCK));
}

// A camera whose frames are JPEG files, handed over by the feeder's thread: the application's
// CPU then holds no drawing or encoding of the camera's pictures. Thread: main; feed() on the
// feeder's thread.
class FileCamera final : public CaptureDevice {
public:
    explicit FileCamera(QString uniqueId)
        : uniqueId_(std::move(uniqueId)) {}

    QString uniqueID() const override { return uniqueId_; }
    QString localizedName() const override { return QStringLiteral("File camera"); }
    bool isConnected() const override { return true; }
    std::vector<CaptureDeviceFormat> formats() const override { return formats_; }
    int activeFormatIndex() const override { return active_; }
    bool lockForConfiguration() override { return true; }
    void unlockForConfiguration() override {}
    bool setActiveFormat(int index) override {
        active_ = index;
        return true;
    }
    bool openForCapture() override { return true; }
    bool startStreaming(FrameHandler handler) override {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
        return true;
    }
    void stopStreaming() override {
        std::lock_guard lock(mutex_);
        handler_ = nullptr;
    }
    bool isStreaming() const override {
        std::lock_guard lock(mutex_);
        return bool(handler_);
    }
    bool feed(RawFramePtr frame) {
        std::lock_guard lock(mutex_);
        if (!handler_)
            return false;
        handler_(std::move(frame));
        return true;
    }

    static constexpr int kFullSizeFormat = 4; // MJPEG 2592 x 1944 of the standard formats

private:
    const QString uniqueId_;
    const std::vector<CaptureDeviceFormat> formats_ = sim::SyntheticVideoOptions::standardFormats();
    std::atomic<int> active_{kFullSizeFormat};
    mutable std::mutex mutex_;
    FrameHandler handler_;
};

class FileCameraProvider final : public CaptureDeviceProvider {
public:
    explicit FileCameraProvider(CaptureDevicePtr camera)
        : camera_(std::move(camera)) {}
    std::vector<CaptureDevicePtr> videoDevices() override { return {camera_}; }

private:
    CaptureDevicePtr camera_;
};

// The frames painted, by sequence: a frame counts as shown once the live view paints it.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(KelvarionDrawView* view)
        : view_(view) {
        view->installEventFilter(this);
    }
    std::set<std::uint64_t> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::Paint)
            if (const VideoFramePtr frame = view_->currentFrame())
                shown.insert(frame->sequence);
        return false;
    }

private:
    KelvarionDrawView* view_;
};

int writeJpegs(const QString& dir, int count) {
    QDir().mkpath(dir);
    const sim::SyntheticPattern pattern(kWidth, kHeight);
    for (int i = 0; i < count; ++i) {
        const std::vector<std::uint8_t> jpeg = pattern.jpeg(std::uint64_t(i));
        QFile file(framePath(dir, i));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(jpeg.data()), qint64(jpeg.size())) !=
                qint64(jpeg.size())) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}

// Runs the event loop until the condition holds, looking at it 50 times a second: the main
// thread sleeps in between, as the application's does.
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(20);
    if (!done())
        loop.exec();
    return done();
}

int showFrames(const QString& dir, int count) {
    std::vector<RawFramePtr> frames;
    for (int i = 0; i < count; ++i) {
        QFile file(framePath(dir, i));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            return 1;
        }
        auto frame = std::make_shared<RawFrame>();
        frame->kind = PixelKind::Mjpeg;
        frame->width = kWidth;
        frame->height = kHeight;
        frame->bytes = file.readAll();
        frame->sequence = std::uint64_t(i);
        frames.push_back(std::move(frame));
    }

    // The application as main.cpp makes it for --demo=0970 (5 MP, colour adjustment), in a
    // home of its own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    QtScheduler scheduler;
    sim::SimulatedUsbBus bus;
    const UsbDeviceInfo info = bus.addDevice(sim::demoCamera(*sim::findDemoModel("0970")));
    auto camera = std::make_shared<FileCamera>(
        captureDeviceUniqueId(info.locationId(), info.vendorId, info.productId));
    FileCameraProvider provider(camera);
    CaptureSystem captureSystem(provider);
    FakePowerService power;
    SettingsStore settings(home.filePath(QStringLiteral("settings.plist")));
    KelvarionMainWindow window;
    ControllerServices services;
    services.scheduler = &scheduler;
    services.usbBus = &bus;
    services.power = &power;
    services.settings = &settings;
    services.captureSystem = &captureSystem;
    KelvarionController controller(services);
    controller.setMainWindow(&window);
    controller.awakeFromNib();
    window.show();
    controller.applicationDidFinishLaunching();

    CameraSetUpController& setUp = controller.camera().setUp();
    if (!runUntil([&] { return setUp.avFirstController() && camera->isStreaming(); }, 20000)) {
        std::fprintf(stderr, "the camera was not set up\n");
        return 1;
    }
    setUp.changeFirstUVC_DeviceResolution(FileCamera::kFullSizeFormat);
    KelvarionAVController* av = setUp.avFirstController()->avController();
    KelvarionDrawView* view = window.microscopeDrawView();
    runUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10000);

    // The colour sheet opened, its values changed, and closed: the chain stays on.
    auto chain = std::make_shared<PublishedColorChain>();
    chain->publish(ColorFilterChain::make(kelvarion::bench::adjustedColors()));
    av->setApplyColorAdjustment(true, chain);
    PaintCounter counter(view);

    // The feeder: one frame every tenth of a second, on the camera's schedule.
    std::atomic<int> fed{0};
    std::atomic<bool> stop{false};
    std::atomic<double> feederCpuMs{0};
    std::thread feeder([&] {
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < count && !stop; ++i) {
            if (i == kWarmUpFrames / 2)
                feederCpuMs = cpuMs(CLOCK_THREAD_CPUTIME_ID);
            camera->feed(frames[std::size_t(i)]);
            ++fed;
            next += std::chrono::microseconds(1000000 / kFramesPerSecond);
            std::this_thread::sleep_until(next);
        }
        feederCpuMs = cpuMs(CLOCK_THREAD_CPUTIME_ID) - feederCpuMs;
    });

    runUntil([&] { return fed >= kWarmUpFrames / 2; }, 10000);
    av->setApplyColorAdjustment(false, chain);
    runUntil([&] { return fed >= kWarmUpFrames; }, 10000);
    const std::size_t shownBefore = counter.shown.size();
    const double cpuStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double xStart = xServerCpuMs();
    const auto wallStart = std::chrono::steady_clock::now();
    const int fedStart = fed;
    runUntil([&] { return fed >= count; }, count * 1000);
    // The last frame's decode and paint.
    runUntil([&] { return counter.shown.count(std::uint64_t(count - 1)) > 0; }, 2000);
    const double cpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    const double xServer = xServerCpuMs() - xStart;
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart)
            .count();
    stop = true;
    feeder.join();

    const int measured = count - fedStart;
    std::size_t shown = 0;
    for (std::uint64_t s : counter.shown)
        shown += s >= std::uint64_t(fedStart) ? 1 : 0;
    const double perFrame = shown > 0 ? (cpu - feederCpuMs) / double(shown) : 0;
    std::printf("live view %dx%d device pixels, frames decoded at %dx%d, colour chain %s\n",
                view->frameMailbox()->wantedSize().width(),
                view->frameMailbox()->wantedSize().height(),
                view->currentFrame() ? view->currentFrame()->image.width() : 0,
                view->currentFrame() ? view->currentFrame()->image.height() : 0,
                view->contentFilters() && !view->contentFilters()->isIdentity() ? "on" : "off");
    std::printf(
        "frames fed %d, shown %zu (%zu before the measurement), dropped by the engine %llu\n",
        measured, shown, shownBefore,
        static_cast<unsigned long long>(av->videoDataOutput()->droppedFrameCount()));
    std::printf("wall %.0f ms, process CPU %.1f ms\n", wall, cpu - feederCpuMs);
    std::printf("RESULT shown=%zu fed=%d cpu_per_frame_ms=%.3f x_per_frame_ms=%.3f\n", shown,
                measured, perFrame, shown > 0 ? xServer / double(shown) : 0);

    // What was on the screen, for a look.
    if (const QByteArray path = qgetenv("KELVARION_BENCH_SCREENSHOT"); !path.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(path));

    controller.requestTermination();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--write-jpegs"))
        return writeJpegs(args[2], args[3].toInt());
    if (args.size() == 3 && args[2].toInt() > kWarmUpFrames)
        return showFrames(args[1], args[2].toInt());
    std::fprintf(stderr, "usage: %s [--write-jpegs] DIR COUNT (COUNT > %d)\n", argv[0],
                 kWarmUpFrames);
    return 2;
}

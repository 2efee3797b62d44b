#include "app/kelvarion_controller.h"
#include "app/kelvarion_main_window.h"
#include "app/update_checker.h"
#include "capture/capture_system.h"
#include "capture/uvc/uvc_capture_device_provider.h"
#include "library/clips/movie_playback.h"
#include "platform/main_thread.h"
#include "platform/power/logind_power_service.h"
#include "platform/revision.h"
#include "platform/scheduler.h"
#include "platform/single_instance.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "platform/termination_signals.h"
#include "platform/text_format.h"
#include "platform/usb/empty_usb_bus.h"
#include "platform/usb/libusb_bus.h"
#include "sim/demo_models.h"
#include "sim/simulated_camera.h"
#include "sim/simulated_usb_bus.h"
#include "sim/synthetic_capture_device_provider.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <QMetaObject>

#include <cstdio>
#include <memory>

using namespace kelvarion;

namespace {

// The USB bus of the connected cameras: the simulated camera of the demo model, else libusb,
// else (no USB stack at all) a bus without cameras.
// In demo mode, leds is the simulated camera's register model.
std::unique_ptr<UsbBus> makeUsbBus(const sim::DemoModel* demo,
                                   std::shared_ptr<const sim::SimulatedCamera>* leds) {
    if (demo) {
        auto bus = std::make_unique<sim::SimulatedUsbBus>();
        sim::SimulatedDevice camera = sim::demoCamera(*demo);
        *leds = std::dynamic_pointer_cast<const sim::SimulatedCamera>(camera.responder);
        bus->addDevice(std::move(camera));
        return bus;
    }
    auto bus = std::make_unique<LibusbBus>();
    if (bus->isAvailable())
        return bus;
    systemLog(QStringLiteral("USB is not available: no camera can be found"));
    return std::make_unique<EmptyUsbBus>();
}

constexpr char kDemoModelOption[] = "demo-model";

// "--demo=09e0" picks a model of the demo: it becomes "--demo --demo-model=09e0", which the
// parser takes, while a plain "--demo" stays a switch. Arguments after "--" are files.
QStringList withDemoModelSplit(const QStringList& arguments) {
    QStringList out;
    bool files = false;
    for (const QString& argument : arguments) {
        const qsizetype equals = argument.indexOf(u'=');
        const QStringView name = QStringView(argument).left(equals);
        if (!files && equals > 0 && (name == u"--demo" || name == u"-demo"))
            out << QStringLiteral("--demo")
                << QStringLiteral("--%1=%2").arg(QLatin1String(kDemoModelOption),
                                                 argument.mid(equals + 1));
        else
            out << argument;
        files = files || argument == QLatin1String("--");
    }
    return out;
}

// The window icon: the installed theme's, else the sizes compiled in.
QIcon applicationIcon() {
    QIcon builtIn;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/kelvarion.png").arg(size),
                        QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("kelvarion"), builtIn);
}

} // namespace

int main(int argc, char* argv[]) {
    setRevision(KELVARION_EARLIER_REVISION ? Revision::Earlier : Revision::Current);
    kelvarion::chooseMoviePlaybackBackend();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvarion"));
    QApplication::setApplicationVersion(QStringLiteral(KELVARION_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kelvarion"));
    QApplication::setWindowIcon(applicationIcon());
    // The main window never closes by itself; the quit ends the event loop.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(localizedString(QStringLiteral("Kelvarion")));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption demoOption(
        QStringLiteral("demo"), localizedString(QStringLiteral("Use a simulated microscope")) +
                                    QStringLiteral("\n") +
                                    localizedString(QStringLiteral("Demo Models")) +
                                    QStringLiteral("\n") + sim::demoModelList().trimmed());
    parser.addOption(demoOption);
    QCommandLineOption demoModelOption(QLatin1String(kDemoModelOption), QString(),
                                       QStringLiteral("product-ID"));
    demoModelOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(demoModelOption);
    parser.addPositionalArgument(QStringLiteral("files"),
                                 localizedString(QStringLiteral("Pictures to open")),
                                 QStringLiteral("[files...]"));
    parser.process(withDemoModelSplit(QApplication::arguments()));
    const sim::DemoModel* demoModel = nullptr;
    if (parser.isSet(demoOption)) {
        demoModel = &sim::demoModels().front();
        if (parser.isSet(demoModelOption)) {
            demoModel = sim::findDemoModel(parser.value(demoModelOption));
            if (!demoModel) {
                std::fprintf(
                    stderr, "%s\n%s\n",
                    qPrintable(formatTextWith(localizedString(QStringLiteral("No Such Demo Model")),
                                              parser.value(demoModelOption))),
                    qPrintable(sim::demoModelList().trimmed()));
                return 1;
            }
        }
    }
    QStringList files;
    for (const QString& file : parser.positionalArguments())
        files.append(QFileInfo(file).absoluteFilePath());

    // One of the two deliverables at a time: they share the library files.
    SingleInstance instance(
        QString::fromLatin1(KELVARION_EARLIER_REVISION ? "kelvarion-earlier" : "kelvarion"));
    if (const SingleInstance::Claim claim = instance.claim(files);
        claim != SingleInstance::Claim::First) {
        std::fprintf(stderr, "%s\n", instance.claimText(claim).toLocal8Bit().constData());
        return claim == SingleInstance::Claim::HandedOver ? 0 : 1;
    }

    TerminationSignals termination;
    QtScheduler scheduler;
    std::shared_ptr<const sim::SimulatedCamera> demoLeds;
    const std::unique_ptr<UsbBus> bus = makeUsbBus(demoModel, &demoLeds);
    // The video side of the cameras: in demo mode the simulated camera's moving test pattern,
    // else the video-class cameras on the libusb bus.
    std::unique_ptr<sim::SyntheticCaptureDeviceProvider> demoVideo;
    std::unique_ptr<UvcCaptureDeviceProvider> uvcVideo;
    std::unique_ptr<CaptureSystem> captureSystem;
    if (auto* libusb = dynamic_cast<LibusbBus*>(bus.get())) {
        uvcVideo = std::make_unique<UvcCaptureDeviceProvider>(*libusb);
        captureSystem = std::make_unique<CaptureSystem>(*uvcVideo);
    } else if (demoModel) {
        demoVideo = std::make_unique<sim::SyntheticCaptureDeviceProvider>(
            static_cast<sim::SimulatedUsbBus*>(bus.get()));
        sim::SyntheticVideoOptions paced = sim::demoVideoOptions(*demoModel);
        paced.paced = true;
        // The picture shows what the demo camera's LEDs do.
        paced.leds = demoLeds;
        for (const UsbDeviceInfo& device : bus->devices())
            demoVideo->attachVideo(device.locationId(), paced);
        captureSystem = std::make_unique<CaptureSystem>(*demoVideo);
    }
    LogindPowerService power;

    KelvarionMainWindow window;
    UpdateChecker updateCheck(&window, scheduler);
    ControllerServices services;
    services.scheduler = &scheduler;
    services.usbBus = bus.get();
    services.power = &power;
    services.captureSystem = captureSystem.get();
    services.updateCheck = &updateCheck;
    KelvarionController controller(services);
    controller.setMainWindow(&window);
    controller.awakeFromNib();
    window.show();

    QObject::connect(&termination, &TerminationSignals::terminationRequested, &controller,
                     &KelvarionController::requestTermination);
    QObject::connect(&instance, &SingleInstance::filesReceived, &controller,
                     [&controller](const QStringList& handed) {
                         for (const QString& file : handed)
                             controller.applicationOpenFile(file);
                     });
    // A second start brings this one to the front, out of the task bar if it was minimised.
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
    });

    controller.applicationDidFinishLaunching();
    // After the start-up: the pictures open with the restored colours and font.
    mainthread::runOnMain(&controller, [&controller, files] {
        for (const QString& file : files)
            controller.applicationOpenFile(file);
    });
    return app.exec();
}

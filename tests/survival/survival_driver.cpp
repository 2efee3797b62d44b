// The application as the crash test runs it: the real application controller and main window on
// the simulated camera (as --demo has it), driven through the same notifications and actions the
// user's clicks post: pictures, real-time movies started as the camera button starts them,
// time-lapse movies through their sheet, Esc to stop. Every event goes to stdout with the wall
// clock in milliseconds, so the script that kills and restarts it can tell what each file must
// hold.
//
//   survival_driver --act SEED [time-lapse]   act at random until killed (recording only
//                                             time-lapse movies, each until the disk is full)
//   survival_driver --settle     start, let the start-up pass finish, quit in order

#include "app/controller_camera.h"
#include "app/kelvarion_controller.h"
#include "app/kelvarion_main_window.h"
#include "capture/capture_system.h"
#include "library/library_reconciler.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/power/logind_power_service.h"
#include "platform/process_state.h"
#include "platform/revision.h"
#include "platform/scheduler.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "recording/movie_recording.h"
#include "recording/recording_actions.h"
#include "recording/time_lapse_controller.h"
#include "sim/simulated_camera.h"
#include "sim/simulated_usb_bus.h"
#include "sim/synthetic_capture_device_provider.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

using namespace kelvarion;

namespace {

void say(const char* event, const QString& detail = {}) {
    std::printf("%lld %s %s\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), event,
                detail.toUtf8().constData());
    std::fflush(stdout);
}

// What the script reads: the movie being written and when its first frame reached the writer.
struct MovieWatch {
    QString base;
    bool firstFrameSaid = false;
};

} // namespace

int main(int argc, char* argv[]) {
    setRevision(Revision::Current);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvarion"));
    QApplication::setQuitOnLastWindowClosed(false);
    const bool settle = argc > 1 && std::strcmp(argv[1], "--settle") == 0;
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 1u;
    std::mt19937 random(seed);
    const bool onlyTimeLapse = argc > 3 && std::strcmp(argv[3], "time-lapse") == 0;

    SingleInstance instance(QStringLiteral("kelvarion"));
    if (const auto claim = instance.claim({}); claim != SingleInstance::Claim::First) {
        say("not-first", instance.claimText(claim));
        return 2;
    }
    TerminationSignals termination;
    QtScheduler scheduler;
    sim::SimulatedUsbBus bus;
    sim::SimulatedDevice camera = sim::demoCamera();
    auto leds = std::dynamic_pointer_cast<const sim::SimulatedCamera>(camera.responder);
    bus.addDevice(std::move(camera));
    sim::SyntheticCaptureDeviceProvider video(&bus);
    sim::SyntheticVideoOptions paced;
    paced.paced = true;
    paced.activeFormat = 0; // 640 x 480: the test is about files, not about encoding speed
    paced.leds = leds;
    for (const UsbDeviceInfo& device : bus.devices())
        video.attachVideo(device.locationId(), paced);
    CaptureSystem captureSystem(video);
    LogindPowerService power;

    KelvarionMainWindow window;
    ControllerServices services;
    services.scheduler = &scheduler;
    services.usbBus = &bus;
    services.power = &power;
    services.captureSystem = &captureSystem;
    KelvarionController controller(services);
    controller.setMainWindow(&window);
    controller.awakeFromNib();
    window.show();
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &controller,
                     &KelvarionController::requestTermination);
    controller.recording().setSheetRunner([](QDialog& sheet) {
        auto& timeLapse = static_cast<TimeLapseController&>(sheet);
        timeLapse.frameCaptureIntervalEntry()->setText(QStringLiteral("0.5"));
        timeLapse.numberOfFramesToCaptureEntry()->setText(QStringLiteral("1000"));
        timeLapse.playbackFrameRateEntry()->setText(QStringLiteral("5"));
        timeLapse.startRecording();
    });
    controller.applicationDidFinishLaunching();

    bool ready = false;
    bool reconciled = false;
    QString status;
    MovieWatch movie;
    qint64 nextAction = 0;
    qint64 stopAt = 0;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QString shown = window.statusMessageText()->text();
        if (shown != status) {
            status = shown;
            say("status", shown);
        }
        if (!reconciled && controller.camera().libraryReconciler() &&
            controller.camera().libraryReconciler()->finished()) {
            reconciled = true;
            say("reconciled");
            if (settle) {
                controller.requestTermination();
                return;
            }
        }
        MovieRecording* recording = controller.currentMovieRecording();
        if (!ready && processState().microscopeConnected && recording != nullptr) {
            ready = true;
            say("ready");
            nextAction = now + 500;
        }
        if (!ready || settle)
            return;
        const bool recordingNow = processState().movieRecording;
        if (recordingNow && movie.base.isEmpty()) {
            movie.base = recording->realTime().isRecording()
                             ? recording->realTime().movieTimeStampFilename()
                             : recording->timeLapse().movieTimeStampFilename();
            movie.firstFrameSaid = false;
        }
        if (recordingNow && !movie.firstFrameSaid && recording->realTime().isRecording() &&
            recording->realTime().movieWriter().framesWritten() > 0) {
            movie.firstFrameSaid = true;
            say("movie-first-frame", movie.base);
        }
        if (!recordingNow && !movie.base.isEmpty())
            movie = {};
        if (now < nextAction)
            return;
        nextAction = now + std::uniform_int_distribution<int>(300, 1200)(random);
        if (recordingNow) {
            if (now >= stopAt && !onlyTimeLapse) {
                say("record-stop", movie.base);
                center.post(QString::fromLatin1(names::kStopRecordingMovie), QVariant());
                return;
            }
        } else if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
            stopAt = now + std::uniform_int_distribution<int>(1500, 6000)(random);
            if (onlyTimeLapse || std::uniform_int_distribution<int>(0, 3)(random) == 0) {
                say("record-start", QStringLiteral("time-lapse"));
                controller.recording().showTimeLapseWindowForFirstVideo();
            } else {
                say("record-start", QStringLiteral("real-time"));
                controller.recording().automaticallyStartRealTimeForFirstVideo();
            }
            return;
        }
        say("snapshot");
        center.post(QString::fromLatin1(names::kRequestSnapshot), 1);
    });
    tick.start(50);
    const int result = app.exec();
    say("quit");
    return result;
}

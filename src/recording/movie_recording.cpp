/*
 * Joins a real-time and a time-lapse recorder behind the one recorder interface that a capture
 * controller drives. The factory fills in a context with callbacks that ask the controller for
 * stills, format and colour chain at the moment of use, and both recorders are built from that
 * context. Start requests pass through here so that one kind of recording is refused while the
 * other runs; disconnection, shutdown and quitting go to both.
 */
#include "recording/movie_recording.h"

#include "capture/kelvarion_av_controller.h"
#include "capture/still_image_output.h"
#include "platform/system_log.h"
#include "recording/recording_settings.h"

namespace kelvarion {

MovieRecording::MovieRecording(const RecordingContext& context)
    : realTime_(std::make_unique<RealTimeRecorder>(context))
    , timeLapse_(std::make_unique<TimeLapseRecorder>(context)) {
}

// Finishing comes before the members are destroyed, while both recorders can still post their
// status.
MovieRecording::~MovieRecording() {
    finishBeforeQuit();
}

CaptureRecorderFactory MovieRecording::factory(Scheduler& scheduler, RecordingContext base) {
    // The scheduler is held by reference and must outlive the factory and its recordings; base is
    // copied for each controller, so one recording's callbacks do not reach another's context.
    return [&scheduler, base](KelvarionAVController& controller) {
        RecordingContext context = base;
        context.scheduler = &scheduler;
        // The controller outlives its recorder, and cancels its stills when it closes.
        context.requestStill = [&controller](RecordingContext::StillCompletion done) {
            StillImageOutput* output = controller.stillImageOutput();
            // Without a still output the request is answered at once with null, so the asker is
            // not left waiting.
            if (output == nullptr) {
                done(nullptr);
                return;
            }
            // The still arrives by reference; the shared copy lets the recorder keep it after this
            // callback returns.
            output->captureStillImageAsynchronously([done](const StillImage& still) {
                done(std::make_shared<const StillImage>(still));
            });
        };
        context.activeFormatSize = [&controller] {
            const auto format = controller.videoDeviceFormat();
            // An empty size stands for no known format; the real-time recorder then uses its own
            // default.
            return format ? QSize(format->width, format->height) : QSize();
        };
        context.colorAdjustmentInUse = [&controller] {
            return controller.colorChain() != nullptr;
        };
        return std::make_unique<MovieRecording>(context);
    };
}

void MovieRecording::setRecordingRealTime(const QVariantMap& settings) {
    // Only a start is refused: a request with record false still reaches the real-time recorder
    // while a time-lapse runs.
    if (RealTimeStartSettings::fromMap(settings).record && timeLapse_->isRecording()) {
        systemLogFormat("A time-lapse recording is running; the real-time start was ignored");
        return;
    }
    realTime_->setRecordingRealTime(settings);
}

void MovieRecording::setRecordingTimeLapse(const QVariantMap& settings) {
    // Unlike above, the settings are not read here: every time-lapse request is dropped while a
    // real-time movie runs.
    if (realTime_->isRecording()) {
        systemLogFormat("A real-time recording is running; the time-lapse start was ignored");
        return;
    }
    timeLapse_->setRecordingTimeLapse(settings);
}

void MovieRecording::cameraDisconnected() {
    realTime_->cameraDisconnected();
    timeLapse_->cameraDisconnected();
}

void MovieRecording::shutDown() {
    // The controller has cancelled its stills: none still asked for will come.
    realTime_->finishNow();
    timeLapse_->finishNow(true);
}

void MovieRecording::finishBeforeQuit() {
    realTime_->finishNow();
    timeLapse_->finishNow();
}

} // namespace kelvarion

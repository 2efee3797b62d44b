#include "capture/capture_system.h"

#include "platform/main_thread.h"

namespace kelvarion {

CaptureSystem::CaptureSystem(CaptureDeviceProvider& provider)
    : provider_(provider)
    , stillQueue_(std::make_shared<SerialQueue>(queueLabel(".StillCompletionQueue")))
    , mainQueue_([](QObject* context, std::function<void()> task) {
        mainthread::runOnMain(context, std::move(task));
    }) {
}

CaptureSystem::~CaptureSystem() {
    // A snapshot save may be waiting for the live overlay's picture from the main thread, which
    // is this one.
    stillQueue_->stop(true);
}

QString CaptureSystem::queueLabel(const char* suffix) {
    return QString::fromLatin1(kApplicationIdentifier) + QString::fromLatin1(suffix);
}

} // namespace kelvarion

#include "platform/process_state.h"

namespace kelvarion {

ProcessState& processState() {
    static ProcessState state;
    return state;
}

void ProcessState::reset() {
    quitting = false;
    asleep = false;
    microscopeConnected = false;
    powerNotificationsRegistered = false;
    movieRecording = false;
    recordingMode = 0;
    stopRecordingRequested = false;
    cameraAccessGranted = false;
    imageFrozen = false;
    highResolutionCamera = false;
    croppedResolutionCamera = false;
    firstCameraLocationID = 0;
    deviceFeatures = 0;
    uvcLEDSupported = false;
    snapKeySupported = false;
    gpioMode = 0;
    vexLEDControlSupported = false;
    measurementFunctionalitySupported = false;
    nextLEDState = 0;
    lastLEDState = 17;
    for (PublishedString* s : {&cameraDisplayName, &moviesFolder, &movieThumbnailFolder,
                               &picturesRootFolder, &currentAlbumFolder, &albumThumbnailFolder,
                               &currentAlbumName})
        s->set(QString());
}

} // namespace kelvarion

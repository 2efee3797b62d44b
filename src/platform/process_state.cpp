/*
 * Holds the process-wide state object and puts it back to its starting values. Subsystems reach
 * the single instance through processState(), and its atomics and published values let other
 * threads read it without a common lock.
 */
#include "platform/process_state.h"

namespace kelvarion {

// Built on the first call; the language makes that initialisation happen once even when threads
// race for it.
ProcessState& processState() {
    static ProcessState state;
    return state;
}

// Repeats the member initialisers of the header, so a default changed there must change here too.
// Each value is stored separately, so a concurrent reader can see old and new ones mixed, and
// connectedCameras has no locking at all.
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
    for (PublishedString* s :
         {&cameraDisplayName, &moviesFolder, &movieThumbnailFolder, &picturesRootFolder,
          &currentAlbumFolder, &albumThumbnailFolder, &currentAlbumName})
        s->set(QString());
    connectedCameras.clear();
    playSnapshotSound = false;
    nativeResolutionWarningEnabled = true;
    firstTimeLaunch = true;
    checkForAutoUpdatesEnabled = true;
    activateTimestampSetting = false;
    filesMovedToDefaultSetting = false;
    fontNameSetting.set(QStringLiteral("Monaco"));
    textLabelColor.set({0, 0.8, 0, 1});
    timeStampColor.set({0, 0.8, 0, 1});
    liveTimeStampColor.set({0, 0.8, 0, 1});
    drawingToolsColor.set({0, 0, 0.8, 1});
    measurementToolsColor.set({0.8, 0, 0, 1});
    measurementTextColor.set({0.8, 0, 0, 1});
    gridLineColor.set({0.8, 0.8, 0, 1});
    movieQualitySetting = 1;
    movieCompressionSetting = 1;
    snapKeyModes = 17;
    streamingVideoFormatSetting = 0;
    imageSaveAsFormat = 0;
}

} // namespace kelvarion

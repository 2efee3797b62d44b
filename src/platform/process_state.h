#pragma once

#include "platform/archive_codec.h"

#include <QString>
#include <QVariantList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace kelvarion {

// A value that one thread publishes and others read: each read gets an immutable copy.
template <class T>
class PublishedValue {
public:
    PublishedValue() = default;
    explicit PublishedValue(const T& initial)
        : value_(std::make_shared<const T>(initial)) {}

    void set(const T& value) {
        auto fresh = std::make_shared<const T>(value);
        std::lock_guard lock(mutex_);
        value_ = std::move(fresh);
    }
    T get() const {
        std::lock_guard lock(mutex_);
        return value_ ? *value_ : T();
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const T> value_;
};

using PublishedString = PublishedValue<QString>;

// The values the application keeps once per process and that the subsystems read directly.
// Every value another thread reads is atomic; strings are published copies. Owned by the
// application controller; written on the main thread unless a comment says otherwise.
struct ProcessState {
    // Life cycle. applicationTerminating() is YES from the first terminate request and while
    // the system sleeps; the two causes are kept apart so a wake cannot cancel a pending quit.
    std::atomic<bool> quitting{false};
    std::atomic<bool> asleep{false};
    bool applicationTerminating() const { return quitting || asleep; }

    std::atomic<bool> microscopeConnected{false};
    std::atomic<bool> powerNotificationsRegistered{false};

    // Recording (1 time-lapse, 2 real-time); read by the capture and writer threads.
    std::atomic<bool> movieRecording{false};
    std::atomic<std::int32_t> recordingMode{0};
    std::atomic<bool> stopRecordingRequested{false};

    // Camera in use and its capabilities.
    std::atomic<bool> cameraAccessGranted{false};
    std::atomic<bool> imageFrozen{false};
    std::atomic<bool> highResolutionCamera{false};
    std::atomic<bool> croppedResolutionCamera{false};
    std::atomic<std::uint32_t> firstCameraLocationID{0};
    std::atomic<std::uint8_t> deviceFeatures{0};
    std::atomic<bool> uvcLEDSupported{false};
    std::atomic<bool> snapKeySupported{false};
    std::atomic<std::int32_t> gpioMode{0};
    std::atomic<bool> vexLEDControlSupported{false};
    std::atomic<bool> measurementFunctionalitySupported{false};
    std::atomic<std::int32_t> nextLEDState{0};
    std::atomic<std::int32_t> lastLEDState{17};
    PublishedString cameraDisplayName;

    // Media folders, read by the still-completion and writer threads.
    PublishedString moviesFolder;
    PublishedString movieThumbnailFolder;
    PublishedString picturesRootFolder;
    PublishedString currentAlbumFolder;
    PublishedString albumThumbnailFolder;
    PublishedString currentAlbumName;

    // The supported cameras found on the USB bus, one USB device record (QVariantMap with the
    // four "Qelt..." keys) each, in registry order. Filled once by the camera search; emptied at
    // quit. Main thread only: nothing off the main thread reads it.
    QVariantList connectedCameras;

    // Preferences: the values restored from the settings store at start-up (the registered
    // defaults until then). Written on the main thread together with their keys.
    std::atomic<bool> playSnapshotSound{false};
    std::atomic<bool> nativeResolutionWarningEnabled{true};
    std::atomic<bool> firstTimeLaunch{true};
    std::atomic<bool> checkForAutoUpdatesEnabled{true};
    std::atomic<bool> activateTimestampSetting{false};
    std::atomic<bool> filesMovedToDefaultSetting{false};
    PublishedString fontNameSetting{QStringLiteral("Monaco")};
    PublishedValue<RgbaColor> textLabelColor{RgbaColor{0, 0.8, 0, 1}};
    PublishedValue<RgbaColor> timeStampColor{RgbaColor{0, 0.8, 0, 1}};
    PublishedValue<RgbaColor> liveTimeStampColor{RgbaColor{0, 0.8, 0, 1}};
    PublishedValue<RgbaColor> drawingToolsColor{RgbaColor{0, 0, 0.8, 1}};
    PublishedValue<RgbaColor> measurementToolsColor{RgbaColor{0.8, 0, 0, 1}};
    PublishedValue<RgbaColor> measurementTextColor{RgbaColor{0.8, 0, 0, 1}};
    PublishedValue<RgbaColor> gridLineColor{RgbaColor{0.8, 0.8, 0, 1}};
    std::atomic<std::int64_t> movieQualitySetting{1};
    std::atomic<std::int64_t> movieCompressionSetting{1};
    std::atomic<std::int64_t> snapKeyModes{17};
    std::atomic<std::int64_t> streamingVideoFormatSetting{0};
    std::atomic<std::int64_t> imageSaveAsFormat{0}; // 0 PNG, 1 JPG

    // Back to the values of a fresh process (tests).
    void reset();
};

// The process's state.
ProcessState& processState();

} // namespace kelvarion

#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace kelvarion {

// A string that one thread publishes and others read: each read gets an immutable copy.
class PublishedString {
public:
    void set(const QString& value) {
        auto fresh = std::make_shared<const QString>(value);
        std::lock_guard lock(mutex_);
        value_ = std::move(fresh);
    }
    QString get() const {
        std::lock_guard lock(mutex_);
        return value_ ? *value_ : QString();
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const QString> value_;
};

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

    // Back to the values of a fresh process (tests).
    void reset();
};

// The process's state.
ProcessState& processState();

} // namespace kelvarion

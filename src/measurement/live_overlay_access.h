#pragma once

namespace kelvarion {

// What the measurement routing asks of the live measurement overlay when its controls close.
// The live overlay implements it. Thread: main.
class LiveOverlayAccess {
public:
    virtual ~LiveOverlayAccess() = default;

    // The overlay window leaves the main window, which becomes key and comes to the front.
    virtual void detachFromMainWindow() = 0;
    // The overlay window goes over the main window, ordered above it.
    virtual void attachToMainWindow() = 0;
    // The overlay is laid out again over the main window's and the live view's frames.
    virtual void refreshLayout() = 0;
};

} // namespace kelvarion

/*
 * Decides from a snapshot of application state whether a menu item is enabled and whether it
 * carries a tick. The action picks a rule, and the tag matters just for items that form a choice,
 * where it is compared with the current selection. Nothing here changes state, so the same input
 * gives the same verdict.
 */
#include "app/menu_validation.h"

namespace kelvarion {

namespace {

MenuVerdict enabledWhen(bool condition) {
    return {condition, std::nullopt};
}

// A disabled item gets no tick value at all, which differs from an explicit false: the tick it had
// is left alone.
MenuVerdict tickedWhen(bool condition, bool ticked) {
    return condition ? MenuVerdict{true, ticked} : MenuVerdict{false, std::nullopt};
}

} // namespace

MenuVerdict validateMenuItem(MenuAction action, qint64 tag, const MenuState& s) {
    const bool connected = s.microscopeConnected;
    // Previewing a stored clip blocks capture even while a microscope is connected.
    const bool capturing = connected && !s.previewingImageClip && !s.previewingMovieClip;
    // deviceSnapKeySupported, with a camera connected.
    const bool snapKey =
        connected && s.snapKeySupported && (s.mainWindowIsKey || s.liveOverlayIsKey);
    switch (action) {
    case MenuAction::None:
    case MenuAction::Other:
        // The default verdict is enabled with no tick value.
        return {};
    case MenuAction::OpenFontPanel:
        return enabledWhen(connected || s.measurementWindowsOpen > 0);
    case MenuAction::OpenSelectedImage:
        return enabledWhen(s.pictureSelected);
    case MenuAction::OpenMagnifyingGlassWindow:
        return enabledWhen(s.measurementWindowsOpen > 0);
    case MenuAction::TakeSnapshot:
    case MenuAction::CapturePicture:
    case MenuAction::CaptureRealTimeMovie:
    case MenuAction::CaptureTimeLapseMovie:
        return enabledWhen(capturing);
    case MenuAction::GetDigitalZoom:
    case MenuAction::ToggleLiveTimeStamp:
    case MenuAction::OpenLiveMeasurementControls:
        return enabledWhen(connected);
    case MenuAction::GetFreezeImage:
        return enabledWhen(connected && !s.movieRecording);
    case MenuAction::ChangeResolution:
        return tickedWhen(connected, tag == s.selectedFormatIndex);
    case MenuAction::ChangeSnapKeyActionMode:
        // One value holds two choices in separate nibbles, and tags carry them unshifted. With
        // snapKeyModes 0x21 the action item tagged 1 is ticked, and so is the trigger item tagged
        // 0x20 (32), not 2.
        return tickedWhen(snapKey, tag == (s.snapKeyModes & 0x0F));
    case MenuAction::ChangeSnapKeyTriggerMode:
        return tickedWhen(snapKey, tag == (s.snapKeyModes & 0xF0));
    case MenuAction::ChangeCompression:
        return tickedWhen(connected, tag == s.selectedCompressionTag);
    case MenuAction::Print:
        return enabledWhen(connected && !s.mainWindowIsKey);
    case MenuAction::SwitchCameraInput:
        return tickedWhen(connected, tag == s.currentSelectedDeviceIndex);
    // Only a measurement window answers them.
    case MenuAction::SaveModifiedImage:
    case MenuAction::OpenShareImageWindow:
        return enabledWhen(s.measurementWindowIsKey);
    }
    return {};
}

} // namespace kelvarion

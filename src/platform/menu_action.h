#pragma once

class QAction;

namespace kelvarion {

// What a menu item does, as menu validation knows it: the application decides by it whether the
// item is enabled and ticked. Every layer that makes menu items gives them theirs; an item
// without one is left as it is. Thread: main.
enum class MenuAction {
    None,
    // Enabled always.
    Other,
    OpenFontPanel,
    OpenSelectedImage,
    OpenMagnifyingGlassWindow,
    TakeSnapshot,
    CapturePicture,
    CaptureRealTimeMovie,
    CaptureTimeLapseMovie,
    GetDigitalZoom,
    ToggleLiveTimeStamp,
    GetFreezeImage,
    // The item's tag (its data) is the format index, the mode or the camera's index.
    ChangeResolution,
    ChangeSnapKeyActionMode,
    ChangeSnapKeyTriggerMode,
    ChangeCompression,
    OpenLiveMeasurementControls,
    Print,
    SwitchCameraInput,
    // The key measurement window's own actions.
    SaveModifiedImage,
    OpenShareImageWindow,
};

void setMenuAction(QAction* item, MenuAction action);
MenuAction menuActionOf(const QAction* item);

} // namespace kelvarion

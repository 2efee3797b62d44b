#pragma once

#include <QSize>
#include <QString>

#include <optional>

namespace kelvarion {

enum class ResolutionTier { None, Megapixel13, Megapixel5, Megapixel5Limited, VGA };

// What camera set-up applies to the camera being started, from its USB product name and product
// ID: display name, LED and camera-button flags, GPIO scheme, resolution tier with its native
// size, and the capability flags. A product name of none of the known families gets no tier;
// the session then starts it at 640 x 480 with both resolution flags off. Thread: any.
struct CameraSetup {
    QString displayName;
    bool ledButtonEnabled = true;
    bool uvcLEDSupported = false;
    bool snapKeySupported = true;
    int gpioMode = 2;
    ResolutionTier tier = ResolutionTier::None;
    std::optional<QSize> nativeSize;          // none: unchanged
    std::optional<bool> highResolutionCamera; // none: unchanged
    bool setCroppedResolutionCamera = false;  // YES: the flag is set; NO: unchanged
    bool colorAdjustmentSupported = false;    // the colour-adjustment menu item is added
    bool vexLEDControlSupported = false;
    bool measurementFunctionalitySupported = false;

    static CameraSetup forCamera(const QString& usbProductName, int pid);
};

} // namespace kelvarion

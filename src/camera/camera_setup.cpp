/*
 * Works out a complete CameraSetup from a product name and a product ID and returns it by value.
 * The name decides first whether the camera belongs to a known family. If it does, the ID picks
 * the resolution tier, and one helper per tier picks the GPIO scheme. Names and button flags of
 * particular devices are then laid over that result.
 */
#include "camera/camera_setup.h"

#include "camera/pid_ranges.h"
#include "camera/product_capabilities.h"
#include "camera/zoq_series.h"

namespace kelvarion {

namespace {

constexpr PidRange kCropped[] = {{0x0880, 0x088F}, {0x09C0, 0x09CE}};

// The capability test comes first and wins over the ranges below it. Otherwise 0x09C3 gives 14 and
// 0x09CA gives 15; an ID that matches nothing gives 0.
int gpioMode13M(int pid) {
    if (supportsGpioNoteE(pid))
        return 4;
    if (pid >= 0x09C0 && pid <= 0x09C7)
        return 14;
    if (pid >= 0x09C8 && pid <= 0x09CE)
        return 15;
    if (pid >= 0x09E0 && pid <= 0x09E7)
        return 16;
    return 0;
}

// The fallback here is 6, not 0: 0x0925 gives 5, while 0x0930 lies outside both ranges and gives
// 6.
int gpioMode5M(int pid) {
    if (pid >= 0x0810 && pid <= 0x0813)
        return 3;
    if (pid >= 0x0920 && pid <= 0x0929)
        return 5;
    return 6;
}

int gpioMode5MLimited(int pid) {
    return pid >= 0x09F0 && pid <= 0x09F7 ? 17 : 8;
}

int gpioModeVGA(int pid) {
    if (pid == 0x0825 || pid == 0x0860 || pid == 0x0863)
        return 1;
    if (pid >= 0x09A0 && pid <= 0x09AF)
        return 7;
    if (pid >= 0x09D0 && pid <= 0x09D8)
        return 15;
    return 0;
}

// Matches a family name anywhere in the product name, with case respected, so a longer name that
// contains "OrvaGlim" passes as well.
bool passesNameTest(const QString& displayName) {
    for (const char* family :
         {"Orva-Kest Talveen", "OrvaGlim", "Orva-Kest Morrit", "Orva-Kest Sunnel"})
        if (displayName.contains(QLatin1String(family), Qt::CaseSensitive))
            return true;
    return false;
}

} // namespace

CameraSetup CameraSetup::forCamera(const QString& usbProductName, int pid) {
    CameraSetup setup;
    // The generic USB name is replaced before the name test, which it would otherwise fail.
    setup.displayName = usbProductName == QLatin1String("USB 2.0 Camera")
                            ? QStringLiteral("Orva-Kest Talveen")
                            : usbProductName;
    setup.ledButtonEnabled = true;
    setup.snapKeySupported = true;

    if (!passesNameTest(setup.displayName)) {
        setup.uvcLEDSupported = false;
        setup.gpioMode = 2;
    } else {
        setup.uvcLEDSupported = true;

        // The first test that holds settles the tier, so the order of these branches matters for
        // an ID that more than one of them accepts.
        if (supports13MResolution(pid)) {
            setup.tier = ResolutionTier::Megapixel13;
            const bool cropped = inRanges(pid, kCropped);
            setup.nativeSize = cropped ? QSize(1280, 1024) : QSize(1280, 960);
            setup.highResolutionCamera = true;
            setup.setCroppedResolutionCamera = cropped;
            setup.gpioMode = gpioMode13M(pid);
        } else if (supports5MResolutionAndCompression(pid)) {
            setup.tier = ResolutionTier::Megapixel5;
            setup.nativeSize = QSize(1280, 960);
            setup.highResolutionCamera = true;
            setup.gpioMode = gpioMode5M(pid);
        } else if (supports5MLimitedResolutionAndCompression(pid)) {
            setup.tier = ResolutionTier::Megapixel5Limited;
            setup.nativeSize = QSize(1280, 960);
            setup.highResolutionCamera = true;
            setup.gpioMode = gpioMode5MLimited(pid);
        } else {
            setup.tier = ResolutionTier::VGA;
            setup.nativeSize = QSize(640, 480);
            setup.highResolutionCamera = false;
            setup.gpioMode = gpioModeVGA(pid);
        }

        // Comes after the name test, so a display name replaced here has no effect on the tier or
        // the GPIO scheme already chosen.
        if (isOrvaKestSunnelDevice(pid)) {
            setup.displayName = QStringLiteral("Orva-Kest Sunnel");
            setup.ledButtonEnabled = false;
            setup.snapKeySupported = false;
        } else if (isOrvaGlimEyepiece(pid)) {
            setup.displayName = QStringLiteral("OrvaGlim Eyepiece Camera");
            if (pid == 0x0813 || pid == 0x0909 || pid == 0x0847)
                setup.snapKeySupported = false;
        } else if (isOrvaGlimMorritEyepiece(pid)) {
            setup.displayName = QStringLiteral("OrvaGlim Morrit Eyepiece Camera");
        } else if (isOrvaGlimMorrit3Eyepiece(pid)) {
            setup.displayName = QStringLiteral("OrvaGlim Morrit 3 Eyepiece Camera");
        }

        setup.colorAdjustmentSupported = supportsColorAdjustment(pid);
    }

    // Asked for outside the branches: a camera with an unknown name can have these two
    // capabilities as well.
    setup.vexLEDControlSupported = ZoqSeries::supportsVexLEDControl(pid);
    setup.measurementFunctionalitySupported = ZoqSeries::supportsMeasurementFunctionality(pid);
    return setup;
}

} // namespace kelvarion

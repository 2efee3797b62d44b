/*
 * Chooses a camera's display name by trying product families by ID, with one USB product name
 * tested in between; without a match the USB name is returned unchanged.
 */
#include "camera/orva_kest_device.h"

#include "camera/product_capabilities.h"

namespace kelvarion {

QString OrvaKestDevice::deviceName(const QString& usbProductName, int pid) {
    if (isOrvaKestSunnelDevice(pid))
        return QStringLiteral("Orva-Kest Sunnel");
    if (isOrvaGlimEyepiece(pid))
        return QStringLiteral("OrvaGlim Eyepiece Camera");
    if (isOrvaGlimMorritEyepiece(pid))
        return QStringLiteral("OrvaGlim Morrit Eyepiece Camera");
    // Tested before Morrit 3, so a 0x09B1 camera reporting this name is listed as Talveen.
    if (usbProductName == QLatin1String("USB 2.0 Camera"))
        return QStringLiteral("Orva-Kest Talveen");
    if (isOrvaGlimMorrit3Eyepiece(pid))
        return QStringLiteral("OrvaGlim Morrit 3 Eyepiece Camera");
    return usbProductName;
}

} // namespace kelvarion

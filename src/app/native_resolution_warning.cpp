/*
 * Sorts products into two groups by ID and compares the native size with the size expected for
 * that group, 1280 x 960 or 640 x 480, to pick a warning key or none.
 */
#include "app/native_resolution_warning.h"

#include "camera/product_capabilities.h"

namespace kelvarion {

bool displayNativeResolutionWarning(int productID) {
    switch (productID) {
    case 0x614:
    case 0x615:
    case 0x617:
    case 0x850:
    case 0x852:
        return true;
    default:
        return supports13MResolution(productID) || supports5MResolutionAndCompression(productID) ||
               supports5MLimitedResolutionAndCompression(productID);
    }
}

std::optional<QString> nativeResolutionWarning(int productID, const QSize& nativeSize) {
    if (!displayNativeResolutionWarning(productID)) {
        // One matching dimension is enough: 640 x 360 passes, while 1280 x 960 gives the VGA key.
        if (nativeSize.width() == 640 || nativeSize.height() == 480)
            return std::nullopt;
        return QStringLiteral("VGA Warning");
    }
    // Likewise 1280 x 720 passes here, and 640 x 480 gives the SXVGA key.
    if (nativeSize.width() == 1280 || nativeSize.height() == 960)
        return std::nullopt;
    return QStringLiteral("SXVGA Warning");
}

} // namespace kelvarion

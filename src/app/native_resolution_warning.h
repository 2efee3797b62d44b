#pragma once

#include <QSize>
#include <QString>

#include <optional>

namespace kelvarion {

// displayNativeResolutionWarning: the product is one whose pictures are meant to be 1280 x 960
// (the 13-megapixel, 5-megapixel and limited 5-megapixel tiers and five products of their own)
// rather than 640 x 480.
bool displayNativeResolutionWarning(int productID);

// checkForFirstVideoMaxResolution's decision for a camera of this product at this native size:
// the key of the warning's informative text ("VGA Warning" or "SXVGA Warning"), or none when the
// size is the one the product is meant for in either direction.
std::optional<QString> nativeResolutionWarning(int productID, const QSize& nativeSize);

} // namespace kelvarion

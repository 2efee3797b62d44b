#pragma once

#include "camera/zoq_series.h"

#include <QString>

#include <cstdint>

namespace kelvarion {

// What the features byte of a camera is computed from.
struct ZoqFeatureInputs {
    int productID = 0;
    QString pidString;
    ZoqFeatureRegisters mirrors; // as read by the latest initialisation
    int register80 = 0;          // the feature register the computation decodes
    int eVexUIMode = 0;
    bool sornetSeries = false;
    bool meskelSeries = false;
};

// The features byte: bit 0 magnification reading, bit 1 quadrant-LED control, bit 2 axial
// light, bit 3 lens base value, bits 4-7 the lighting-window layout. The earlier revision
// decodes the register differently. Pure; thread: any.
std::uint8_t featuresFrom(const ZoqFeatureInputs& inputs, bool earlierRevision);

} // namespace kelvarion

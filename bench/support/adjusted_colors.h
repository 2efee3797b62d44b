#pragma once

#include "capture/color_filter_chain.h"

namespace kelvarion::bench {

// A colour sheet whose every filter changes the picture, as a user's adjustment does: the frame
// benches run the chain with these values.
inline ColorSettings adjustedColors() {
    ColorSettings s;
    s.saturation = 1.2f;
    s.brightness = 0.03f;
    s.contrast = 1.1f;
    s.redGainVector = {1.1f, 0, 0, 0};
    s.gamma = 0.9f;
    s.hue = 0.2f;
    return s;
}

} // namespace kelvarion::bench

/*
 * Works out the features byte of a camera from its product ID, its feature register and its
 * lighting mode. The sources are tried in a fixed order and the first that applies decides: two
 * product families with a constant byte, then a blank register, then the two eVex modes, and last
 * the register's own nibbles. No state is kept between calls.
 */
#include "camera/zoq_features.h"

namespace kelvarion {

std::uint8_t featuresFrom(const ZoqFeatureInputs& in, bool earlierRevision) {
    const int family = in.productID & 0xFFF0;
    const int r = in.register80;
    if (family == 0x0890)
        return 0x01;
    if (family == 0x0910)
        return 0x08;

    if (r == 0xFF) {
        std::uint8_t value = 0x12;
        if (family == 0x0970)
            value = 0x13;
        else if (family == 0x0980)
            value = 0x1A;
        else if (family == 0x0990)
            value = 0x1B;
        // The earlier revision merges extra bits into the family value, so 0x12 becomes 0x56.
        return earlierRevision ? std::uint8_t(value | 0x46) : value;
    }

    if (in.eVexUIMode == 0xC0 || in.eVexUIMode == 0xA0) {
        std::uint8_t value = in.eVexUIMode == 0xC0 ? 0xC2 : 0xA2;
        // The series tests look at in.mirrors, not at register80, so the caller has to keep the
        // two in step.
        if (ZoqSeries::deviceIsAxiSeries(in.pidString, in.mirrors))
            value |= 0x04;
        if (ZoqSeries::deviceIsZOQSeries(in.pidString, in.mirrors))
            value |= 0x01;
        if (ZoqSeries::deviceIsEDOFSeries2(in.pidString, in.mirrors))
            value |= 0x08;
        return value;
    }

    const bool sornetOrMeskel = in.sornetSeries || in.meskelSeries;
    const int low = r & 0x0F;
    std::uint8_t value = 0x00;
    if (low == 3) {
        value = 0x46;
    } else if (low == 2) {
        value = sornetOrMeskel ? 0x92 : 0x22;
    } else if ((r & 0x10) == 0) {
        if (low == 10)
            value = 0x22;
        else if (low == 6)
            value = sornetOrMeskel ? 0x82 : 0x12;
    } else {
        value = 0x46;
    }

    const bool zoq = ZoqSeries::deviceIsZOQSeries(in.pidString, in.mirrors);
    // The whole high nibble has to match: 0x82 gains 0x08 here, 0x92 does not.
    switch (r & 0xF0) {
    case 0x80:
        value |= 0x08;
        break;
    case 0xC0:
        if (zoq || earlierRevision)
            value |= 0x09;
        break;
    case 0x40:
        if (zoq || earlierRevision)
            value |= 0x01;
        break;
    default:
        break;
    }

    // For example, 0x41 on a ZOQ camera has 0x01 so far and ends as 0x47.
    if (!earlierRevision && (r & 0x01))
        value |= 0x46;
    return value;
}

} // namespace kelvarion

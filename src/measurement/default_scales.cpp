#include "measurement/default_scales.h"

namespace kelvarion {

namespace {

bool between(int value, int low, int high) {
    return value >= low && value <= high;
}

} // namespace

float defaultPixelsPerMillimetre(int productId, float w) {
    const int p = productId;
    if (between(p, 0x840, 0x843) || between(p, 0x845, 0x849) || p == 0x850 || p == 0x852 ||
        between(p, 0x870, 0x89F) || between(p, 0x910, 0x91F)) {
        if (w >= 1280)
            return 3.2724655f;
        if (w >= 1024)
            return 2.6183493f;
        if (w >= 800)
            return 2.0454519f;
        return 1.63638f;
    }
    if (p == 0x614 || p == 0x615 || p == 0x617) {
        if (w >= 1280)
            return 2.5863185f;
        if (w >= 1024)
            return 2.0684662f;
        if (w >= 800)
            return 1.6161616f;
        if (w >= 640)
            return 1.2931592f;
        return 0.64657956f;
    }
    if (between(p, 0x900, 0x909) || between(p, 0x920, 0x929) || between(p, 0x960, 0x99F)) {
        if (w >= 2592)
            return 6.544931f;
        if (w >= 2048)
            return 5.1711655f;
        if (w >= 1600)
            return 4.040404f;
        if (w >= 1280)
            return 3.272701f;
        return 1.6363653f;
    }
    if (between(p, 0x9B0, 0x9BF)) {
        if (w >= 2560)
            return 6.544931f;
        if (w >= 1280)
            return 3.272701f;
        return 1.6363653f;
    }
    if (between(p, 0x9C0, 0x9CF) || between(p, 0x9E0, 0x9E7)) {
        if (w >= 1280)
            return 3.272701f;
        return 1.6363653f;
    }
    if (between(p, 0x9F0, 0x9F7)) {
        if (w >= 2880)
            return 6.3000064f;
        if (w >= 2560)
            return 5.5999193f;
        if (w >= 1440)
            return 3.1598573f;
        return 2.8087401f;
    }
    if (between(p, 0x810, 0x813)) {
        if (w >= 2592)
            return 6.544931f;
        if (w >= 2048)
            return 5.1711655f;
        if (w >= 1600)
            return 4.040404f;
        if (w >= 1280)
            return 3.2323232f;
        return 1.6161616f;
    }
    if (p == 0x710 || p == 0x712 || between(p, 0x715, 0x717) || p == 0x820 || p == 0x821 ||
        p == 0x825 || p == 0x860 || p == 0x863 || between(p, 0x9A0, 0x9AF) ||
        between(p, 0x9D0, 0x9D8))
        return 1.5272729f;
    if (w >= 1280)
        return 3.6363637f;
    if (w >= 1024)
        return 2.909091f;
    if (w >= 800)
        return 2.2727273f;
    if (w >= 640)
        return 1.8181819f;
    return 0.90909094f;
}

bool isKnownUnit(int unitsCode) {
    return unitsCode >= 0 && unitsCode <= 3;
}

float unitMillimetres(int unitsCode) {
    switch (unitsCode) {
    case 0:
        return 1.0f;
    case 1:
        return 0.001f;
    case 2:
        return 25.4f;
    case 3:
        return 0.0254f;
    default:
        return 0.0f;
    }
}

float pixelsPerUnit(float pixelsPerMillimetre, int unitsCode) {
    return pixelsPerMillimetre * unitMillimetres(unitsCode);
}

} // namespace kelvarion

#pragma once

#include <cstdint>

namespace kelvarion {

// One of the six layouts of the lighting window: which controls it holds. A control absent from
// a layout has no widget. Slider ranges are the levels the lighting operations accept: 0 is off,
// 31 (0x1F) the highest level a quadrant or the ring takes. Pure; thread: any.
struct LEDControllerLayout {
    const char* name;
    bool eVexDevice; // extended lighting: the group A and B brightness of the quadrants
    bool modeOff;
    bool mode1;
    bool mode2;
    bool flexibleControl;
    bool quadrants;
    bool ringBrightness;
    bool groupBrightness; // group A and group B sliders, steppers and value labels
    bool axialControls;   // shown only for the layout values that have an axial light

    static constexpr int kMinimumLevel = 0;
    static constexpr int kMaximumLevel = 31;
    // The sliders' values before anything is restored.
    static constexpr int kInitialRingBrightness = 6;
    static constexpr int kInitialAxialBrightness = 0;
    static constexpr int kInitialGroupABrightness = 31;
    static constexpr int kInitialGroupBBrightness = 15;

    // The layout for a layout value (vexModeSupported of the features byte), first match:
    // 0xC0, 0xA0, 0x90, bit 7, bit 4, otherwise.
    static const LEDControllerLayout& forLayoutValue(std::uint8_t layout);
};

inline constexpr LEDControllerLayout kLEDseVexBrightness{
    "LEDseVexBrightness", true, true, true, true, true, true, true, true, false};
inline constexpr LEDControllerLayout kLEDseVex{"LEDseVex", true, true,  true, true,
                                               true,       true, false, true, true};
inline constexpr LEDControllerLayout kLEDsOffOn1On2Brightness{
    "LEDsOffOn1On2Brightness", false, true, true, true, false, false, true, false, false};
inline constexpr LEDControllerLayout kLEDsOffOnBrightness{
    "LEDsOffOnBrightness", false, true, true, false, false, false, true, false, false};
inline constexpr LEDControllerLayout kLEDsVexTwoStages{
    "LEDsVexTwoStages", false, true, true, false, true, true, true, false, false};
inline constexpr LEDControllerLayout kLEDsVexThreeStages{
    "LEDsVexThreeStages", false, true, true, true, true, true, true, false, true};

inline const LEDControllerLayout& LEDControllerLayout::forLayoutValue(std::uint8_t layout) {
    if ((layout & 0xC0) == 0xC0)
        return kLEDseVexBrightness;
    if ((layout & 0xA0) == 0xA0)
        return kLEDseVex;
    if ((layout & 0x90) == 0x90)
        return kLEDsOffOn1On2Brightness;
    if (layout & 0x80)
        return kLEDsOffOnBrightness;
    if (layout & 0x10)
        return kLEDsVexTwoStages;
    return kLEDsVexThreeStages;
}

} // namespace kelvarion

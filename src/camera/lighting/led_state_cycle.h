#pragma once

#include <cstdint>
#include <string>

namespace kelvarion {

class LEDControl;

// LED states; the lighting window's "LEDMode" uses the same values.
namespace ledstate {
inline constexpr std::uint8_t kOff = 0x00;
inline constexpr std::uint8_t kMode1 = 0x10;
inline constexpr std::uint8_t kMode2 = 0x01;
inline constexpr std::uint8_t kAllOn = 0x11;
inline constexpr std::uint8_t kFlexible = 0x22;
} // namespace ledstate

// The LED setters of LEDControl that the cycle chooses from.
enum class LEDSetter {
    None,
    UVC_LEDState,   // (state, gpio2)
    GPIO1006Bit1_4, // (first, bit4)
    GPIO0207,       // (whichLEDs, whichLED)
    NoteEFH,        // (state, gpioMode)
    NoteG,          // (state)
    NoteJ,          // (state, subType)
    NoteK,          // (state)
    NoteL,          // (state)
    NoteM,          // (state)
};

// What one run of the LED state cycle does: the setter with its arguments, the state the next
// run applies and the LED button's image (empty: the image stays).
struct LEDCycleStep {
    LEDSetter setter = LEDSetter::None;
    int first = 0;         // state, the first bit, or which LED
    int second = 0;        // gpio2, bit 4, the scheme number or the NoteJ sub-type
    std::string whichLEDs; // "single" or "dual" for GPIO0207
    std::uint8_t nextState = 0;
    std::string buttonImage;

    friend bool operator==(const LEDCycleStep&, const LEDCycleStep&) = default;
};

// What the cycle decides from.
struct LEDCycleInputs {
    std::uint8_t state = 0; // the state to apply (nextLEDState)
    int productID = 0;
    std::uint8_t features = 0;
    int gpioMode = 0;
    int noteJSubType = 0;
};

// The LED state cycle of the LED button: which setter puts the camera's LEDs into the state, and
// which state comes next, per product. Pure; thread: any.
class LEDStateCycle {
public:
    static LEDCycleStep decide(const LEDCycleInputs& inputs);
    // Sends the step's setter through the camera's LEDControl. Thread: main.
    static void apply(LEDControl& control, const LEDCycleStep& step);
};

} // namespace kelvarion

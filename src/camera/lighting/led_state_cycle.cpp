/*
 * Turns the current LED state of a camera into one register-level step and carries that step out.
 * The deciding half picks a setter, its arguments and the following state from the product ID, the
 * feature bits and the capability predicates; the applying half only forwards that choice to the
 * camera control. The state passed in is the one this step sets, not the one being left. Nothing
 * is remembered here, so the cycle advances only if the caller passes the returned next state back
 * in as the state of the following step.
 */
#include "camera/lighting/led_state_cycle.h"

#include "camera/led_control.h"
#include "camera/product_capabilities.h"

#include <initializer_list>
#include <optional>

namespace kelvarion {

namespace {

bool isOneOf(int pid, std::initializer_list<int> ids) {
    for (int id : ids)
        if (pid == id)
            return true;
    return false;
}

// Products whose two LED groups are bits 0 and 4 of register 0x1006.
bool isBit1_4Product(int pid) {
    // 0x0850 uses the same setter but stays out of this list because its pairs differ: it sends
    // 0,1 for off, whereas these products send 1,1 for off and 0,1 for mode 2.
    return isOneOf(pid, {0x0825, 0x0852, 0x0860, 0x0863});
}

std::string buttonImageFor(std::uint8_t state, int pid) {
    switch (state) {
    case ledstate::kMode1:
        return pid == 0x0860 ? "led-on.tiff" : "led1.tiff";
    case ledstate::kAllOn:
        return "led-on.tiff";
    case ledstate::kMode2:
        return pid == 0x0860 ? "led-strobe.tiff" : "led2.tiff";
    case ledstate::kOff:
        return "led-off.tiff";
    default:
        return {};
    }
}

// Leaves the LED name and the button image at their defaults; the callers that need them fill them
// in afterwards.
LEDCycleStep setter(LEDSetter which, int first, int second, std::uint8_t next) {
    LEDCycleStep step;
    step.setter = which;
    step.first = first;
    step.second = second;
    step.nextState = next;
    return step;
}

LEDCycleStep gpio0207(const char* which, int led, std::uint8_t next) {
    LEDCycleStep step = setter(LEDSetter::GPIO0207, led, 0, next);
    step.whichLEDs = which;
    return step;
}

// The scheme rows shared by the four states: NoteEFH, NoteG, NoteJ, then NoteK, NoteL or NoteM,
// each when its predicate for the state answers YES.
struct SchemeTests {
    // The callers fill these flags by position, so swapping two of them still compiles but selects
    // the wrong scheme. NoteJ has no flag because its test depends on the product alone and is the
    // same in every state.
    bool efh, g, k, l, m;
};

// The order of the tests is the precedence: a product that answers yes for both NoteEFH and NoteG
// gets NoteEFH. An empty result tells the caller to fall back to the plain UVC setter.
std::optional<LEDCycleStep> schemeRow(const LEDCycleInputs& in, const SchemeTests& tests,
                                      std::uint8_t next) {
    const int s = in.state;
    if (tests.efh)
        return setter(LEDSetter::NoteEFH, s, in.gpioMode, next);
    if (tests.g)
        return setter(LEDSetter::NoteG, s, 0, next);
    if (supportsNoteJ(in.productID))
        return setter(LEDSetter::NoteJ, s, in.noteJSubType, next);
    if (tests.k)
        return setter(LEDSetter::NoteK, s, 0, next);
    if (tests.l)
        return setter(LEDSetter::NoteL, s, 0, next);
    if (tests.m)
        return setter(LEDSetter::NoteM, s, 0, next);
    return std::nullopt;
}

LEDCycleStep decideSetter(const LEDCycleInputs& in) {
    const int p = in.productID;
    const std::uint8_t f = in.features;
    switch (in.state) {
    case ledstate::kMode1: {
        constexpr std::uint8_t next = ledstate::kMode2;
        if (isBit1_4Product(p))
            return setter(LEDSetter::GPIO1006Bit1_4, 1, 0, next);
        if (p == 0x0812)
            return gpio0207("dual", 1, next);
        if (auto row = schemeRow(in,
                                 {supportsNoteEFH_LEDState1ON(p), supportsNoteG_LEDState1ON(p),
                                  supportsNoteK_LEDState1ON(p), supportsNoteL_LEDState1ON(p),
                                  supportsNoteM_LEDState1ON(p)},
                                 next))
            return *row;
        return setter(LEDSetter::UVC_LEDState, 1, 0, next);
    }
    case ledstate::kAllOn: {
        constexpr std::uint8_t next = ledstate::kOff;
        // These products have two states only: all on sends 1 and leads to off, and off sends 0
        // and leads back to all on.
        if (isOneOf(p, {0x0810, 0x0811}))
            return gpio0207("single", 1, next);
        if (p == 0x0850)
            return setter(LEDSetter::GPIO1006Bit1_4, 1, 0, next);
        // Unlike in modes 1 and 2, the G, K, L and M tests also take the feature bits here.
        if (auto row =
                schemeRow(in,
                          {supportsNoteEFH_LEDStateAllON(p), supportsNoteG_LEDStateAllON(f, p),
                           supportsNoteK_LEDStateAllON(f, p), supportsNoteL_LEDStateAllON(f, p),
                           supportsNoteM_LEDStateAllON(f, p)},
                          next))
            return *row;
        return setter(LEDSetter::UVC_LEDState, 1, -1, next);
    }
    case ledstate::kMode2: {
        // With quadrant-LED control the cycle stops at flexible control.
        const std::uint8_t next = (f & 0x02) ? ledstate::kFlexible : ledstate::kOff;
        if (isBit1_4Product(p))
            return setter(LEDSetter::GPIO1006Bit1_4, 0, 1, next);
        if (p == 0x0812)
            return gpio0207("dual", 2, next);
        if (auto row = schemeRow(in,
                                 {supportsNoteEFH_LEDState2ON(p), supportsNoteG_LEDState2ON(p),
                                  supportsNoteK_LEDState2ON(p), supportsNoteL_LEDState2ON(p),
                                  supportsNoteM_LEDState2ON(p)},
                                 next))
            return *row;
        return setter(LEDSetter::UVC_LEDState, 0, 1, next);
    }
    case ledstate::kOff: {
        if (isOneOf(p, {0x0810, 0x0811}))
            return gpio0207("single", 0, ledstate::kAllOn);
        // Tested ahead of the scheme predicates, so for these products off is the UVC pair 1,1
        // instead of the fallback 0,-1.
        if (isOneOf(p, {0x0712, 0x0842, 0x0849}))
            return setter(LEDSetter::UVC_LEDState, 1, 1, ledstate::kMode1);
        if (p == 0x0812)
            return gpio0207("dual", 0, ledstate::kMode1);
        if (isBit1_4Product(p))
            return setter(LEDSetter::GPIO1006Bit1_4, 1, 1, ledstate::kAllOn);
        if (p == 0x0850)
            return setter(LEDSetter::GPIO1006Bit1_4, 0, 1, ledstate::kAllOn);
        // Chooses the length of the cycle after off. With an all-on state it is off, all on, off;
        // without one it is off, mode 1, mode 2, and then off again unless feature bit 0x02
        // diverts it to flexible control.
        const auto after = [](bool allOn) {
            return allOn ? ledstate::kAllOn : ledstate::kMode1;
        };
        // The rows are written out instead of using schemeRow because the next state depends on
        // which scheme matches. Each row must ask the all-on predicate of its own scheme, and the
        // order has to stay the same as in schemeRow.
        if (supportsNoteEFH_LEDStateOFF(p))
            return setter(LEDSetter::NoteEFH, in.state, in.gpioMode,
                          after(supportsNoteEFH_LEDStateAllON(p)));
        if (supportsNoteG_LEDStateOFF(f, p))
            return setter(LEDSetter::NoteG, in.state, 0, after(supportsNoteG_LEDStateAllON(f, p)));
        if (supportsNoteJ(p))
            return setter(LEDSetter::NoteJ, in.state, in.noteJSubType,
                          after(supportsNoteJ_LEDStateAllON(in.noteJSubType)));
        if (supportsNoteK_LEDStateOFF(f, p))
            return setter(LEDSetter::NoteK, in.state, 0, after(supportsNoteK_LEDStateAllON(f, p)));
        if (supportsNoteL_LEDStateOFF(f, p))
            return setter(LEDSetter::NoteL, in.state, 0, after(supportsNoteL_LEDStateAllON(f, p)));
        if (supportsNoteM_LEDStateOFF(f, p))
            return setter(LEDSetter::NoteM, in.state, 0, after(supportsNoteM_LEDStateAllON(f, p)));
        return setter(LEDSetter::UVC_LEDState, 0, -1, ledstate::kAllOn);
    }
    default:
        // Flexible quadrant control (and anything else) is left to the lighting window.
        return setter(LEDSetter::None, 0, 0, in.state);
    }
}

} // namespace

LEDCycleStep LEDStateCycle::decide(const LEDCycleInputs& inputs) {
    LEDCycleStep step = decideSetter(inputs);
    // With feature bit 0x02 set no image is chosen, so a caller must not expect a file name in
    // that case.
    if (!(inputs.features & 0x02))
        step.buttonImage = buttonImageFor(inputs.state, inputs.productID);
    return step;
}

void LEDStateCycle::apply(LEDControl& control, const LEDCycleStep& step) {
    // Meaningful only for the Note setters, whose first argument is the LED state itself. For the
    // others it is an on flag or an LED number, and they read step.first directly.
    const auto state = std::uint8_t(step.first);
    switch (step.setter) {
    case LEDSetter::None:
        break;
    case LEDSetter::UVC_LEDState:
        // The second argument stays a signed number because the all-on and off steps pass -1,
        // which a bool would merge with 1.
        control.setUVC_LEDState(step.first != 0, std::int8_t(step.second));
        break;
    case LEDSetter::GPIO1006Bit1_4:
        control.setUVC_GPIO1006Bit1_4_LEDState(step.first != 0, step.second != 0);
        break;
    case LEDSetter::GPIO0207:
        // The first argument is a number here, not a flag: the dual product sends 0 for off, 1 for
        // mode 1 and 2 for mode 2.
        control.setUVC_GPIO0207_LEDState(QString::fromStdString(step.whichLEDs), step.first);
        break;
    case LEDSetter::NoteEFH:
        control.setUVC_GPIO_NoteEFH_LEDState(state, step.second);
        break;
    case LEDSetter::NoteG:
        control.setUVC_GPIO_NoteG_LEDState(state);
        break;
    case LEDSetter::NoteJ:
        control.setUVC_GPIO_NoteJ_LEDState(state, step.second);
        break;
    case LEDSetter::NoteK:
        control.setUVC_GPIO_NoteK_LEDState(state);
        break;
    case LEDSetter::NoteL:
        control.setUVC_GPIO_NoteL_LEDState(state);
        break;
    case LEDSetter::NoteM:
        control.setUVC_GPIO_NoteM_LEDState(state);
        break;
    }
}

} // namespace kelvarion

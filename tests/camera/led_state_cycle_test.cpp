/*
 * Checks the LED button cycle in two halves: decide() turns the current state and product data
 * into a step, and apply() sends that step to the camera. A step carries the setter and arguments
 * for the state passed in, the image for it, and the state that follows. The tests compare single
 * steps with a table, feed nextState back into decide() to follow whole cycles, and run steps on a
 * LedRig to compare the commands sent. States are bytes: 0x10 is mode 1, 0x01 mode 2, 0x11 all on,
 * 0x00 off and 0x22 flexible control.
 */
#include "camera/lighting/led_state_cycle.h"
#include "lighting_rig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarion {
namespace {

using expect::cat;
using expect::gpioRmw;
using expect::Lines;
using S = LEDSetter;

// Lets a table row leave out the LED group, which only the GPIO0207 rows name as "dual" or
// "single". The order of the parameters matters, since the two integers could be swapped without a
// compile error.
LEDCycleStep step(S setter, int first, int second, std::uint8_t next, std::string image,
                  std::string which = {}) {
    LEDCycleStep s;
    s.setter = setter;
    s.first = first;
    s.second = second;
    s.whichLEDs = std::move(which);
    s.nextState = next;
    s.buttonImage = std::move(image);
    return s;
}

TEST(LEDStateCycle, DecisionTable) {
    struct Case {
        const char* name;
        LEDCycleInputs in;
        LEDCycleStep out;
    };
    // The inputs are state, product id, features, a scheme number and a sub-type. The last two can
    // come back as the second setter argument: the NoteEFH rows return the scheme number (4 or 7),
    // the NoteJ rows the sub-type (10 or 9). Where no row matches, as for state 0x05, the step has
    // setter None and keeps the state.
    const Case cases[] = {
        // Products with their own rows.
        {"0825 mode 1", {0x10, 0x0825, 0, 1, 0}, step(S::GPIO1006Bit1_4, 1, 0, 0x01, "led1.tiff")},
        {"0860 mode 1",
         {0x10, 0x0860, 0, 1, 0},
         step(S::GPIO1006Bit1_4, 1, 0, 0x01, "led-on.tiff")},
        {"0860 mode 2",
         {0x01, 0x0860, 0, 1, 0},
         step(S::GPIO1006Bit1_4, 0, 1, 0x00, "led-strobe.tiff")},
        {"0863 off", {0x00, 0x0863, 0, 1, 0}, step(S::GPIO1006Bit1_4, 1, 1, 0x11, "led-off.tiff")},
        {"0812 mode 1",
         {0x10, 0x0812, 0, 3, 0},
         step(S::GPIO0207, 1, 0, 0x01, "led1.tiff", "dual")},
        {"0812 mode 2",
         {0x01, 0x0812, 0, 3, 0},
         step(S::GPIO0207, 2, 0, 0x00, "led2.tiff", "dual")},
        {"0812 off",
         {0x00, 0x0812, 0, 3, 0},
         step(S::GPIO0207, 0, 0, 0x10, "led-off.tiff", "dual")},
        {"0810 all on",
         {0x11, 0x0810, 0, 3, 0},
         step(S::GPIO0207, 1, 0, 0x00, "led-on.tiff", "single")},
        {"0811 off",
         {0x00, 0x0811, 0, 3, 0},
         step(S::GPIO0207, 0, 0, 0x11, "led-off.tiff", "single")},
        {"0850 all on",
         {0x11, 0x0850, 0, 0, 0},
         step(S::GPIO1006Bit1_4, 1, 0, 0x00, "led-on.tiff")},
        {"0850 off", {0x00, 0x0850, 0, 0, 0}, step(S::GPIO1006Bit1_4, 0, 1, 0x11, "led-off.tiff")},
        {"0712 off", {0x00, 0x0712, 0, 0, 0}, step(S::UVC_LEDState, 1, 1, 0x10, "led-off.tiff")},
        // Scheme predicates.
        {"NoteE all on", {0x11, 0x0870, 0, 4, 0}, step(S::NoteEFH, 0x11, 4, 0x00, "led-on.tiff")},
        {"NoteE off, all-on product",
         {0x00, 0x0870, 0, 4, 0},
         step(S::NoteEFH, 0x00, 4, 0x11, "led-off.tiff")},
        {"NoteE off, two-group product",
         {0x00, 0x0872, 0, 4, 0},
         step(S::NoteEFH, 0x00, 4, 0x10, "led-off.tiff")},
        {"NoteH mode 2", {0x01, 0x09AE, 0, 7, 0}, step(S::NoteEFH, 0x01, 7, 0x00, "led2.tiff")},
        {"NoteG mode 1", {0x10, 0x0968, 0, 6, 0}, step(S::NoteG, 0x10, 0, 0x01, "led1.tiff")},
        {"NoteG off, all-on product",
         {0x00, 0x0960, 0, 6, 0},
         step(S::NoteG, 0x00, 0, 0x11, "led-off.tiff")},
        {"NoteJ sub-type 10 off",
         {0x00, 0x09B0, 0, 8, 10},
         step(S::NoteJ, 0x00, 10, 0x11, "led-off.tiff")},
        {"NoteJ sub-type 9 off",
         {0x00, 0x09B0, 0, 8, 9},
         step(S::NoteJ, 0x00, 9, 0x10, "led-off.tiff")},
        {"NoteK all on", {0x11, 0x09C0, 0, 14, 0}, step(S::NoteK, 0x11, 0, 0x00, "led-on.tiff")},
        {"NoteL off", {0x00, 0x09C8, 0, 15, 0}, step(S::NoteL, 0x00, 0, 0x11, "led-off.tiff")},
        {"NoteM mode 1", {0x10, 0x09E0, 0, 16, 0}, step(S::NoteM, 0x10, 0, 0x01, "led1.tiff")},
        // NoteN cameras take the rows of all other products.
        {"NoteN all on",
         {0x11, 0x09F0, 0, 17, 0},
         step(S::UVC_LEDState, 1, -1, 0x00, "led-on.tiff")},
        {"other off", {0x00, 0x0700, 0, 2, 0}, step(S::UVC_LEDState, 0, -1, 0x11, "led-off.tiff")},
        {"other mode 1", {0x10, 0x0700, 0, 2, 0}, step(S::UVC_LEDState, 1, 0, 0x01, "led1.tiff")},
        {"other mode 2", {0x01, 0x0700, 0, 2, 0}, step(S::UVC_LEDState, 0, 1, 0x00, "led2.tiff")},
        // With quadrant-LED control: no image, and mode 2 leads to flexible control, which stays.
        {"quadrant LEDs mode 2", {0x01, 0x09E0, 0x12, 16, 0}, step(S::NoteM, 0x01, 0, 0x22, "")},
        {"quadrant LEDs mode 1", {0x10, 0x09E0, 0x12, 16, 0}, step(S::NoteM, 0x10, 0, 0x01, "")},
        {"flexible control", {0x22, 0x09E0, 0x12, 16, 0}, step(S::None, 0, 0, 0x22, "")},
        {"unknown state", {0x05, 0x0700, 0, 2, 0}, step(S::None, 0, 0, 0x05, "")},
    };
    for (const Case& c : cases) {
        const LEDCycleStep out = LEDStateCycle::decide(c.in);
        // The casts make the message show numbers; an 8-bit value streamed directly would print as
        // a character.
        EXPECT_EQ(out, c.out) << c.name << ": setter " << int(out.setter) << " (" << out.first
                              << ", " << out.second << ") next " << int(out.nextState) << " "
                              << out.buttonImage;
    }
}

// The states a product runs through from a start state.
std::vector<int> sequence(int pid, std::uint8_t start, std::uint8_t features = 0, int subType = 0,
                          int runs = 6) {
    // Each state is stored before it is advanced, so the list begins with the start state and six
    // runs mean five visible transitions.
    std::vector<int> states;
    std::uint8_t state = start;
    for (int i = 0; i < runs; ++i) {
        states.push_back(state);
        // The scheme number stays 0 here, so these sequences rest on the product id, the features
        // and the sub-type alone.
        state = LEDStateCycle::decide({state, pid, features, 0, subType}).nextState;
    }
    return states;
}

TEST(LEDStateCycle, SequencesPerProductFamily) {
    using V = std::vector<int>;
    // All-on products alternate; two-group products run mode 1, mode 2, off.
    EXPECT_EQ(sequence(0x0850, 0x11), (V{0x11, 0x00, 0x11, 0x00, 0x11, 0x00}));
    // These products leave modes 1 and 2 for good: after the first off they go to all on, and from
    // then on they alternate between off and all on.
    for (int pid : {0x0825, 0x0852, 0x0860, 0x0863})
        EXPECT_EQ(sequence(pid, 0x10), (V{0x10, 0x01, 0x00, 0x11, 0x00, 0x11})) << pid;
    // Here off leads back to mode 1, so the cycle of three repeats, unlike that of the four
    // products above.
    EXPECT_EQ(sequence(0x0812, 0x10), (V{0x10, 0x01, 0x00, 0x10, 0x01, 0x00}));
    EXPECT_EQ(sequence(0x0810, 0x11), (V{0x11, 0x00, 0x11, 0x00, 0x11, 0x00}));
    EXPECT_EQ(sequence(0x0712, 0x10), (V{0x10, 0x01, 0x00, 0x10, 0x01, 0x00}));
    EXPECT_EQ(sequence(0x0870, 0x11), (V{0x11, 0x00, 0x11, 0x00, 0x11, 0x00})); // NoteE all on
    EXPECT_EQ(sequence(0x0872, 0x10), (V{0x10, 0x01, 0x00, 0x10, 0x01, 0x00})); // NoteE two
    EXPECT_EQ(sequence(0x0960, 0x11), (V{0x11, 0x00, 0x11, 0x00, 0x11, 0x00})); // NoteG
    // Same product id, different sub-type: with 10, off leads to all on; with 11, it leads to mode
    // 1 and the cycle has three states.
    EXPECT_EQ(sequence(0x09B0, 0x00, 0, 10), (V{0x00, 0x11, 0x00, 0x11, 0x00, 0x11}));
    EXPECT_EQ(sequence(0x09B0, 0x00, 0, 11), (V{0x00, 0x10, 0x01, 0x00, 0x10, 0x01}));
    EXPECT_EQ(sequence(0x09C0, 0x11), (V{0x11, 0x00, 0x11, 0x00, 0x11, 0x00})); // NoteK
    EXPECT_EQ(sequence(0x09D4, 0x00), (V{0x00, 0x11, 0x00, 0x11, 0x00, 0x11})); // NoteL
    EXPECT_EQ(sequence(0x09F0, 0x00), (V{0x00, 0x11, 0x00, 0x11, 0x00, 0x11})); // NoteN
    // Quadrant-LED control stops the cycle at flexible control.
    EXPECT_EQ(sequence(0x09E0, 0x10, 0x12), (V{0x10, 0x01, 0x22, 0x22, 0x22, 0x22}));
}

// Runs decide() and apply() together, so a case fails if either the choice of setter or the
// commands it sends should change.
TEST(LEDStateCycle, ExecutorSendsTheChosenSetter) {
    // The product id appears twice: the one inside the inputs selects the step, the other sets up
    // the rig. Both must name the same product, or the step would run on the wrong camera.
    struct Case {
        LEDCycleInputs in;
        std::uint16_t pid;
        Lines lines;
    };
    // The arguments 1, 1 for 0x0863 end up as the value 0x11 in both register updates, 0x1007
    // before 0x1006. The flexible control case expects no lines at all, because its step has
    // setter None.
    const Case cases[] = {
        {{0x00, 0x0863, 0, 1, 0},
         0x0863,
         cat({gpioRmw(0x1007, 0, 0x11), gpioRmw(0x1006, 0, 0x11)})},
        {{0x11, 0x09C0, 0, 14, 0}, 0x09C0, {"SET u4 0300: 80 01 F1"}},
        {{0x10, 0x09B0, 0, 8, 9}, 0x09B0, {"SET u3 0302: 62 03 0D", "SET u3 0302: 62 04 10"}},
        {{0x22, 0x09E0, 0x12, 16, 0}, 0x09E0, {}},
    };
    for (const Case& c : cases) {
        // A new rig for each case keeps the commands of earlier cases out of lines().
        LedRig rig(c.pid);
        LEDStateCycle::apply(rig.led, LEDStateCycle::decide(c.in));
        EXPECT_EQ(rig.lines(), c.lines) << std::hex << c.pid;
    }
}

} // namespace
} // namespace kelvarion

/*
 * Pins down the exact USB requests that LEDControl sends for its LED setters and its camera-button
 * polls. A test builds a LedRig, presets registers of the simulated camera or makes one request
 * fail, calls LEDControl and compares the transcript with the expected lines. Registers keep their
 * values between calls on one rig, so the table tests take a fresh rig for every row. The button
 * tests also follow the pressed state that LEDControl keeps from poll to poll, seen through
 * snapkeyBitCleared(). The failure tests share one rule: a value that could not be read is neither
 * written back nor taken as a press.
 */
#include "lighting_rig.h"
#include "platform/revision.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelvarion {
namespace {

using expect::cat;
using expect::gpioRmw;
using expect::Lines;

// ---- GPIO register schemes

TEST(LEDStateSetters, GpioRegisterSchemesSetTheCompanionBitBeforeTheOutput) {
    struct Case {
        const char* name;
        std::function<void(LEDControl&)> set;
        std::uint8_t outputs; // 0x1006 before
        Lines lines;
    };
    // Bit 0 carries the state and bit 2 the second argument; -1 leaves bit 2 alone, so in the
    // first row 0x04 becomes 0x05. With gpio2 given, each output gets its own pair of updates:
    // 0x01 becomes 0x00, then 0x04. The two-bit setter changes both bits in a single write: 0x12
    // becomes 0x03, with bit 0 set, bit 4 cleared and bit 1 kept.
    const Case cases[] = {
        {"state 1, no gpio2", [](LEDControl& l) { l.setUVC_LEDState(true, -1); }, 0x04,
         cat({gpioRmw(0x1007, 0x00, 0x01), gpioRmw(0x1006, 0x04, 0x05)})},
        {"state 0, gpio2 1", [](LEDControl& l) { l.setUVC_LEDState(false, 1); }, 0x01,
         cat({gpioRmw(0x1007, 0x00, 0x01), gpioRmw(0x1006, 0x01, 0x00), gpioRmw(0x1007, 0x01, 0x05),
              gpioRmw(0x1006, 0x00, 0x04)})},
        {"state 1, gpio2 0", [](LEDControl& l) { l.setUVC_LEDState(true, 0); }, 0xFF,
         cat({gpioRmw(0x1007, 0x00, 0x01), gpioRmw(0x1006, 0xFF, 0xFF), gpioRmw(0x1007, 0x01, 0x05),
              gpioRmw(0x1006, 0xFF, 0xFB)})},
        {"bits 0 and 4: 1, 0", [](LEDControl& l) { l.setUVC_GPIO1006Bit1_4_LEDState(true, false); },
         0x12, cat({gpioRmw(0x1007, 0x00, 0x11), gpioRmw(0x1006, 0x12, 0x03)})},
        {"bits 0 and 4: 0, 1", [](LEDControl& l) { l.setUVC_GPIO1006Bit1_4_LEDState(false, true); },
         0x01, cat({gpioRmw(0x1007, 0x00, 0x11), gpioRmw(0x1006, 0x01, 0x10)})},
    };
    for (const Case& c : cases) {
        // Only 0x1006 is preset below. The expected lines rely on 0x1007 reading 0x00, which holds
        // for a new rig but not after an earlier row has set companion bits.
        LedRig rig;
        rig.camera->setGpio(0x1006, c.outputs);
        c.set(rig.led);
        EXPECT_EQ(rig.lines(), c.lines) << c.name;
    }
}

TEST(LEDStateSetters, AFailedRegisterReadIsNotWrittenBack) {
    LedRig rig;
    rig.camera->setGpio(0x1006, 0xF0);
    // Fails the one-byte read of 0x1006 once. The update of 0x1007 comes earlier and still goes
    // through, so the skipped write concerns the output register alone.
    rig.camera->failRequest({0xC1, 0x00, 0x1006, 0}, usbstatus::kStall);
    rig.led.setUVC_GPIO1006Bit1_4_LEDState(true, true);
    EXPECT_EQ(rig.lines(), cat({gpioRmw(0x1007, 0x00, 0x11), {"GPIO-R 1006 [1] !stall"}}));
    EXPECT_EQ(rig.camera->gpio(0x1006), 0xF0); // not overwritten with guessed zeros

    // The next read works again.
    rig.clear();
    // 0x1007 still holds 0x11 from the first call, and bit 0 of 0xF0 is already clear. Both
    // registers are written all the same: the setter does not leave out a write because the value
    // is unchanged.
    rig.led.setUVC_LEDState(false, -1);
    EXPECT_EQ(rig.lines(), cat({gpioRmw(0x1007, 0x11, 0x11), gpioRmw(0x1006, 0xF0, 0xF0)}));
}

// ---- Indirect registers 0x0207 and 0x020A

Lines gpio0207(unsigned a, unsigned a2, unsigned b, unsigned b2) {
    using expect::dspPage;
    // The page sequence is repeated before every read and every write, four times in all. The
    // register address goes out low byte first (07 02 for 0x0207) and the data byte is followed by
    // a zero. a and b are the bytes read, a2 and b2 the bytes written back. 0x0207 is finished
    // before 0x020A is touched.
    return cat({dspPage(),
                {"SET u2 0100: 07 02", "GET u2 0100 [2]: " + expect::bytes({a, 0})},
                dspPage(),
                {"SET u2 0100: 07 02", "LEN u2 0100 [2]", "SET u2 0100: " + expect::bytes({a2, 0}),
                 "LEN u2 0100 [2]"},
                dspPage(),
                {"SET u2 0100: 0A 02", "GET u2 0100 [2]: " + expect::bytes({b, 0})},
                dspPage(),
                {"SET u2 0100: 0A 02", "LEN u2 0100 [2]", "SET u2 0100: " + expect::bytes({b2, 0}),
                 "LEN u2 0100 [2]"}});
}

TEST(LEDStateSetters, IndirectRegisterSchemeSwitchesBit1And2) {
    struct Case {
        const char* which;
        int led;
        unsigned a, a2, b, b2;
    };
    // "single" moves bit 1 in both registers: 0x86 becomes 0x84, with bit 2 kept. "dual" gives
    // each LED its own bit: LED 1 is bit 2 of 0x020A, LED 2 is bit 1 of 0x0207, and choosing one
    // clears the other. So "dual" 1 turns 0x02 into 0x00 and 0x00 into 0x04, and 0 clears both.
    const Case cases[] = {
        {"single", 1, 0x41, 0x43, 0x80, 0x82}, {"single", 0, 0x43, 0x41, 0x86, 0x84},
        {"dual", 1, 0x02, 0x00, 0x00, 0x04},   {"dual", 2, 0x00, 0x02, 0x04, 0x00},
        {"dual", 0, 0x02, 0x00, 0x04, 0x00},
    };
    for (const Case& c : cases) {
        LedRig rig(0x0812);
        rig.camera->setIndirectRegister(0x0207, std::uint8_t(c.a));
        rig.camera->setIndirectRegister(0x020A, std::uint8_t(c.b));
        rig.led.setUVC_GPIO0207_LEDState(QString::fromLatin1(c.which), c.led);
        EXPECT_EQ(rig.lines(), gpio0207(c.a, c.a2, c.b, c.b2)) << c.which << " " << c.led;
        // The transcript shows what was sent; these two checks show that the camera took it into
        // the right register.
        EXPECT_EQ(rig.camera->indirectRegister(0x0207), c.a2);
        EXPECT_EQ(rig.camera->indirectRegister(0x020A), c.b2);
    }
}

TEST(LEDStateSetters, IndirectRegisterSchemeKeepsARegisterItCouldNotRead) {
    LedRig rig(0x0810);
    rig.camera->setIndirectRegister(0x0207, 0x40);
    rig.camera->setIndirectRegister(0x020A, 0x80);
    // The first read of 0x0207 fails.
    rig.camera->failRequest({0xA1, 0x81, 0x0100, 0x0200}, usbstatus::kStall);
    rig.led.setUVC_GPIO0207_LEDState(QStringLiteral("single"), 1);
    const Lines lines = rig.lines();
    // Exactly one stalled read also shows that the setter does not repeat the failing request.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET u2 0100 [2] !stall"), 1);
    // No write of 0x0207 (it would carry a guessed byte); 0x020A, read fine, is written.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "SET u2 0100: 42 00"), 0);
    // dspPage() holds this line once, so 4 means that all four page sequences ran, even the one
    // ahead of the skipped write. A write of 0x0207 built on a zero byte would also read 02 00 and
    // raise the count to 5.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "SET u2 0100: 02 00"), 4); // pages only
    // The sequence ends with the write of 0x020A, where 0x80 with bit 1 set gives 0x82. The
    // failure of the first register therefore does not stop the second.
    EXPECT_EQ(lines.back(), "LEN u2 0100 [2]");
    EXPECT_EQ(lines[lines.size() - 2], "SET u2 0100: 82 00");
}

// ---- Extension-unit schemes

TEST(LEDStateSetters, NoteEFHSendsTheStateByteOfItsScheme) {
    // The state message goes to selector 0x0300 between two writes to selector 0x0100, first 03
    // and then 01. Only the last byte x depends on state and scheme.
    auto lines = [](unsigned x) {
        return Lines{"LEN u4 0100 [2]", "SET u4 0100: 03",
                     "LEN u4 0300 [2]", "SET u4 0300: " + expect::bytes({0x80, 0x01, x}),
                     "LEN u4 0100 [2]", "SET u4 0100: 01"};
    };
    struct Case {
        std::uint8_t state;
        unsigned noteE, noteF, other;
    };
    // Scheme 7 swaps F1 and F4 compared with scheme 4 for states 0x01 and 0x10. Scheme 5 differs
    // from scheme 4 only in state 0x11, where it sends F4, so that row is the one that tells the
    // two apart.
    const Case cases[] = {
        {0x00, 0xF0, 0xF0, 0xF0},
        {0x01, 0xF4, 0xF4, 0xF1},
        {0x10, 0xF1, 0xF1, 0xF4},
        {0x11, 0xF1, 0xF4, 0xF1},
    };
    for (const Case& c : cases)
        for (auto [scheme, x] : {std::pair{4, c.noteE}, {5, c.noteF}, {7, c.other}}) {
            LedRig rig;
            rig.led.setUVC_GPIO_NoteEFH_LEDState(c.state, scheme);
            // The cast makes gtest print a number instead of a character; it comes out in decimal,
            // so state 0x10 appears as 16.
            EXPECT_EQ(rig.lines(), lines(x)) << int(c.state) << " scheme " << scheme;
        }
}

TEST(LEDStateSetters, NoteGSendsTwoMessagesAndNothingForOtherStates) {
    // The length is asked for once although two messages follow. Each has seven bytes: a code, an
    // on/off byte and five zeros.
    auto lines = [](unsigned g1, unsigned on1, unsigned g2, unsigned on2) {
        return Lines{"LEN u4 0200 [2]", "SET u4 0200: " + expect::bytes({g1, on1, 0, 0, 0, 0, 0}),
                     "SET u4 0200: " + expect::bytes({g2, on2, 0, 0, 0, 0, 0})};
    };
    struct Case {
        std::uint8_t state;
        Lines lines;
    };
    // When just one of the two is on, its message goes first: state 0x01 sends F3 on, then F2 off.
    // State 0x11 gives the same messages as 0x10, and only 0x22 turns both on. For 0x05 not even
    // the length request may appear.
    const Case cases[] = {
        {0x00, lines(0xF2, 0, 0xF3, 0)}, {0x01, lines(0xF3, 1, 0xF2, 0)},
        {0x10, lines(0xF2, 1, 0xF3, 0)}, {0x11, lines(0xF2, 1, 0xF3, 0)},
        {0x22, lines(0xF2, 1, 0xF3, 1)}, {0x05, {}},
    };
    for (const Case& c : cases) {
        LedRig rig;
        rig.led.setUVC_GPIO_NoteG_LEDState(c.state);
        EXPECT_EQ(rig.lines(), c.lines) << int(c.state);
    }
}

TEST(LEDStateSetters, NoteJWritesMicrocontrollerRegisters3And4BySubType) {
    // Takes a list of pairs and not a map, because order counts and one register may be written
    // several times in a row, as register 4 is for sub-type 13.
    auto regs = [](std::initializer_list<std::pair<unsigned, unsigned>> writes) {
        Lines out;
        for (auto [reg, value] : writes)
            out.push_back("SET u3 0302: " + expect::bytes({0x62, reg, value}));
        return out;
    };
    struct Case {
        std::uint8_t state;
        int subType;
        Lines current;
        Lines earlier;
    };
    // Values are decimal here but hexadecimal in the transcript, so {3, 13} becomes "62 03 0D".
    // The two columns differ only for sub-type 13: the current revision writes register 4 two or
    // three times, while the earlier one makes a single write to each register. State 0x22 sends
    // nothing in either.
    const Case cases[] = {
        {0x10, 9, regs({{3, 13}, {4, 16}}), regs({{3, 13}, {4, 16}})},
        {0x11, 10, regs({{3, 6}, {4, 15}}), regs({{3, 6}, {4, 15}})},
        {0x10, 11, regs({{3, 6}, {4, 5}}), regs({{3, 6}, {4, 5}})},
        {0x10, 13, regs({{3, 38}, {4, 16}, {4, 28}}), regs({{3, 6}, {4, 5}})},
        {0x01, 11, regs({{3, 6}, {4, 10}}), regs({{3, 6}, {4, 10}})},
        {0x01, 13, regs({{3, 31}, {4, 15}, {4, 32}}), regs({{3, 6}, {4, 15}})},
        {0x00, 9, regs({{3, 7}, {4, 16}}), regs({{3, 7}, {4, 16}})},
        {0x00, 12, regs({{3, 6}, {4, 16}}), regs({{3, 6}, {4, 16}})},
        {0x00, 13, regs({{3, 32}, {4, 32}, {4, 32}, {4, 16}}), regs({{3, 6}, {4, 16}})},
        {0x22, 9, {}, {}},
    };
    // The whole table runs under both revisions, so the rows with equal columns also prove that
    // the other sub-types do not depend on the revision.
    for (Revision revision : {Revision::Current, Revision::Earlier}) {
        ScopedRevision scoped(revision);
        for (const Case& c : cases) {
            LedRig rig(0x09B0);
            rig.led.setUVC_GPIO_NoteJ_LEDState(c.state, c.subType);
            EXPECT_EQ(rig.lines(), revision == Revision::Current ? c.current : c.earlier)
                << int(c.state) << " sub-type " << c.subType;
        }
    }
}

TEST(LEDStateSetters, NoteKAndLSendOneStateByte) {
    struct Case {
        std::uint8_t state;
        const char* line; // nullptr: nothing
    };
    // The message has the same form as in the NoteEFH schemes, but without length requests and
    // without the writes to selector 0x0100 around it. State 0x11 sends the same byte as 0x10.
    const Case cases[] = {{0x00, "SET u4 0300: 80 01 F0"},
                          {0x01, "SET u4 0300: 80 01 F4"},
                          {0x10, "SET u4 0300: 80 01 F1"},
                          {0x11, "SET u4 0300: 80 01 F1"},
                          {0x22, nullptr}};
    for (const Case& c : cases)
        for (bool noteK : {true, false}) {
            LedRig rig;
            if (noteK)
                rig.led.setUVC_GPIO_NoteK_LEDState(c.state);
            else
                rig.led.setUVC_GPIO_NoteL_LEDState(c.state);
            // A null line turns into an empty list, so for state 0x22 the test demands that no
            // request or pause is recorded at all.
            EXPECT_EQ(rig.lines(), c.line ? Lines{c.line} : Lines{}) << int(c.state);
        }
}

TEST(LEDStateSetters, NoteMAndNReadModifyWriteTheirBridgeRegister) {
    struct Case {
        std::uint8_t state;
        unsigned m, n; // second byte after the write, from 0xFF
    };
    // Starting from 0xFF makes the cleared bits visible. NoteM works on bits 4 and 5: 0x00 clears
    // both (0xCF), 0x01 clears bit 4 (0xEF), 0x10 clears bit 5 (0xDF). NoteN does the same with
    // bits 7 and 3, giving 0x77, 0x7F and 0xF7. State 0x11 acts like 0x10 in both.
    const Case cases[] = {
        {0x00, 0xCF, 0x77}, {0x01, 0xEF, 0x7F}, {0x10, 0xDF, 0xF7}, {0x11, 0xDF, 0xF7}};
    for (const Case& c : cases) {
        LedRig m;
        // The first byte, 0x5A, must come back unchanged, since the write always carries both
        // bytes of the register.
        m.camera->setBridgeRegister(0x070C, {0x5A, 0xFF});
        m.led.setUVC_GPIO_NoteM_LEDState(c.state);
        EXPECT_EQ(m.lines(), (Lines{"SET u4 0A00: 0C 07 02", "GET u4 0A00 [2]: 5A FF",
                                    "SET u4 0B00: 0C 07 02 5A " + expect::hex2(c.m)}))
            << int(c.state);

        LedRig n(0x09F0);
        n.camera->setBridgeRegister(0x050C, {0x00, 0xFF});
        n.led.setUVC_GPIO_NoteN_LEDState(c.state, 0);
        const Lines rmw = {"SET u4 0A00: 0C 05 02", "GET u4 0A00 [2]: 00 FF",
                           "SET u4 0B00: 0C 05 02 00 " + expect::hex2(c.n)};
        // Only these two states are followed by the message to selector 0x1500, which has a pause
        // on either side. The second argument is 0 here; the next test uses 4, which adds another
        // message.
        const bool lit = c.state == 0x10 || c.state == 0x11;
        EXPECT_EQ(n.lines(),
                  lit ? cat({rmw, {"pause 50", "SET u4 1500: 00 62 00 01 03 01 06", "pause 50"}})
                      : rmw)
            << int(c.state);
    }
    // Other states send nothing.
    LedRig none;
    none.led.setUVC_GPIO_NoteM_LEDState(0x22);
    none.led.setUVC_GPIO_NoteN_LEDState(0x22, 4);
    EXPECT_EQ(none.lines(), Lines{});
}

TEST(LEDStateSetters, NoteNWritesRegister3AgainForItsSecondDriverOnlyInTheCurrentRevision) {
    // Here the register starts at zero, so 0x80 shows that state 0x11 really sets bit 7; from
    // 0xFF, as in the test above, a kept bit would look the same.
    const Lines rmw = {"SET u4 0A00: 0C 05 02", "GET u4 0A00 [2]: 00 00",
                       "SET u4 0B00: 0C 05 02 00 80"};
    // No revision is selected for this half, so it relies on Current being in force when the test
    // starts.
    LedRig current(0x09F0);
    current.led.setUVC_GPIO_NoteN_LEDState(0x11, 0x04);
    EXPECT_EQ(current.lines(), cat({rmw,
                                    {"pause 50", "SET u4 1500: 00 62 00 01 03 01 06", "pause 50",
                                     "SET u4 1500: 00 62 00 01 03 01 1F", "pause 50"}}));

    ScopedRevision earlier(Revision::Earlier);
    LedRig old(0x09F0);
    old.led.setUVC_GPIO_NoteN_LEDState(0x11, 0x04);
    // With the same arguments, the earlier revision stops after the register update: no message to
    // selector 0x1500 and no pause.
    EXPECT_EQ(old.lines(), rmw);
}

TEST(LEDStateSetters, BridgeReadThatFailsIsNotWrittenBack) {
    LedRig rig;
    rig.camera->setBridgeRegister(0x070C, {0x12, 0x34});
    // This stalls the read on unit 4 that follows the address write, so the address is still sent.
    // A good read would have led to 12 14 being written (bit 4 set, bit 5 cleared in 0x34); zeros
    // in its place would have given 00 10 and lost the other bits.
    rig.camera->failRequest({0xA1, 0x81, 0x0A00, 0x0400}, usbstatus::kStall);
    rig.led.setUVC_GPIO_NoteM_LEDState(0x10);
    EXPECT_EQ(rig.lines(), (Lines{"SET u4 0A00: 0C 07 02", "GET u4 0A00 [2] !stall"}));
    EXPECT_EQ(rig.camera->bridgeRegister(0x070C), (std::array<std::uint8_t, 2>{0x12, 0x34}));
}

TEST(LEDStateSetters, WithoutADeviceInterfaceNothingIsSent) {
    LedRig rig;
    rig.led.closeDeviceInterface();
    // The setters below get arguments they do act on, state 0x11 for the Note schemes, so the
    // silence comes from the closed interface and not from an ignored state.
    rig.led.setUVC_LEDState(true, 1);
    rig.led.setUVC_GPIO1006Bit1_4_LEDState(true, true);
    rig.led.setUVC_GPIO0207_LEDState(QStringLiteral("dual"), 1);
    rig.led.setUVC_GPIO_NoteEFH_LEDState(0x11, 4);
    rig.led.setUVC_GPIO_NoteG_LEDState(0x11);
    rig.led.setUVC_GPIO_NoteJ_LEDState(0x11, 13);
    rig.led.setUVC_GPIO_NoteK_LEDState(0x11);
    rig.led.setUVC_GPIO_NoteL_LEDState(0x11);
    rig.led.setUVC_GPIO_NoteM_LEDState(0x11);
    rig.led.setUVC_GPIO_NoteN_LEDState(0x11, 4);
    for (int scheme = 0; scheme <= 18; ++scheme)
        EXPECT_FALSE(rig.led.snapkeySwitchPressed(scheme));
    EXPECT_EQ(rig.lines(), Lines{});
}

// ---- Camera-button reading

// Presses and releases the simulated button the way a scheme reads it.
void pressButton(sim::SimulatedCamera& camera, int scheme, bool pressed) {
    // In schemes 0 to 2 the released value is the exact complement of the pressed one, for example
    // 0x02 and 0xFD. A reader that tests a wrong bit, or just checks for non-zero, therefore gets
    // the wrong answer.
    switch (scheme) {
    case 0:
        camera.setGpio(0x1005, pressed ? 0x02 : 0xFD);
        break;
    case 1:
        camera.setGpio(0x1005, pressed ? 0x08 : 0xF7);
        break;
    case 2:
        camera.setGpio(0x1005, pressed ? 0x10 : 0xEF);
        break;
    case 3: // pressed when bit 2 is clear
        camera.setIndirectRegister(0x0207, pressed ? 0xFB : 0x04);
        break;
    case 16:
    case 17:
        camera.setBridgeRegister(0x0608, {std::uint8_t(pressed ? 0x10 : 0xEF), 0});
        break;
    default:
        // The remaining schemes read the camera's own button. On release the latch is cleared as
        // well, so that a later poll cannot still find the old press there.
        camera.setButtonPressed(pressed);
        if (!pressed)
            camera.setButtonLatch(0);
        break;
    }
}

TEST(CameraButton, EverySchemeGivesOneYesPerPress) {
    for (int scheme : {0, 1, 2, 3, 4, 5, 6, 7, 8, 14, 15, 16, 17}) {
        LedRig rig;
        std::vector<bool> answers;
        // The poll must report the change and not the level. Polls 2 and 3 see the same press and
        // answer no, poll 4 sees the release and arms the next press, and poll 6 answers yes
        // again.
        for (bool pressed : {true, true, true, false, false, true, true, false}) {
            pressButton(*rig.camera, scheme, pressed);
            answers.push_back(rig.led.snapkeySwitchPressed(scheme));
        }
        // A button held when the poll starts counts as a press; holding gives one YES.
        EXPECT_EQ(answers,
                  (std::vector<bool>{true, false, false, false, false, true, false, false}))
            << "scheme " << scheme;
    }
}

TEST(CameraButton, SchemesWithoutAButtonAndUnknownSchemesSendNothing) {
    for (int scheme : {9, 10, 11, 12, 13, 18, 40, -1}) {
        LedRig rig;
        // The button is held down, so a "no" cannot simply mean that nothing was pressed. 40 and
        // -1 stand for scheme numbers outside the known range.
        rig.camera->setButtonPressed(true);
        EXPECT_FALSE(rig.led.snapkeySwitchPressed(scheme));
        EXPECT_EQ(rig.lines(), Lines{}) << scheme;
        EXPECT_TRUE(rig.led.snapkeyBitCleared());
    }
}

TEST(CameraButton, ReadingSequencesOfTheSchemes) {
    struct Case {
        int scheme;
        Lines pressed;
    };
    using expect::clearDspPage;
    using expect::dspPage;
    // Schemes 4, 5 and 7 read the button the same way.
    const Lines noteEFH = {"LEN u4 0100 [2]",    "SET u4 0100: 02", "LEN u4 0200 [2]",
                           "SET u4 0200: 85 01", "LEN u4 0200 [2]", "GET u4 0200 [1]: 80",
                           "LEN u4 0100 [2]",    "SET u4 0100: 01"};
    // Every row is the first poll of a held button. Schemes 3, 6 and 8 send more after the answer
    // has been read: 3 clears the DSP page, 6 sends F5 and 8 writes 13 00. Scheme 14 asks with the
    // same 85 01 as noteEFH, but without the requests around it.
    const Case cases[] = {
        {0, {"GPIO-R 1005 [1]: 02"}},
        {1, {"GPIO-R 1005 [1]: 08"}},
        {2, {"GPIO-R 1005 [1]: 10"}},
        {3, cat({dspPage(),
                 {"SET u2 0100: 07 02", "LEN u2 0100 [2]", "GET u2 0100 [2]: FB 00"},
                 clearDspPage()})},
        {4, noteEFH},
        {5, noteEFH},
        {6,
         {"LEN u4 0200 [2]", "SET u4 0200: F0 F5 00 00 00 00 00",
          "GET u4 0200 [7]: 00 01 00 00 00 00 00", "LEN u4 0200 [2]",
          "SET u4 0200: F5 00 00 00 00 00 00"}},
        {7, noteEFH},
        {8, {"SET u3 0201: 13", "GET u3 0201 [1]: 01", "SET u3 0200: 13 00"}},
        {14, {"SET u4 0200: 85 01", "GET u4 0200 [1]: 80"}},
        {15, {"SET u4 0E00: 01", "LEN u4 0E00 [2]", "GET u4 0E00 [1]: 08"}},
        {16, {"SET u4 0A00: 08 06 02", "GET u4 0A00 [2]: 10 00"}},
        {17, {"SET u4 0A00: 08 06 02", "GET u4 0A00 [2]: 10 00"}},
    };
    for (const Case& c : cases) {
        LedRig rig;
        pressButton(*rig.camera, c.scheme, true);
        EXPECT_TRUE(rig.led.snapkeySwitchPressed(c.scheme));
        EXPECT_EQ(rig.lines(), c.pressed) << "scheme " << c.scheme;
    }
    // Scheme 3 leaves the DSP page set while the button is released; only a press clears it.
    LedRig released;
    // The released value 0x04 has bit 2 set, which means "not pressed" in this scheme.
    pressButton(*released.camera, 3, false);
    EXPECT_FALSE(released.led.snapkeySwitchPressed(3));
    EXPECT_EQ(
        released.lines(),
        cat({dspPage(), {"SET u2 0100: 07 02", "LEN u2 0100 [2]", "GET u2 0100 [2]: 04 00"}}));
}

TEST(CameraButton, AFailedReadIsNoPressAndChangesNothing) {
    // The request that reads the button in each scheme.
    const std::pair<int, ControlRequest> reads[] = {
        {0, {0xC1, 0x00, 0x1005, 0}},       {2, {0xC1, 0x00, 0x1005, 0}},
        {3, {0xA1, 0x81, 0x0100, 0x0200}},  {4, {0xA1, 0x81, 0x0200, 0x0400}},
        {6, {0xA1, 0x81, 0x0200, 0x0400}},  {8, {0xA1, 0x81, 0x0201, 0x0300}},
        {14, {0xA1, 0x81, 0x0200, 0x0400}}, {15, {0xA1, 0x81, 0x0E00, 0x0400}},
        {16, {0xA1, 0x81, 0x0A00, 0x0400}}, {17, {0xA1, 0x81, 0x0A00, 0x0400}},
    };
    // Schemes 1, 5 and 7 are not in the list; they send the same read requests as 0 and 4, as the
    // test above shows.
    for (const auto& [scheme, read] : reads) {
        LedRig rig;
        // Held down; the first read counts it.
        pressButton(*rig.camera, scheme, true);
        // An ASSERT, because the checks that follow mean nothing unless this first press has been
        // counted.
        ASSERT_TRUE(rig.led.snapkeySwitchPressed(scheme)) << scheme;
        // A read that fails while the button is still held is no press and no release ...
        rig.camera->failRequest(read, usbstatus::kTimeout);
        EXPECT_FALSE(rig.led.snapkeySwitchPressed(scheme)) << scheme;
        EXPECT_FALSE(rig.led.snapkeyBitCleared()) << scheme;
        // ... so the next good read of the same press gives no second YES.
        EXPECT_FALSE(rig.led.snapkeySwitchPressed(scheme)) << scheme;

        // A failed read of scheme 3 (its buffer preset to zero reads "pressed") is no press
        // for a fresh camera either, and clears no page.
        LedRig fresh;
        pressButton(*fresh.camera, scheme, false);
        fresh.camera->failRequest(read, usbstatus::kStall);
        EXPECT_FALSE(fresh.led.snapkeySwitchPressed(scheme)) << scheme;
        EXPECT_TRUE(fresh.led.snapkeyBitCleared());
        // 03 00 occurs in clearDspPage() but not in dspPage(), so its absence shows that the page
        // was not cleared.
        const Lines lines = fresh.lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "SET u2 0100: 03 00"), 0) << scheme;
    }
}

} // namespace
} // namespace kelvarion

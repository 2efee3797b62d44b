/*
 * Checks the exact traffic a control exchanges with the camera when it is initialised, has its
 * lens base value set or is closed. Each test fills the registers of a simulated camera, runs one
 * of these operations for a product ID and compares the recorded transcript, pauses included, with
 * lines built by the helpers. The initialisation reads a fixed register list and sends messages
 * that depend on the series and on the values read. Two revisions are covered; they differ in
 * where the start messages stand relative to the list. Some state is static and outlives a single
 * control.
 */
#include "platform/revision.h"
#include "zoq_rig.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace kelvarion {
namespace {

using namespace expect;

// The registers the initialisation reads, in order; a bar is a 10 us pause.
const char kRegisterList[] = "80 83 84 C1 | C2 | C3 | C4 | C5 | C9 | CA | CB | CC | 40 | 41 | 42 "
                             "| 43 | 44 | 45 | 46 | 47 | 48 | 49 | 4A | 4B | 50 5E 5F | 60 61 "
                             "62 63 64 | 65 66 67 68 69 | 6A 6B 6C 6D 6E 6F";

// The reads of the register list as the camera answers them; the earlier revision reads no
// lens offsets.
Lines registerList(Format f, const sim::SimulatedCamera& camera, bool earlier) {
    // Values are taken from the camera at the moment of the call, so the camera must be set up
    // first. Each read is expanded in the format of the series, and a bar becomes one pause line.
    Lines out;
    for (const QString& token : QString::fromLatin1(kRegisterList).split(QLatin1Char(' '))) {
        if (token == QLatin1String("|")) {
            out.push_back("pause 10");
            continue;
        }
        const unsigned reg = token.toUInt(nullptr, 16);
        // No bar stands next to these two registers in the list, so leaving them out changes no
        // pause.
        if (earlier && (reg == 0x5E || reg == 0x5F))
            continue;
        const Lines r = read(f, reg, camera.picRegister(std::uint8_t(reg)));
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

Lines repeat(int times, const Lines& lines) {
    // Zero times gives an empty list, which cat adds without effect.
    Lines out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

Lines tovanImageSetup() {
    // Nine messages, each followed by its own pause, make 18 lines. The pause after the last one
    // counts too, so whatever follows must not begin with another.
    Lines out;
    for (const char* payload :
         {"01 00 02 01 2E", "01 00 00 01 2E", "01 00 01 01 2E", "01 01 02 01 39", "01 01 00 01 39",
          "01 01 01 01 39", "D0 10 02 00 2E", "D8 10 02 00 39", "00 16 02 87 39"}) {
        out.push_back(std::string("SET u4 1E00: ") + payload);
        out.push_back("pause 50");
    }
    return out;
}

// One camera with its expected traffic in both revisions. setup runs on a fresh rig before the
// expected lines are built, because the register list quotes the camera's values. The mode is
// compared only in the test of the current revision.
struct InitCase {
    const char* name;
    int pid;
    Format format;
    std::function<void(sim::SimulatedCamera&)> setup;
    // What follows the register list in the current revision, and in the earlier revision
    // the start messages (sent before the list) and what follows the list.
    Lines currentTail;
    Lines earlierStart;
    Lines earlierTail;
    // Results of featuresAvailable after the initialisation. They can differ between the revisions
    // for the same registers: Tovan gives 0x4F now and 0x09 in the earlier one.
    std::uint8_t features;
    std::uint8_t earlierFeatures;
    int eVexUIMode;
};

std::vector<InitCase> initCases() {
    // Registers 0xF2 and 0xF3 are both set to 1; closing the device later writes 0 to the same
    // two.
    const Lines jorvelOn = {"pause 50", "SET u4 0200: F2 01", "pause 50", "SET u4 0200: F3 01"};
    const Lines biskelOn = {"pause 50", "SET u3 0302: 62 F2 01", "pause 50",
                            "SET u3 0302: 62 F3 01"};
    const Lines sornetOn = {"pause 50", "SET u4 0300: 06 01 04", "pause 50",
                            "SET u4 0300: 80 01 F5"};
    // Reads two bytes at 0x070C and writes them back with 0x30 set in the second: 12 04 becomes 12
    // 34. The first byte must come back as it was read.
    const Lines rmw070C = {"pause 50", "SET u4 0A00: 0C 07 02",
                           "pause 50", "GET u4 0A00 [2]: 12 04",
                           "pause 50", "SET u4 0B00: 0C 07 02 12 34"};
    const Lines tovanLens = {"SET u4 0B00: 06 00 01 04", "pause 50", "SET u4 0500: 46 02 01 00 80",
                             "pause 50"};
    // The setup leaves 0x1700 at its default, read here as 00 00, and 54 00 is written back. The
    // address travels low byte first, so 00 17 stands for 0x1700, and the 02 after it is the
    // length.
    const Lines tovanStart = cat({rmw070C,
                                  cWrite(0x04, 0x0F),
                                  pause(50),
                                  tovanImageSetup(),
                                  {"SET u4 1A00: 00 17 02", "pause 50", "GET u4 1A00 [2]: 00 00",
                                   "pause 50", "SET u4 1B00: 00 17 02 54 00", "pause 50"}});
    // Here 0x070C reads 00 00 and becomes 00 30. 0x1700 already holds 54 80, and no write follows
    // its read. The long pause is 50 ms, since pauses are in microseconds.
    const Lines drelkStart =
        cat({{"pause 50", "SET u4 0A00: 0C 07 02", "pause 50", "GET u4 0A00 [2]: 00 00", "pause 50",
              "SET u4 0B00: 0C 07 02 00 30"},
             eWrite(0x04, 0x0F),
             pause(50000),
             {"SET u4 1B00: 00 16 02 29 07", "pause 50", "SET u4 1B00: D0 10 02 37 00", "pause 50",
              "SET u4 1B00: D4 10 02 1D 00", "pause 50", "SET u4 1B00: D8 10 02 3E 00", "pause 50",
              "SET u4 1A00: 00 17 02", "pause 50", "GET u4 1A00 [2]: 54 80", "pause 50"}});
    // A length query precedes each message. The last byte, 5A, is the value the EDOF case puts in
    // register 0x40, so the two must be changed together.
    const Lines lensDriverByte5A = {
        "LEN u4 0100 [2]", "pause 50", "SET u4 0100: 04",          "pause 50",
        "LEN u4 0500 [2]", "pause 50", "SET u4 0500: 46 01 00 5A", "pause 50"};
    const Lines wembraAxial = cat({aWrite(0x04, 0x0F), pause(50), aWrite(0x03, 0x07), pause(50)});

    return {
        {"Jorvel", 0x0975, Format::A,
         [](sim::SimulatedCamera& c) {
             // 0x84 = 2 selects 0x0A, which explains the format D write in a series that otherwise
             // uses format A. The later format A write then sets the same register to 0x0F.
             c.setPicRegisters({{0x80, 0x43}, {0x83, 0x00}, {0x84, 0x02}, {0xC5, 0x02}});
         },
         cat({dWrite(0x04, 0x0A), jorvelOn, aWrite(0x04, 0x0F)}),
         cat({aRead(0x80, 0x43), aRead(0x83, 0x00), aRead(0x84, 0x02), jorvelOn,
              aWrite(0x04, 0x0F)}),
         dWrite(0x04, 0x0A), 0xC7, 0xC7, 0xC0},
        {"Wembra", 0x0999, Format::A,
         [](sim::SimulatedCamera& c) {
             // 0x33 in register 0x50 is the lens base value and returns in the write to register
             // 0x00. 0x84 is left blank, so no default lighting is chosen and the mode stays 0.
             c.setPicRegisters({{0x80, 0x81}, {0x83, 0x00}, {0x50, 0x33}});
         },
         cat({aWrite(0x00, 0x33, 0x46), wembraAxial, aWrite(0x04, 0x0F)}),
         cat({aRead(0x80, 0x81), aRead(0x83, 0x00), aRead(0x84, 0xFF), aWrite(0x04, 0x0F)}),
         cat({aWrite(0x00, 0x33, 0x46), wembraAxial}), 0x4E, 0x08, 0},
        {"Biskel",
         0x09B0,
         Format::B,
         [](sim::SimulatedCamera&) {},
         cat({{"SET u3 0304: 46 FF"},
              biskelOn,
              bWrite(0x03, 0x06),
              pause(15),
              bWrite(0x04, 0x0F),
              bWrite(0x03, 0x1E),
              pause(15),
              bWrite(0x03, 0x1F),
              pause(15),
              bWrite(0x04, 0x20),
              pause(15),
              bWrite(0x04, 0x0F),
              pause(15),
              bWrite(0x03, 0x06),
              pause(15),
              bWrite(0x04, 0x10),
              pause(15)}),
         cat({bRead(0x80, 0xFF), bRead(0x83, 0xFF), bRead(0x84, 0xFF), biskelOn, bRead(0x80, 0xFF),
              bWrite(0x03, 0x06), pause(15), bWrite(0x04, 0x0F), pause(15)}),
         {"SET u3 0304: 46 FF"},
         0x12,
         0x56,
         0},
        {"Vintra", 0x09C3, Format::C,
         [](sim::SimulatedCamera& c) {
             // 0x50 is 114 and 0x5E is 3, which shifts the lens message of the current revision.
             // The earlier revision does not read 0x5E and 0x5F, and its message carries other
             // bytes.
             c.setPicRegisters(
                 {{0x80, 0x80}, {0x83, 0x00}, {0x50, 0x72}, {0x5E, 3}, {0x5F, 0}, {0xCA, 2}});
         },
         cat({repeat(2, {"SET u4 0200: 05 FF 00 C1 00 18 00"}),
              repeat(2, aWrite(0x08, 0x02)),
              {"pause 50", "SET u4 0300: 80 01 F5"},
              cWrite(0x04, 0x0F)}),
         cat({cRead(0x80, 0x80),
              cRead(0x83, 0x00),
              cRead(0x84, 0xFF),
              {"pause 50", "SET u4 0300: 80 01 F5"},
              cWrite(0x04, 0x0F)}),
         cat({repeat(2, {"SET u4 0200: 05 0E 00 39 00 18 00"}), repeat(2, aWrite(0x08, 0x02))}),
         0x08, 0x08, 0},
        {"Sornet", 0x09D0, Format::C,
         [](sim::SimulatedCamera& c) {
             c.setPicRegisters({{0x80, 0x02}, {0x83, 0x00}});
         },
         cat({cWrite(0x04, 0x0A), pause(50), sornetOn, cWrite(0x04, 0x0F)}),
         cat({cRead(0x80, 0x02), cRead(0x83, 0x00), cRead(0x84, 0xFF), sornetOn,
              cWrite(0x04, 0x0F)}),
         cat({cWrite(0x04, 0x0A), pause(50)}), 0xC2, 0xC2, 0xC0},
        {"Meskel", 0x09C8, Format::C,
         [](sim::SimulatedCamera& c) {
             c.setPicRegisters({{0x80, 0x06}, {0x83, 0x00}});
         },
         cat({cWrite(0x04, 0x0F), pause(50)}),
         cat({cRead(0x80, 0x06), cRead(0x83, 0x00), cRead(0x84, 0xFF)}),
         cat({cWrite(0x04, 0x0F), pause(50)}), 0xC2, 0xC2, 0xC0},
        {"Tovan", 0x09E0, Format::D,
         [](sim::SimulatedCamera& c) {
             // 0x50 = 0x80 reappears in the lens message as the byte before the last pause.
             c.setPicRegisters({{0x80, 0xC1}, {0x83, 0x00}, {0xCA, 1}, {0x50, 0x80}, {0xC5, 1}});
             c.setBridgeRegister(0x070C, {0x12, 0x04});
         },
         cat({tovanLens, tovanStart}),
         cat({dRead(0x80, 0xC1), dRead(0x83, 0x00), dRead(0x84, 0xFF), tovanStart}), tovanLens,
         0x4F, 0x09, 0},
        {"Drelk",
         0x09F0,
         Format::E,
         [](sim::SimulatedCamera& c) {
             c.setPicRegisters({{0x80, 0x10}, {0x83, 0x00}, {0xCA, 3}});
             // Must be set for the expected transcript to hold: its GET line quotes these two
             // bytes.
             c.setImageProcessorRegister(0x1700, {0x54, 0x80});
         },
         drelkStart,
         cat({eRead(0x80, 0x10), eRead(0x83, 0x00), eRead(0x84, 0xFF), drelkStart}),
         {},
         0x46,
         0x46,
         0},
        {"EDOF series 1",
         0x0912,
         Format::C,
         [](sim::SimulatedCamera& c) {
             // 0x84 = 1 selects 0x05 for the final write, and 0x40 supplies the last byte of the
             // lens driver message.
             c.setPicRegisters({{0x80, 0x00}, {0x83, 0x00}, {0x84, 0x01}, {0x40, 0x5A}});
         },
         cat({lensDriverByte5A, dWrite(0x04, 0x05)}),
         {},
         cat({lensDriverByte5A, dWrite(0x04, 0x05)}),
         0x08,
         0x08,
         0xC0},
    };
}

TEST(ZoqInitialisation, TranscriptOfOneCameraOfEachSeries) {
    for (const InitCase& c : initCases()) {
        ZoqRig rig;
        c.setup(rig.camera);
        // Built before the initialisation runs, so the quoted values are those of the setup and
        // not of registers the run has written.
        const Lines expected = cat({registerList(c.format, rig.camera, false), c.currentTail});
        rig.zoq.initFeaturesForPID(c.pid);
        EXPECT_EQ(rig.lines(), expected) << c.name;
        EXPECT_EQ(rig.zoq.eVexUIMode(), c.eVexUIMode) << c.name;
        EXPECT_TRUE(rig.zoq.ledOn());
        // These values are static, not part of the control, so an earlier loop pass may have set
        // them already; the check shows that they hold after each run.
        EXPECT_EQ(ZoqVexAxiControl::processValues().lastLEDValue, 15);
        EXPECT_EQ(ZoqVexAxiControl::processValues().lastLEDBrightness, 6);
        EXPECT_EQ(rig.zoq.featuresAvailable(c.pid), c.features) << c.name;
    }
}

TEST(ZoqInitialisation, EarlierRevisionTranscriptOfOneCameraOfEachSeries) {
    // Takes effect before the first control is created and stays for the whole test, so
    // construction, initialisation and feature query all see the same revision.
    ScopedRevision earlier(Revision::Earlier);
    for (const InitCase& c : initCases()) {
        ZoqRig rig;
        c.setup(rig.camera);
        const Lines expected =
            cat({c.earlierStart, registerList(c.format, rig.camera, true), c.earlierTail});
        rig.zoq.initFeaturesForPID(c.pid);
        EXPECT_EQ(rig.lines(), expected) << c.name;
        // Empties the transcript so that the read made by featuresAvailable stands alone in the
        // check below.
        rig.clear();
        EXPECT_EQ(rig.zoq.featuresAvailable(c.pid), c.earlierFeatures) << c.name;
        // The earlier revision reads the feature register afresh.
        EXPECT_EQ(rig.lines(), read(c.format, 0x80, rig.camera.picRegister(0x80))) << c.name;
    }
}

TEST(ZoqInitialisation, SeriesFlagsSeeTheRegistersOfThePreviousRun) {
    // A Tovan camera whose feature register says axial light: the first run cannot know it.
    ZoqRig rig;
    rig.camera.setPicRegisters({{0x80, 0xC1}, {0x83, 0x00}, {0xCA, 1}});
    // The series flags are worked out before this run has read the feature register. That is why
    // the same control runs twice below: the second run finds the 0xC1 that the first one stored.
    rig.zoq.initFeaturesForPID(0x09E0);
    EXPECT_FALSE(rig.zoq.seriesFlags().axiSeries);
    EXPECT_EQ(rig.zoq.eVexUIMode(), 0);
    EXPECT_EQ(rig.zoq.featuresAvailable(0x09E0), 0x4F);

    rig.clear();
    rig.zoq.initFeaturesForPID(0x09E0);
    EXPECT_TRUE(rig.zoq.seriesFlags().axiSeries);
    EXPECT_EQ(rig.zoq.eVexUIMode(), 0xA0);
    // Searched for as one unbroken run of lines, since only the presence of the axial messages
    // matters here and not their place in the transcript.
    const Lines axial = cat({dWrite(0x04, 0x0F), pause(50), dWrite(0x03, 0x07), pause(50)});
    const Lines lines = rig.lines();
    EXPECT_NE(std::search(lines.begin(), lines.end(), axial.begin(), axial.end()), lines.end());
    // Layout 0xA0 with axial light, magnification reading and lens base value.
    EXPECT_EQ(rig.zoq.featuresAvailable(0x09E0), 0xAF);
}

TEST(ZoqInitialisation, DefaultLightingConfiguration) {
    // Register 0x84 picks the LED selection, written in format D whatever the series.
    const std::pair<int, int> cases[] = {{1, 0x05}, {2, 0x0A}, {3, 0x0F}, {4, 0x07}};
    // The values are bit masks, not levels: 3 gives 0x0F with four bits set, 4 gives 0x07 with
    // three.
    for (auto [config, selection] : cases) {
        ZoqRig rig;
        rig.camera.setPicRegisters({{0x84, std::uint8_t(config)}, {0x80, 0x00}});
        rig.zoq.initFeaturesForPID(0x0912);
        EXPECT_EQ(rig.zoq.eVexUIMode(), 0xC0);
        // For this product ID the selection is the very last message, so it follows the lens
        // driver messages.
        EXPECT_EQ(rig.lines().back(), dWrite(0x04, selection).front());
    }
    for (int config : {0, 5, 0xFF}) {
        ZoqRig rig;
        rig.camera.setPicRegisters({{0x84, std::uint8_t(config)}, {0x80, 0x00}});
        rig.zoq.initFeaturesForPID(0x0912);
        EXPECT_EQ(rig.zoq.eVexUIMode(), 0);
        // 0xFF is what an unset register reads, so it shows that no selection was written for 0, 5
        // or a blank 0x84.
        EXPECT_EQ(rig.camera.picRegister(0x04), 0xFF);
    }
}

TEST(ZoqInitialisation, BiskelLedSubType) {
    struct Case {
        int r80;
        int r83;
        int subType;
    };
    // Bit 0 of 0x80 outranks the two bits above it: 0x07 gives 9 although 0x06 gives 10. With
    // 0x03, a 4 in 0x83 turns 9 into 13. Blank registers have their own result, 12, instead of
    // being read as set bits.
    const Case cases[] = {
        {0x06, 0x00, 10}, {0x02, 0x00, 11}, {0x03, 0x00, 9}, {0x03, 0x04, 13},
        {0x07, 0x00, 9},  {0xFF, 0xFF, 12}, {0x00, 0x00, 0},
    };
    for (const Case& c : cases) {
        ZoqRig rig;
        rig.camera.setPicRegisters({{0x80, std::uint8_t(c.r80)}, {0x83, std::uint8_t(c.r83)}});
        rig.zoq.initFeaturesForPID(0x09B0);
        EXPECT_EQ(rig.zoq.noteJSubType(), c.subType) << c.r80;
    }
    // The earlier revision knows only sub-types 10 and 11.
    ScopedRevision earlier(Revision::Earlier);
    for (const Case& c : cases) {
        ZoqRig rig;
        rig.camera.setPicRegisters({{0x80, std::uint8_t(c.r80)}, {0x83, std::uint8_t(c.r83)}});
        rig.zoq.initFeaturesForPID(0x09B0);
        // Only bits 1 and 2 count here, and 0x83 has no influence. So 0x03 gives 11 and both 0x07
        // and a blank 0xFF give 10, where the current revision gives 9, 9 and 12.
        const int expected = (c.r80 & 6) == 6 ? 10 : ((c.r80 & 6) == 2 ? 11 : 0);
        EXPECT_EQ(rig.zoq.noteJSubType(), expected) << c.r80;
    }
}

TEST(ZoqInitialisation, LensDriver18SequenceWithOffsets) {
    // Vintra camera with the two-byte lens driver.
    struct Case {
        int minus;
        int plus;
        int base;
        std::string hiLo;
        int direction;
    };
    // t is the base minus 128 plus the offset: 114 - 128 - 6 = -20. The bytes sent are those of 16
    // t + 1, divided by 256 towards zero: -319 gives FF and C1, while 1601 for t = 100 gives 06
    // and 41. A negative t goes with direction 2, zero or more with direction 1.
    const Case cases[] = {
        {3, 0, 114, "FF 00 C1", 2},    // offset -6: t = -20
        {3, 2, 224, "06 00 41", 1},    // offset +4: t = 100
        {0xFF, 2, 228, "06 00 41", 1}, // blank offset register: no offset
        {3, 0xFF, 228, "06 00 41", 1}, {0, 0, 128, "00 00 01", 1}, // t = 0
    };
    for (const Case& c : cases) {
        ZoqRig rig;
        rig.camera.setPicRegisters({{0x80, 0x80},
                                    {0x50, std::uint8_t(c.base)},
                                    {0x5E, std::uint8_t(c.minus)},
                                    {0x5F, std::uint8_t(c.plus)},
                                    {0xCA, 2}});
        rig.zoq.initFeaturesForPID(0x09C3);
        // Cuts the first and last byte out of the table's text, so FF 00 C1 becomes 05 FF 00 C1 00
        // 18 00. The text must keep its form of three two-digit bytes, as the positions are fixed.
        const std::string message =
            "05 " + c.hiLo.substr(0, 2) + " 00 " + c.hiLo.substr(6) + " 00 18 00";
        // Message and direction are each sent twice, and both messages come before the first
        // direction write. The direction uses format A although this series reads its registers in
        // format C.
        const Lines expected = cat({repeat(2, {"SET u4 0200: " + message}),
                                    repeat(2, aWrite(0x08, unsigned(c.direction)))});
        const Lines lines = rig.lines();
        EXPECT_NE(std::search(lines.begin(), lines.end(), expected.begin(), expected.end()),
                  lines.end())
            << c.base << " " << c.minus << " " << c.plus;
    }
}

TEST(ZoqInitialisation, FailedReadsSendNoWriteBack) {
    // The bridge register 0x070C and the image-processor register are rewritten only from a
    // value actually read.
    ZoqRig rig;
    rig.camera.setPicRegisters({{0x80, 0x00}, {0x83, 0x00}, {0x84, 0x01}});
    // 0x81 is the UVC request for a current value. Only the GET fails; the SET that announces the
    // address before it still goes through.
    rig.camera.failRequest({0xA1, 0x81, 0x0A00, 0x0400}, usbstatus::kStall);
    rig.camera.failRequest({0xA1, 0x81, 0x1A00, 0x0400}, usbstatus::kStall);
    rig.zoq.initFeaturesForPID(0x09E3);
    const Lines lines = rig.lines();
    // A count of exactly 1 also shows that a failed read is not repeated.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET u4 0A00 [2] !stall"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET u4 1A00 [2] !stall"), 1);
    for (const std::string& line : lines) {
        // rfind with position 0 tests for a prefix. The check includes the address 0C 07 because
        // the same selector, 0B00, also carries other messages, such as the lens setting of Tovan.
        EXPECT_EQ(line.rfind("SET u4 0B00: 0C 07 02", 0), std::string::npos) << line;
        EXPECT_EQ(line.rfind("SET u4 1B00", 0), std::string::npos) << line;
    }
}

TEST(ZoqLensBaseValue, SetV0) {
    struct Case {
        int pid;
        std::function<Lines(sim::SimulatedCamera&)> expected;
    };
    // The product ID decides which register holds the base value and how it is sent: 0x40 for
    // 0x0912 and 0x0985, 0x50 for 0x0975 and 0x0993. The last two IDs send nothing, not even a
    // read.
    const Case cases[] = {
        {0x0912,
         [](sim::SimulatedCamera& c) {
             return cat({cRead(0x40, c.picRegister(0x40)),
                         {"LEN u4 0100 [2]", "pause 50", "SET u4 0100: 04", "pause 50",
                          "LEN u4 0500 [2]", "pause 50", "SET u4 0500: 46 01 00 21", "pause 50"}});
         }},
        {0x0975,
         [](sim::SimulatedCamera&) {
             return cat({aRead(0x50, 0x42), aWrite(0x00, 0x42, 0x46)});
         }},
        {0x0985,
         [](sim::SimulatedCamera&) {
             return cat({aRead(0x40, 0x21), aWrite(0x00, 0x21, 0x46)});
         }},
        {0x0993,
         [](sim::SimulatedCamera&) {
             return cat({aRead(0x50, 0x42), aWrite(0x00, 0x42, 0x46)});
         }},
        {0x09C3,
         [](sim::SimulatedCamera&) {
             return Lines{};
         }},
        {0x09E0,
         [](sim::SimulatedCamera&) {
             return Lines{};
         }},
    };
    for (const Case& c : cases) {
        ZoqRig rig;
        rig.camera.setPicRegisters({{0x40, 0x21}, {0x50, 0x42}});
        // Sends nothing itself, so the transcript needs no clear before setV0; the empty lists
        // expected for two of the IDs depend on that.
        rig.zoq.initMeasurementSupportForPID(c.pid);
        rig.zoq.setV0(c.pid);
        EXPECT_EQ(rig.lines(), c.expected(rig.camera)) << std::hex << c.pid;
    }
}

TEST(ZoqClose, SwitchesJorvelLedsOffEachTimeAndForgetsThePidString) {
    const Lines off = {"pause 50", "SET u4 0200: F2 00", "pause 50", "SET u4 0200: F3 00"};
    ZoqRig rig;
    rig.zoq.initFeaturesForPID(0x0960);
    rig.clear();
    // The IDs 0x0960 and 0x0975 get the same LED messages, here with 0 instead of 1. The product
    // ID string is static, so closing one control empties it for all of them.
    rig.zoq.closeDevice();
    EXPECT_EQ(rig.lines(), off);
    EXPECT_TRUE(ZoqVexAxiControl::pidString().isEmpty());
    // A second close sends the messages again: the control does not remember that it was closed,
    // and the emptied string does not stop it.
    rig.zoq.closeDevice();
    EXPECT_EQ(rig.lines(), cat({off, off}));
    EXPECT_EQ(rig.camera.picRegister(0xF2), 0x00);

    // A closed channel sends nothing.
    rig.clear();
    rig.channel->close();
    rig.zoq.closeDevice();
    // Counts requests instead of comparing lines, so that a failed attempt could not pass
    // unnoticed.
    EXPECT_EQ(rig.camera.transcript().requestCount(), 0u);

    // Other series send nothing; the string is forgotten all the same.
    ZoqRig tovan;
    tovan.zoq.initFeaturesForPID(0x09E0);
    tovan.clear();
    tovan.zoq.closeDevice();
    EXPECT_TRUE(tovan.lines().empty());
    EXPECT_TRUE(ZoqVexAxiControl::pidString().isEmpty());

    // Without a device interface nothing happens.
    ZoqVexAxiControl none(nullptr);
    // Sets the string again after the closes above emptied it. closeDevice must then leave it at
    // 0960, which shows that without an interface it returns before it reaches the static state.
    none.initMeasurementSupportForPID(0x0960);
    none.closeDevice();
    EXPECT_EQ(ZoqVexAxiControl::pidString(), QStringLiteral("0960"));
}

} // namespace
} // namespace kelvarion

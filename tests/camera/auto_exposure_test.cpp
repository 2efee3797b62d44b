// The exposure of the Tovan and Drelk series on the simulated camera: the requests of the
// defaults, the mode switches, the sliders and the lighting profile, in both revisions.
#include "camera/auto_exposure.h"
#include "expected_requests.h"
#include "platform/revision.h"
#include "sim/simulated_camera.h"
#include "sim/simulated_control_channel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvarion {
namespace {

using namespace expect;

constexpr int kTovan = 0x09E0;
constexpr int kDrelk = 0x09F3;
// These two match the reads that the transcript prints as "GET u4 1400" and "GET u4 1A00": the
// third field is the value, the 04 in the high byte of the fourth is the unit. Tests use them to
// make just the read fail, since the SET that selects the register carries other request codes.
const ControlRequest kSensorGet{0xA1, 0x81, 0x1400, 0x0400};
const ControlRequest kExposureGet{0xA1, 0x81, 0x1A00, 0x0400};

// The request shapes of the exposure, each with the pause that follows it.
Lines exposureWrite(std::initializer_list<unsigned> b) {
    return {"SET u4 1B00: " + bytes(b), "pause 50"};
}
// Pass paused as false for a write with no pause line after it. Drelk's defaults need that for the
// middle one of their three luma writes.
Lines lumaWrite(unsigned index0, unsigned index1, unsigned value, bool paused = true) {
    Lines out{"SET u4 1E00: " + bytes({0x00, 0x00, index0, index1, value})};
    if (paused)
        out.push_back("pause 50");
    return out;
}
Lines isoLimit(unsigned position) {
    return {"SET u3 0400: " + bytes({position, 0x00}), "pause 50"};
}
// The address goes out high byte first, so 0x3026 becomes 30 26, followed by a length of 01 and
// the value. ExposureRig::sensorWrites() takes this eight-byte layout apart again, so the two must
// change together.
Lines sensorWrite(unsigned address, unsigned value) {
    return {"SET u4 1500: " +
                bytes({0x00, 0x34, 0x00, 0x02, address >> 8, address & 0xFF, 0x01, value}),
            "pause 50"};
}
// A read takes two requests: a SET that names the register and a GET of two bytes. The value comes
// back in the second byte, behind a zero. A test that sets a sensor register therefore sees it
// here as 00 and the value.
Lines sensorRead(unsigned address, unsigned value) {
    return {"SET u4 1400: " + bytes({0x00, 0x34, 0x00, 0x02, address >> 8, address & 0xFF, 0x01}),
            "pause 50", "GET u4 1400 [2]: " + bytes({0x00, value}), "pause 50"};
}
// The six values stand in the order they are sent, highest byte first within each group of three:
// 0x3026 to 0x3024, then 0x3052 to 0x3050. drelkBytes() and setDrelkSensor() use the same order.
Lines drelkWrites(std::array<unsigned, 6> v) {
    return cat({sensorWrite(0x3026, v[0]), sensorWrite(0x3025, v[1]), sensorWrite(0x3024, v[2]),
                sensorWrite(0x3052, v[3]), sensorWrite(0x3051, v[4]), sensorWrite(0x3050, v[5])});
}

struct ExposureRig {
    explicit ExposureRig(int pid)
        : exposure(pid, channel, camera.pauser()) {}
    Lines lines() const { return camera.transcript().lines(); }
    void clear() { camera.transcript().clear(); }
    // The exposure window's manual choice.
    void switchToManual() {
        // The mode changes first and the camera is switched off automatic second, which is when
        // the sensor is read. ASSERT_TRUE leaves only this helper, so after a refused change the
        // test is marked failed but its body still runs on.
        ASSERT_TRUE(exposure.changeMode(AutoExposure::kManual));
        exposure.setAutoExposureOff();
    }
    // Each pair of exposure registers holds a 16-bit number, high byte first: 0x04 and 0x65 make
    // 0x0465, or 1125 lines of frame length. Set these before switchToManual(), which reads them.
    void setTovanSensor(unsigned r0340, unsigned r0341, unsigned r0202, unsigned r0203,
                        unsigned gain) {
        camera.setSensorRegister(0x0340, std::uint8_t(r0340));
        camera.setSensorRegister(0x0341, std::uint8_t(r0341));
        camera.setSensorRegister(0x0202, std::uint8_t(r0202));
        camera.setSensorRegister(0x0203, std::uint8_t(r0203));
        camera.setSensorRegister(0x301E, std::uint8_t(gain));
    }
    void setDrelkSensor(std::array<unsigned, 6> v, unsigned gain) { // 0x3026 .. 0x3050
        const std::uint16_t addresses[] = {0x3026, 0x3025, 0x3024, 0x3052, 0x3051, 0x3050};
        for (int i = 0; i < 6; ++i)
            camera.setSensorRegister(addresses[i], std::uint8_t(v[std::size_t(i)]));
        camera.setSensorRegister(0x3090, std::uint8_t(gain));
    }
    // The sensor register writes of the transcript, as (address, value).
    std::vector<std::pair<unsigned, unsigned>> sensorWrites() const {
        // Keeps the order of sending and drops pauses and register reads. A read selects its
        // register with seven bytes on 0x1400, so it fails both the value test and the size test.
        std::vector<std::pair<unsigned, unsigned>> out;
        for (const sim::Transcript::Entry& e : camera.transcript().entries())
            if (!e.isPause && e.request.value == 0x1500 && e.data.size() == 8 && e.data[1] == 0x34)
                out.emplace_back((e.data[4] << 8) | e.data[5], e.data[7]);
        return out;
    }

    // The declaration order matters: channel is built from camera, and exposure from channel and
    // the camera's pauser. Members are initialised in this order whatever the constructor lists,
    // so moving one up would use an unbuilt object.
    sim::SimulatedCamera camera;
    std::shared_ptr<sim::SimulatedControlChannel> channel =
        std::make_shared<sim::SimulatedControlChannel>(camera);
    AutoExposure exposure;
};

TEST(AutoExposureDefaults, EachSeriesSendsItsLumaTripleAndIsoLimit) {
    ExposureRig tovan(kTovan);
    // The triple is a centre with one value 3 below and one 3 above: 0x89, 0x8C, 0x8F is 137, 140,
    // 143. The lower one is sent first here, unlike after a slider move.
    tovan.exposure.sendDefaults();
    EXPECT_EQ(tovan.lines(),
              cat({exposureWrite({0x00, 0x17, 0x02, 0x54, 0x80}), lumaWrite(0x01, 0x01, 0x89),
                   lumaWrite(0x00, 0x01, 0x8C), lumaWrite(0x00, 0x02, 0x8F), isoLimit(2)}));

    // Drelk: register 0x0217 is read back and written with the value read.
    ExposureRig drelk(kDrelk);
    // 0x29 differs from the usual 0x54, so the expected write shows that the value came from the
    // camera and not from a constant.
    drelk.camera.setImageProcessorRegister(0x1700, {0x29, 0x80});
    drelk.exposure.sendDefaults();
    // Drelk's centre is 0x88, or 136, again with 3 on either side. The tail is the same in both
    // revisions, so it is shared by the two comparisons below.
    const Lines drelkTail = cat({lumaWrite(0x01, 0x01, 0x85), lumaWrite(0x00, 0x01, 0x88, false),
                                 lumaWrite(0x00, 0x02, 0x8B), isoLimit(2)});
    EXPECT_EQ(drelk.lines(), cat({exposureWrite({0x0C, 0x05, 0x02, 0x00, 0x80}),
                                  {"SET u4 1A00: 00 17 02 00 80", "pause 50"},
                                  {"GET u4 1A00 [2]: 29 80", "pause 50"},
                                  {"GET u4 1A00 [2]: 29 80", "pause 50"},
                                  exposureWrite({0x00, 0x17, 0x02, 0x29, 0x80}),
                                  drelkTail}));

    // The earlier revision writes the register's usual value instead.
    const ScopedRevision earlier(Revision::Earlier);
    // No GET is expected from this rig. The register is written straight away with 54 80, whatever
    // the camera holds.
    ExposureRig old(kDrelk);
    old.exposure.sendDefaults();
    EXPECT_EQ(old.lines(), cat({exposureWrite({0x0C, 0x05, 0x02, 0x00, 0x80}),
                                exposureWrite({0x00, 0x17, 0x02, 0x54, 0x80}), drelkTail}));
}

TEST(AutoExposureDefaults, AnExposureControlThatCannotBeReadIsNotWrittenBack) {
    ExposureRig drelk(kDrelk);
    drelk.camera.setImageProcessorRegister(0x1700, {0x29, 0x80});
    // The count of 2 covers both reads of the register, so no value is ever obtained. Writing one
    // back anyway would overwrite the camera's setting with something never read.
    drelk.camera.failRequest(kExposureGet, usbstatus::kStall, 2);
    drelk.exposure.sendDefaults();
    // rfind with start position 0 can match only at the beginning of the line, so a result of 0
    // means the line starts with this text.
    for (const std::string& line : drelk.lines())
        EXPECT_NE(line.rfind("SET u4 1B00: 00 17 02", 0), 0u) << line;
    EXPECT_EQ(drelk.camera.imageProcessorRegister(0x1700),
              (std::array<std::uint8_t, 2>{0x29, 0x80}));

    // One of the two reads is enough.
    ExposureRig once(kDrelk);
    once.camera.setImageProcessorRegister(0x1700, {0x29, 0x80});
    // Only the first GET stalls. The second delivers 29 80, and that is what must be written.
    once.camera.failRequest(kExposureGet, usbstatus::kStall, 1);
    once.exposure.sendDefaults();
    const Lines lines = once.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SET u4 1B00: 00 17 02 29 80"), lines.end());
}

TEST(AutoExposureAutomatic, LumaSliderIsoLimitAndLightingProfile) {
    ExposureRig tovan(kTovan);
    EXPECT_FALSE(tovan.exposure.lumaShutterSliderMoved(140)); // where it already is
    // A move sends the centre first, then 3 above and 3 below: 150, 153, 147. The move to 140 just
    // before returns false and adds nothing to the transcript.
    EXPECT_TRUE(tovan.exposure.lumaShutterSliderMoved(150));
    tovan.exposure.isoSliderMoved(5);
    // Low sends 05 and standard 03. Asking for the profile already chosen returns false and sends
    // nothing, which is why three calls give two requests.
    EXPECT_TRUE(tovan.exposure.changeLighting(AutoExposure::kLightingLow));
    EXPECT_FALSE(tovan.exposure.changeLighting(AutoExposure::kLightingLow));
    EXPECT_TRUE(tovan.exposure.changeLighting(AutoExposure::kLightingStandard));
    EXPECT_EQ(tovan.lines(), cat({lumaWrite(0x00, 0x01, 150),
                                  lumaWrite(0x00, 0x02, 153),
                                  lumaWrite(0x01, 0x01, 147),
                                  isoLimit(5),
                                  {"SET u4 1E00: 00 01 00 01 05", "pause 50"},
                                  {"SET u4 1E00: 00 01 00 01 03", "pause 50"}}));
    EXPECT_EQ(tovan.exposure.luma(), 150);
    EXPECT_EQ(tovan.exposure.isoMaxSensitivity(), 3200);

    // In manual mode the profile is kept and not sent.
    tovan.switchToManual();
    tovan.clear();
    // The result is true because the stored profile changes from standard to low, even though no
    // request goes out.
    EXPECT_TRUE(tovan.exposure.changeLighting(AutoExposure::kLightingLow));
    EXPECT_EQ(tovan.lines(), Lines{});
}

TEST(AutoExposureManual, TovanSwitchOffReadsTheSensorAndTheFirstMoveWritesWhatWasRead) {
    ExposureRig tovan(kTovan);
    // Frame length 0x0465 shortened by 0x0318 lines: 0.0250 s, the 1/40 s row; gain 100.
    tovan.setTovanSensor(0x04, 0x65, 0x01, 0x18, 100);
    tovan.switchToManual();
    // Switching off repeats the write of the defaults with 00 in place of the final 80, then reads
    // the four exposure registers and the gain, in this order.
    EXPECT_EQ(tovan.lines(),
              cat({exposureWrite({0x00, 0x17, 0x02, 0x54, 0x00}), sensorRead(0x0340, 0x04),
                   sensorRead(0x0341, 0x65), sensorRead(0x0202, 0x01), sensorRead(0x0203, 0x18),
                   sensorRead(0x301E, 100)}));
    EXPECT_EQ(tovan.exposure.shutterString(), "1/40 s");
    EXPECT_EQ(tovan.exposure.isoSensitivity(), 3200);
    EXPECT_EQ(tovan.exposure.lumaShutterSliderPosition(), 10);

    // Whatever the slider says, the first move writes the exposure read back ...
    tovan.clear();
    // Position 20 is far from the 10 that was read back, so the four values expected below can
    // come only from the read-back.
    ASSERT_TRUE(tovan.exposure.lumaShutterSliderMoved(20));
    EXPECT_EQ(tovan.lines(), cat({sensorWrite(0x0340, 0x04), sensorWrite(0x0341, 0x65),
                                  sensorWrite(0x0202, 0x01), sensorWrite(0x0203, 0x18)}));
    EXPECT_EQ(tovan.exposure.shutterString(), "1/40 s");
    // ... and every later move its own step's row.
    const auto& steps = AutoExposure::shutterSteps();
    // The read-back was used up by the move above, so step 0 already writes its own table row.
    // Only the register writes are compared here, not the pauses.
    for (int step = 0; step < AutoExposure::kStepCount; ++step) {
        tovan.clear();
        ASSERT_TRUE(tovan.exposure.lumaShutterSliderMoved(step));
        const ShutterStep& s = steps[std::size_t(step)];
        EXPECT_EQ(tovan.sensorWrites(),
                  (std::vector<std::pair<unsigned, unsigned>>{{0x0340, s.tovan0340},
                                                              {0x0341, s.tovan0341},
                                                              {0x0202, s.tovan0202},
                                                              {0x0203, s.tovan0203}}))
            << s.text;
        EXPECT_EQ(tovan.exposure.shutterString().toStdString(), s.text);
    }
    // Gain at ISO position 5.
    tovan.clear();
    // In manual mode the same slider writes a gain to the sensor. In automatic mode position 5
    // went out as an ISO limit instead.
    tovan.exposure.isoSliderMoved(5);
    EXPECT_EQ(tovan.lines(), sensorWrite(0x301E, 100));
    EXPECT_EQ(tovan.exposure.isoSensitivity(), 3200);
}

// The Drelk registers of a time by the formulas of the sensor's exposure: the lines of the
// exposure (t > 1/30 s) or the shortening of a 2250-line frame, in whole lines.
std::array<unsigned, 6> drelkBytes(double t, double f) {
    // With t in seconds and f in microseconds per line, d is the exposure in lines.
    const double d = t * 1000000.0 / f;
    // The limit 0.0333 is a little below 1/30 = 0.03333, so an exact 1/30 s takes this branch. For
    // 1/15 s at 14.9, d is 4474.27; less 1.79 and cut to whole lines it is 4472 = 0x1178, giving
    // 00 11 78 00 00 08.
    if (t > 0.0333) {
        const auto x = static_cast<unsigned long>(d - 1.79);
        return {unsigned(x >> 16) & 0xFF, unsigned(x >> 8) & 0xFF, unsigned(x) & 0xFF, 0, 0, 8};
    }
    // The difference must not go negative before the cast to unsigned. At f = 14.9 the longest
    // time here, 0.0333 s, is 2234.9 lines and still leaves 13. The fixed 0x08CA in the result is
    // the 2250-line frame.
    const auto x = static_cast<unsigned long>(2250 - d - 1.79);
    return {0, 8, 0xCA, unsigned(x >> 16) & 0xFF, unsigned(x >> 8) & 0xFF, unsigned(x) & 0xFF};
}

TEST(AutoExposureManual, DrelkStepsWriteTheirExposureLines) {
    ExposureRig drelk(kDrelk);
    drelk.setDrelkSensor({0x00, 0x08, 0xCC, 0x00, 0x07, 0x11}, 139);
    drelk.switchToManual();
    EXPECT_EQ(drelk.exposure.isoSensitivity(), 12800);      // gain 139
    // This move is spent on the read-back so that the loop sees each step's own registers from its
    // first pass.
    ASSERT_TRUE(drelk.exposure.lumaShutterSliderMoved(22)); // the first move: the read-back
    const auto& steps = AutoExposure::shutterSteps();
    for (int step = 0; step < AutoExposure::kStepCount; ++step) {
        drelk.clear();
        ASSERT_TRUE(drelk.exposure.lumaShutterSliderMoved(step));
        const ShutterStep& s = steps[std::size_t(step)];
        // The whole transcript is compared, so this also shows that a later move sends no
        // streaming probe, unlike the first move after a switch-off.
        EXPECT_EQ(drelk.lines(), drelkWrites(drelkBytes(s.drelkExact, 14.9))) << s.text;
        EXPECT_EQ(drelk.exposure.shutterString().toStdString(), s.text);
    }
    // 1/60 s, worked through by hand: 1118.6 lines shorten the frame by 1129.
    EXPECT_EQ(AutoExposure::drelkRegistersFor(1.0 / 60, 14.9),
              (std::array<std::uint8_t, 6>{0x00, 0x08, 0xCA, 0x00, 0x04, 0x69}));
}

TEST(AutoExposureManual, DrelkExposureOfMoreThan65535LinesKeepsItsMiddleByte) {
    // 0x010002 lines read back: the first move writes 0x010000 lines, 01 00 00.
    ExposureRig drelk(kDrelk);
    // 0x010002 is 65538 lines. Turned into a time and back at the same line time, less 1.79 and
    // cut, it gives 65536 = 0x010000. The top byte must survive both ways, and slider position 3
    // plays no part.
    drelk.setDrelkSensor({0x01, 0x00, 0x02, 0x00, 0x00, 0x00}, 40);
    drelk.switchToManual();
    drelk.clear();
    ASSERT_TRUE(drelk.exposure.lumaShutterSliderMoved(3));
    // The first move asks for the streaming probe twice before it writes. The 26 zeros are the
    // answer of a simulated camera whose probe was never set.
    EXPECT_EQ(drelk.lines(),
              cat({{"GET i0001 0100 [26]: " + bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                    "pause 50"},
                   {"GET i0001 0100 [26]: " + bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                    "pause 50"},
                   drelkWrites({0x01, 0x00, 0x00, 0x00, 0x00, 0x08})}));
}

TEST(AutoExposureManual, DrelkSwitchOffTakesTheLineTimeFromTheStreamingProbe) {
    // 2048 lines: 0.0430 s at 21 µs a line (probe byte 4 above 3), 0.0305 s at 14.9 µs.
    struct Case {
        std::uint8_t probeByte4;
        bool probeFails;
        const char* step;
    };
    // Byte 4 at exactly 3 still gives the short line time. The failing case keeps a 5 in the
    // answer, so 1/30 s would appear if that answer were used despite the stall.
    for (const Case& c :
         {Case{5, false, "1/30 s"}, Case{3, false, "1/40 s"}, Case{5, true, "1/40 s"}}) {
        ExposureRig drelk(kDrelk);
        std::array<std::uint8_t, 26> probe{};
        probe[4] = c.probeByte4;
        drelk.camera.setProbeAnswer(probe);
        if (c.probeFails)
            drelk.camera.failRequest({0xA1, 0x81, 0x0100, 0x0001}, usbstatus::kStall, -1);
        // The last three bytes are the shortening. With zero there, all 0x0800 = 2048 lines count
        // as exposure.
        drelk.setDrelkSensor({0x00, 0x08, 0x00, 0x00, 0x00, 0x00}, 40);
        drelk.switchToManual();
        EXPECT_EQ(drelk.exposure.shutterString().toStdString(), c.step)
            << int(c.probeByte4) << (c.probeFails ? " failed" : "");
    }
}

TEST(AutoExposureManual, ASensorReadThatFailsLeavesTheStepAndIsoOfTheModeChange) {
    // The sensor reads 1/6 s and gain 100, but the first register read fails.
    ExposureRig tovan(kTovan);
    tovan.setTovanSensor(0x15, 0xF9, 0x00, 0x00, 100);
    // One stall hits the read of 0x0340, the first of five. The remaining reads still go ahead, so
    // the gain arrives although the exposure counts as not read.
    tovan.camera.failRequest(kSensorGet, usbstatus::kStall, 1);
    tovan.switchToManual();
    EXPECT_FALSE(tovan.exposure.exposureReadBack());
    EXPECT_EQ(tovan.exposure.shutterString(), "1/30 s");
    EXPECT_EQ(tovan.exposure.isoSensitivity(), 3200); // the gain was read
    // The first move writes the slider's own step, like any later one.
    tovan.clear();
    // Without a read-back there is nothing to write first, so step 12 goes out at once: 0x08CA, or
    // 2250 lines, with no shortening.
    ASSERT_TRUE(tovan.exposure.lumaShutterSliderMoved(12));
    EXPECT_EQ(tovan.lines(), cat({sensorWrite(0x0340, 0x08), sensorWrite(0x0341, 0xCA),
                                  sensorWrite(0x0202, 0x00), sensorWrite(0x0203, 0x00)}));
    EXPECT_EQ(tovan.exposure.shutterString(), "1/15 s");

    // A gain that cannot be read leaves the ISO at 400.
    ExposureRig gain(kTovan);
    gain.setTovanSensor(0x04, 0x65, 0x01, 0x18, 100);
    // The counter goes up only for sensor reads, because && skips it for other requests. The fifth
    // is the gain, after the four exposure registers. The lambda must be mutable to keep n between
    // calls.
    gain.camera.failWhere(
        [n = 0](const ControlRequest& r) mutable { return r == kSensorGet && ++n == 5; },
        usbstatus::kStall);
    gain.switchToManual();
    EXPECT_TRUE(gain.exposure.exposureReadBack());
    EXPECT_EQ(gain.exposure.shutterString(), "1/40 s");
    EXPECT_EQ(gain.exposure.isoSensitivity(), 400);
    EXPECT_EQ(gain.exposure.isoSliderPosition(), 2);
}

TEST(AutoExposureManual, DrelkBackToAutomaticWritesItsAutomaticExposureAndIsoGoesToItsSensor) {
    ExposureRig drelk(kDrelk);
    drelk.switchToManual();
    drelk.clear();
    drelk.exposure.isoSliderMoved(5);
    EXPECT_EQ(drelk.lines(), sensorWrite(0x3090, 100));
    drelk.clear();
    // As with manual mode, the mode change comes first and the camera call second. Only
    // setAutoExposureOn() accounts for the writes expected here.
    ASSERT_TRUE(drelk.exposure.changeMode(AutoExposure::kAutomatic));
    drelk.exposure.setAutoExposureOn();
    EXPECT_EQ(drelk.lines(), cat({exposureWrite({0x00, 0x17, 0x02, 0x54, 0x80}),
                                  drelkWrites({0x00, 0x08, 0xCC, 0x00, 0x07, 0x11})}));
    // The position 5 chosen in manual mode does not carry over: the limit is back at position 2,
    // ISO 400, and the slider is back at Drelk's luma centre of 136.
    EXPECT_EQ(drelk.exposure.isoMaxSensitivity(), 400);
    EXPECT_EQ(drelk.exposure.lumaShutterSliderPosition(), 136);
    EXPECT_FALSE(drelk.exposure.changeMode(AutoExposure::kAutomatic));
}

TEST(AutoExposureTables, IsoFromGainAndStepsFromTimes) {
    // The pairs sit on both sides of three of the limits, such as 18 and 19 or 138 and 139, and at
    // the ends of a byte, 0 and 255.
    const std::pair<int, int> gains[] = {{0, 100},    {18, 100},    {19, 200},
                                         {58, 400},   {59, 800},    {99, 3200},
                                         {138, 6400}, {139, 12800}, {255, 12800}};
    for (const auto& [gain, iso] : gains)
        EXPECT_EQ(AutoExposure::isoForPosition(AutoExposure::isoPositionForGain(gain)), iso)
            << gain;
    // A time that is too short has no step, so callers must handle an empty result. 0.001 s gives
    // none, while 0.0011 s already gives step 0.
    EXPECT_EQ(AutoExposure::stepForExposureTime(0.001), std::nullopt);
    EXPECT_EQ(AutoExposure::stepForExposureTime(0.0011), 0);
    EXPECT_EQ(AutoExposure::stepForExposureTime(1.95), 22);
    EXPECT_EQ(AutoExposure::tovanStepForExposureTime(0.001), std::nullopt);
    // 0x9E7 is accepted and its neighbour 0x9E8 is refused, which pins the upper end of that range
    // of product IDs.
    EXPECT_TRUE(AutoExposure::supportsAutoExposure(0x9E7) &&
                AutoExposure::supportsAutoExposure(0x9F0));
    EXPECT_FALSE(AutoExposure::supportsAutoExposure(0x9E8) ||
                 AutoExposure::supportsAutoExposure(0x9D7));
}

} // namespace
} // namespace kelvarion

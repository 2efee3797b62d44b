/*
 * Compares the exact requests and pauses that ZoqVexAxiControl sends for its lighting calls with
 * expected transcripts. Each table row gets a rig of its own from rigFor, so rows do not pass
 * camera registers to each other. Tables with a current and an earlier column run once under each
 * revision. The fixture tests also install a virtual scheduler and advance it in 50 ms ticks,
 * because some calls return at once and send their writes later. Lines sent by the call itself
 * must be checked before the first tick, which clears the transcript.
 */
#include "camera/lighting_step_chains.h"
#include "platform/revision.h"
#include "platform/scheduler.h"
#include "zoq_rig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace kelvarion {
namespace {

using namespace std::chrono_literals;
using expect::aWrite;
using expect::bWrite;
using expect::cat;
using expect::cWrite;
using expect::dWrite;
using expect::eWrite;
using expect::Lines;
using expect::pause;

// The id decides which request format a case expects: A for Jorvel, Wembra and 0978, B for Biskel,
// C for Vintra, Meskel, Quenby and Sornet, D for Tovan and E for Drelk. The exception is
// setLEDBrightness with a mode argument, whose table expects format C even on Tovan.
constexpr int kJorvel = 0x0960;
constexpr int kWembra = 0x0999;
constexpr int kVintra = 0x09C0;
constexpr int kMeskel = 0x09C8;
constexpr int kQuenby = 0x09D0;
constexpr int kSornet = 0x09D2;
constexpr int kTovan = 0x09E0;
constexpr int kDrelk = 0x09F0;
constexpr int kBiskel = 0x09B0;
constexpr int kAxial0978 = 0x0978;

// An aggregate, so a table row can give the values in the order 0x80, 0x83, 0x84. In the case
// names a variant is the value of 0x80 or 0x83, depending on the table, and a default is the value
// of 0x84.
struct Mirrors {
    int r80 = 0x00;
    int r83 = 0x00;
    int r84 = 0x00;
};

// A microcontroller object initialised for a product, with the feature mirrors set afterwards
// and the transcript cleared.
std::unique_ptr<ZoqRig> rigFor(int pid, Mirrors m = {}) {
    auto rig = std::make_unique<ZoqRig>();
    rig->zoq.initFeaturesForPID(pid);
    // The mirrors are set after initialisation so that nothing it stores in them can replace the
    // values of the case.
    rig->zoq.setMirror(0x80, m.r80);
    rig->zoq.setMirror(0x83, m.r83);
    rig->zoq.setMirror(0x84, m.r84);
    rig->clear();
    return rig;
}

// Transcript of the (virtual) main thread's lighting steps, tick by tick.
class LightingChains : public ::testing::Test {
protected:
    // The lines the camera saw during the next 50 ms.
    Lines tick(ZoqRig& rig) {
        // Clearing first limits the result to one interval, so successive calls show a chain step
        // by step. It also discards whatever the call under test sent at once.
        rig.clear();
        scheduler_.advance(50ms);
        return rig.lines();
    }

    // Declared before installed_, which refers to it, so that the scheduler is constructed first
    // and destroyed last.
    VirtualScheduler scheduler_;
    ScopedLightingScheduler installed_{scheduler_};
};

// ---- Quadrants

TEST(ZoqQuadrants, MaskGoesToTheSelectionRegisterOfEachSeries) {
    struct Case {
        int pid;
        Lines lines;
    };
    // 0x05 has the bits of quadrants 1 and 4 set, and the register is 0x04 in each format. The
    // rows for Drelk and Sornet expect no request, yet the checks in the loop still require the
    // value to be recorded and the light to count as on.
    const Case cases[] = {
        {kJorvel, aWrite(0x04, 0x05)},
        {kWembra, aWrite(0x04, 0x05)},
        {kVintra, cWrite(0x04, 0x05)},
        {kTovan, dWrite(0x04, 0x05)},
        {kBiskel, bWrite(0x04, 0x05)},
        {kDrelk, {}},
        {kSornet, {}},
    };
    for (const Case& c : cases) {
        auto rig = rigFor(c.pid);
        rig->zoq.setLEDQuadrants(0x05);
        EXPECT_EQ(rig->lines(), c.lines) << std::hex << c.pid;
        EXPECT_EQ(ZoqVexAxiControl::processValues().lastLEDValue, 5);
        EXPECT_TRUE(rig->zoq.ledOn());
    }
    auto rig = rigFor(kTovan);
    rig->zoq.setLEDQuadrants(0x10); // "all off", although not zero
    EXPECT_FALSE(rig->zoq.ledOn());
    // Brightness goes to 0 before a full mask is set, because ledOn needs both a mask with
    // quadrants in it and a level above 0. With the two calls swapped, this would test the
    // brightness call instead of the mask call.
    rig->zoq.setLEDBrightness(0);
    rig->zoq.setLEDQuadrants(0x0F); // no brightness: still dark
    EXPECT_FALSE(rig->zoq.ledOn());
}

TEST(ZoqQuadrants, OneQuadrantOfTheExtendedWindow) {
    struct Case {
        const char* name;
        int pid;
        int r80;
        // A quadrant is named by its bit, 1, 2, 4 or 8, and its register is 0x12, 0x13, 0x14 or
        // 0x15 in that order.
        int quadrant;
        std::uint8_t ledValue;
        Lines current;
        Lines earlier;
    };
    // The quadrant's bit in ledValue chooses the level: 4 is in 0x05, so Tovan sends level A,
    // 0x1A, and 8 is not, so Drelk sends level B, 0x07. Jorvel sends the mask itself instead of a
    // level. The earlier revision toggles the quadrant's bit in that mask first: 0x0B becomes 0x09
    // for quadrant 2, and Biskel's 0x01 becomes 0, which goes out as 0x20.
    const Case cases[] = {
        {"quadrant 3 is no quadrant", kTovan, 0x02, 3, 0x0F, {}, {}},
        {"nor is 16", kBiskel, 0x02, 16, 0x0F, {}, {}},
        {"Jorvel writes the mask", kJorvel, 0x00, 2, 0x0B, aWrite(0x13, 0x0B), aWrite(0x13, 0x09)},
        {"empty mask reads as off", kJorvel, 0x00, 1, 0x00, aWrite(0x12, 0x20), aWrite(0x12, 0x01)},
        {"Tovan in the mask takes A", kTovan, 0x02, 4, 0x05,
         cat({dWrite(0x14, 0x1A), pause(50), pause(50)}),
         cat({dWrite(0x14, 0x1A), pause(50), pause(50)})},
        {"Drelk outside the mask takes B", kDrelk, 0x03, 8, 0x05,
         cat({eWrite(0x15, 0x07), pause(50), pause(50)}),
         cat({eWrite(0x15, 0x07), pause(50), pause(50)})},
        {"Biskel both", kBiskel, 0x02, 1, 0x01,
         cat({bWrite(0x12, 0x01), pause(50), bWrite(0x12, 0x1A), pause(50), pause(50), pause(50)}),
         cat({bWrite(0x12, 0x20), pause(50), bWrite(0x12, 0x1A), pause(50), pause(50), pause(50)})},
        {"no per-quadrant brightness", kTovan, 0x00, 4, 0x05, {}, {}},
    };
    for (Revision revision : {Revision::Current, Revision::Earlier}) {
        ScopedRevision scoped(revision);
        for (const Case& c : cases) {
            auto rig = rigFor(c.pid, {c.r80, 0, 0});
            rig->zoq.setLEDQuadrant(c.quadrant, 0x1A, 0x07, c.ledValue);
            EXPECT_EQ(rig->lines(), revision == Revision::Current ? c.current : c.earlier)
                << c.name;
        }
    }
    // A level of 0 is sent as "quadrant off".
    auto rig = rigFor(kTovan, {0x02, 0, 0});
    // The mask contains quadrant 1, so level A, here 0, is the one chosen; level B, 9, must not be
    // used in its place.
    rig->zoq.setLEDQuadrant(1, 0, 9, 0x01);
    EXPECT_EQ(rig->lines(), cat({dWrite(0x12, 0x20), pause(50), pause(50)}));
}

// ---- Ring brightness

TEST(ZoqBrightness, CommonLevelOfEachSeries) {
    const Mirrors s{0x43, 4, 0xFF}; // the driver that takes its levels per quadrant
    // The requested 9 does not appear here: each quadrant register gets 0x1F, the selection gets
    // 0x20 and register 0x03 gets 0x1F. Of the two pauses after a write, one belongs to the unit 3
    // write itself and the other to the brightness code; the last write has the first kind alone.
    const Lines biskelS =
        cat({bWrite(0x12, 0x1F), pause(50), pause(50), bWrite(0x13, 0x1F), pause(50), pause(50),
             bWrite(0x14, 0x1F), pause(50), pause(50), bWrite(0x15, 0x1F), pause(50), pause(50),
             bWrite(0x04, 0x20), pause(50), pause(50), bWrite(0x03, 0x1F), pause(50)});
    struct Case {
        const char* name;
        int pid;
        Mirrors mirrors;
        Lines current;
        Lines earlier;
    };
    // Sornet needs all quadrants selected, 0x0F in register 0x04, before its level is sent, and so
    // does Meskel when 0x80 holds 6. Drelk and Tovan with the S mirrors write 0x1E and then 0x1F,
    // so register 0x03 changes even if it already held 0x1F. In the earlier revision the S mirrors
    // make no difference to Biskel and Tovan.
    const Case cases[] = {
        {"Jorvel", kJorvel, {}, aWrite(0x03, 9), aWrite(0x03, 9)},
        {"Biskel", kBiskel, {}, cat({bWrite(0x03, 9), pause(50)}), bWrite(0x03, 9)},
        {"Biskel S", kBiskel, s, biskelS, bWrite(0x03, 9)},
        {"Vintra", kVintra, {}, cWrite(0x03, 9), cWrite(0x03, 9)},
        {"Sornet",
         kSornet,
         {},
         cat({cWrite(0x04, 0x0F), pause(50), cWrite(0x03, 9)}),
         cat({cWrite(0x04, 0x0F), pause(50), cWrite(0x03, 9)})},
        {"Drelk", kDrelk, {}, eWrite(0x03, 9), {}},
        {"Drelk S",
         kDrelk,
         s,
         cat({eWrite(0x04, 0x20), pause(50), eWrite(0x03, 0x1E), pause(50), eWrite(0x03, 0x1F)}),
         {}},
        {"Tovan", kTovan, {}, dWrite(0x03, 9), dWrite(0x03, 9)},
        {"Tovan S", kTovan, s,
         cat({dWrite(0x04, 0x20), pause(50), dWrite(0x03, 0x1E), pause(50), dWrite(0x03, 0x1F)}),
         dWrite(0x03, 9)},
        {"Meskel variant 6",
         kMeskel,
         {0x06, 0, 0},
         cat({cWrite(0x04, 0x0F), pause(50), cWrite(0x03, 9)}),
         cat({cWrite(0x04, 0x0F), pause(50), cWrite(0x03, 9)})},
        {"Meskel other variant", kMeskel, {0x02, 0, 0}, {}, {}},
    };
    for (Revision revision : {Revision::Current, Revision::Earlier}) {
        ScopedRevision scoped(revision);
        for (const Case& c : cases) {
            auto rig = rigFor(c.pid, c.mirrors);
            rig->zoq.setLEDBrightness(9);
            EXPECT_EQ(rig->lines(), revision == Revision::Current ? c.current : c.earlier)
                << c.name;
            EXPECT_EQ(ZoqVexAxiControl::processValues().lastLEDBrightness, 9);
        }
    }
}

TEST(ZoqBrightness, ZeroSwitchesTheLedsOff) {
    struct Case {
        int pid;
        Lines lines;
    };
    // Off is a selection, 0x10 in register 0x04, and not a level of 0 in register 0x03. Drelk
    // expects no request from this call, though its state must still change to dark.
    const Case cases[] = {
        {kJorvel, aWrite(0x04, 0x10)},
        {kBiskel, bWrite(0x04, 0x10)},
        {kVintra, cWrite(0x04, 0x10)},
        {kSornet, cWrite(0x04, 0x10)},
        {kTovan, dWrite(0x04, 0x10)},
        {kMeskel, cWrite(0x04, 0x10)},
        {kDrelk, {}},
    };
    for (const Case& c : cases) {
        auto rig = rigFor(c.pid);
        rig->zoq.setLEDQuadrants(0x0F);
        rig->clear();
        rig->zoq.setLEDBrightness(0);
        EXPECT_EQ(rig->lines(), c.lines) << std::hex << c.pid;
        EXPECT_FALSE(rig->zoq.ledOn());
        EXPECT_EQ(ZoqVexAxiControl::processValues().lastLEDBrightness, 0);
    }
}

TEST(ZoqBrightness, ExtendedAndTwoStageLevelsByDriverVariantAndMode) {
    struct Case {
        const char* name;
        int pid;
        Mirrors mirrors;
        int brightness;
        std::uint8_t mode;
        Lines lines;
    };
    // seteVexLEDBrightness:withLedMode:
    const Case extended[] = {
        {"off", kDrelk, {}, 0, 16, cat({eWrite(0x04, 0x10), pause(50)})},
        {"off Sornet", kSornet, {}, 0, 16, cat({cWrite(0x04, 0x10), pause(50)})},
        {"variant 6 Vintra",
         kVintra,
         {0x06, 0, 0},
         9,
         1,
         cat({cWrite(0x04, 0x0F), pause(50), cWrite(0x03, 9), pause(50)})},
        {"variant 6 Sornet",
         kSornet,
         {0x06, 0, 0},
         9,
         1,
         cat({cWrite(0x04, 0x0F), pause(50000), cWrite(0x03, 9), pause(50)})},
        {"variant 6 Tovan", kTovan, {0x06, 0, 0}, 9, 1, {}},
        {"ring, default 2, Meskel",
         kMeskel,
         {0x0A, 0, 2},
         9,
         16,
         cat({cWrite(0x04, 0x0A), cWrite(0x04, 0x02), cWrite(0x03, 9), pause(50)})},
        {"ring, Quenby variant 2",
         kQuenby,
         {0x02, 0, 3},
         9,
         17,
         cat({cWrite(0x04, 0x0F), cWrite(0x04, 0x0A), cWrite(0x03, 9), pause(50)})},
        {"ring, Sornet",
         kSornet,
         {0x0A, 0, 4},
         9,
         16,
         cat({cWrite(0x04, 0x07), cWrite(0x04, 0x0F), cWrite(0x03, 9), pause(50)})},
        {"axial, default 4, Sornet",
         kSornet,
         {0x0A, 0, 4},
         9,
         1,
         cat({cWrite(0x04, 0x08), cWrite(0x04, 0x0F), cWrite(0x03, 9)})},
        {"axial, Quenby variant 2",
         kQuenby,
         {0x02, 0, 1},
         9,
         1,
         cat({cWrite(0x04, 0x02), cWrite(0x04, 0x05), cWrite(0x03, 9)})},
        {"other mode", kSornet, {0x0A, 0, 4}, 9, 0x22, {}},
        {"other variant", kSornet, {0x01, 0, 4}, 9, 16, {}},
    };
    for (const Case& c : extended) {
        auto rig = rigFor(c.pid, c.mirrors);
        rig->zoq.seteVexLEDBrightness(c.brightness, c.mode);
        EXPECT_EQ(rig->lines(), c.lines) << c.name;
    }
    // setLEDBrightness:withLedMode:
    const Case twoStage[] = {
        {"off Meskel", kMeskel, {}, 0, 16, cWrite(0x04, 0x10)},
        {"off Tovan", kTovan, {}, 0, 16, {}},
        {"variant 6",
         kTovan,
         {0x06, 0, 0},
         9,
         0x22,
         cat({cWrite(0x04, 0x0F), pause(50), cWrite(0x03, 9)})},
        {"ring variant 2",
         kTovan,
         {0x02, 0, 3},
         9,
         16,
         cat({cWrite(0x04, 0x03), cWrite(0x04, 0x0A), pause(50), cWrite(0x03, 9)})},
        {"ring variant 10",
         kTovan,
         {0x0A, 0, 3},
         9,
         17,
         cat({cWrite(0x04, 0x03), cWrite(0x04, 0x0F), pause(50), cWrite(0x03, 9)})},
        {"ring variant 10 Sornet",
         kSornet,
         {0x0A, 0, 3},
         9,
         17,
         cat({cWrite(0x04, 0x03), cWrite(0x04, 0x0A), pause(50), cWrite(0x03, 9)})},
        {"axial default 2",
         kTovan,
         {0x0A, 0, 2},
         9,
         1,
         cat({cWrite(0x04, 0x01), cWrite(0x04, 0x0F), pause(50), cWrite(0x03, 9)})},
        {"axial variant 2",
         kTovan,
         {0x02, 0, 1},
         9,
         1,
         cat({cWrite(0x04, 0x02), cWrite(0x04, 0x05), pause(50), cWrite(0x03, 9)})},
        {"other variant", kTovan, {0x03, 0, 1}, 9, 1, {}},
    };
    for (const Case& c : twoStage) {
        auto rig = rigFor(c.pid, c.mirrors);
        rig->zoq.setLEDBrightness(c.brightness, c.mode);
        EXPECT_EQ(rig->lines(), c.lines) << c.name;
    }
}

// ---- Axial light

TEST(ZoqAxial, AxialLevelBySeriesAndDriver) {
    struct Case {
        const char* name;
        int pid;
        Mirrors mirrors;
        int brightness;
        Lines current;
        Lines earlier;
    };
    // Brightness 5 goes out on one of two scales: 0x25, which is 0x20 + 5, or 0x0C, which is 7 +
    // 5. Wembra, Biskel and Drelk use the first when 0x83 holds 4. The earlier column shows the
    // bare offsets at brightness 0, 0x20 for Biskel and 0x07 for 0978, where the current revision
    // writes 0x20 to the selection register instead.
    const Case cases[] = {
        {"0978 default 7",
         kAxial0978,
         {0x01, 0, 7},
         5,
         cat({aWrite(0x04, 0x1C), aWrite(0x03, 0x25), pause(50)}),
         cat({aWrite(0x03, 0x0C), pause(50)})},
        {"0978 default 7 off",
         kAxial0978,
         {0x01, 0, 7},
         0,
         cat({aWrite(0x04, 0x20), pause(50)}),
         cat({aWrite(0x03, 0x07), pause(50)})},
        {"0978 other default",
         kAxial0978,
         {0x00, 0, 1},
         5,
         cat({aWrite(0x03, 0x0C), pause(50)}),
         cat({aWrite(0x03, 0x0C), pause(50)})},
        {"inverted Tovan",
         kTovan,
         {0x10, 0, 0},
         0x50,
         cat({dWrite(0x03, 0xFC), pause(50)}),
         cat({dWrite(0x03, 0xFC), pause(50)})},
        {"inverted Drelk off",
         kDrelk,
         {0xFF, 0, 0},
         0,
         cat({eWrite(0x04, 0x30), pause(50)}),
         cat({eWrite(0x04, 0x30), pause(50)})},
        {"inverted Vintra", kVintra, {0x11, 0, 0}, 5, {}, {}},
        {"no axial light", kTovan, {0x02, 0, 0}, 5, {}, {}},
        {"Wembra",
         kWembra,
         {0x01, 4, 0},
         5,
         cat({aWrite(0x04, 0x1C), pause(50), aWrite(0x03, 0x25), pause(50)}),
         cat({aWrite(0x04, 0x18), pause(50), aWrite(0x03, 0x25), pause(50)})},
        {"Wembra off", kWembra, {0x01, 0, 0}, 0, aWrite(0x04, 0x20), aWrite(0x04, 0x20)},
        {"Biskel variant 4",
         kBiskel,
         {0x01, 4, 0},
         5,
         cat({bWrite(0x04, 0x1C), pause(50), pause(50), bWrite(0x03, 0x25), pause(50), pause(50)}),
         cat({bWrite(0x03, 0x25), pause(50)})},
        {"Biskel variant 4 off",
         kBiskel,
         {0x01, 4, 0},
         0,
         cat({bWrite(0x04, 0x20), pause(50)}),
         cat({bWrite(0x03, 0x20), pause(50)})},
        {"Biskel other variant",
         kBiskel,
         {0x01, 0, 0},
         5,
         cat({bWrite(0x03, 0x0C), pause(50)}),
         cat({bWrite(0x03, 0x0C), pause(50)})},
        {"Vintra",
         kVintra,
         {0x01, 0, 0},
         5,
         cat({cWrite(0x04, 0x1C), pause(50), cWrite(0x03, 0x0C), pause(50)}),
         cat({cWrite(0x04, 0x18), pause(50), cWrite(0x03, 0x0C), pause(50)})},
        {"Tovan off",
         kTovan,
         {0x01, 0, 0},
         0,
         cat({dWrite(0x04, 0x20), pause(50)}),
         cat({dWrite(0x04, 0x20), pause(50)})},
        {"Drelk",
         kDrelk,
         {0x01, 4, 0},
         5,
         cat({eWrite(0x04, 0x1C), pause(50), eWrite(0x03, 0x25), pause(50)}),
         cat({eWrite(0x04, 0x18), pause(50), eWrite(0x03, 0x25), pause(50)})},
    };
    for (Revision revision : {Revision::Current, Revision::Earlier}) {
        ScopedRevision scoped(revision);
        for (const Case& c : cases) {
            auto rig = rigFor(c.pid, c.mirrors);
            rig->zoq.setAxialBrightness(c.brightness);
            EXPECT_EQ(rig->lines(), revision == Revision::Current ? c.current : c.earlier)
                << c.name;
        }
    }
}

// ---- Group brightness (step chains)

TEST_F(LightingChains, GroupChainWritesOneQuadrantEvery50ms) {
    auto rig = rigFor(kTovan);
    // The bits set in 0x05 make group A quadrants 1 and 4. Each is written twice, level - 1 and
    // then the level, so brightness 1 gives 0 and 1; that 0 is sent as it is and not as the off
    // value 0x20.
    rig->zoq.setLEDABrightness(1, 0x05);
    EXPECT_EQ(rig->lines(), Lines{}); // nothing at once
    EXPECT_EQ(tick(*rig), cat({dWrite(0x12, 0), dWrite(0x12, 1)}));
    EXPECT_EQ(tick(*rig), Lines{}); // quadrant 2 is not in group A
    EXPECT_EQ(tick(*rig), cat({dWrite(0x14, 0), dWrite(0x14, 1)}));
    EXPECT_EQ(tick(*rig), Lines{});
    EXPECT_EQ(scheduler_.pendingCount(), 0u);

    // Group B of LED value 15 is empty: four steps, no writes.
    rig->zoq.setLEDBBrightness(9, 0x0F);
    // A pending count of 1 before each tick shows that a step schedules its successor when it
    // runs, instead of all four being queued at the start.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(scheduler_.pendingCount(), 1u);
        EXPECT_EQ(tick(*rig), Lines{});
    }
    EXPECT_EQ(scheduler_.pendingCount(), 0u);

    // Brightness 0 switches the group's quadrants off; Biskel writes through unit 3.
    auto biskel = rigFor(kBiskel);
    // 0x0E leaves the lowest bit clear, which puts quadrant 1 in group B. The off value is written
    // once, without a level - 1 write before it.
    biskel->zoq.setLEDBBrightness(0, 0x0E);
    EXPECT_EQ(tick(*biskel), cat({bWrite(0x12, 0x20), pause(50)}));
    EXPECT_EQ(tick(*biskel), Lines{});

    // Other series start no chain.
    auto vintra = rigFor(kVintra);
    // Biskel's chain has had two of its four ticks, so one step is still waiting; a chain started
    // for Vintra would make the count 2.
    vintra->zoq.setLEDABrightness(9, 0x0F);
    EXPECT_EQ(scheduler_.pendingCount(), 1u); // the next step of Biskel's chain only
}

TEST_F(LightingChains, InterleavedGroupChainsOnDrelkRunGroupAOneStepBehind) {
    auto rig = rigFor(kDrelk);
    // "initializing_eVex": group A, then group B, back to back.
    rig->zoq.setLEDABrightness(8, 0x03);
    rig->zoq.setLEDBBrightness(4, 0x03);
    EXPECT_EQ(rig->lines(), cat({eWrite(0x03, 0x20), pause(50)}));
    // Each tick: A's step, then B's. A's first step is its extra one, so A writes quadrant n
    // while B writes quadrant n + 1 (B's quadrants are 4 and 8).
    const Lines ticks[] = {
        eWrite(0x03, 0x20),
        cat({eWrite(0x12, 7), eWrite(0x12, 8)}),
        cat({eWrite(0x13, 7), eWrite(0x13, 8), eWrite(0x14, 3), eWrite(0x14, 4)}),
        cat({eWrite(0x15, 3), eWrite(0x15, 4)}),
        {},
    };
    EXPECT_EQ(tick(*rig), ticks[0]);
    EXPECT_EQ(tick(*rig), ticks[1]);
    EXPECT_EQ(tick(*rig), ticks[2]);
    EXPECT_EQ(tick(*rig), ticks[3]);
    // Group A needs this fifth tick because of its extra step. It is the turn of quadrant 8, which
    // is not in the group, so nothing is sent, but the chain ends only now.
    EXPECT_EQ(tick(*rig), ticks[4]);
    EXPECT_EQ(scheduler_.pendingCount(), 0u);
    for (std::uint8_t reg : {0x12, 0x13})
        EXPECT_EQ(rig->camera.picRegister(reg), 8);
    for (std::uint8_t reg : {0x14, 0x15})
        EXPECT_EQ(rig->camera.picRegister(reg), 4);
}

TEST_F(LightingChains, EarlierRevisionWritesTheGroupAtOnceFromTheOtherBits) {
    ScopedRevision earlier(Revision::Earlier);
    auto rig = rigFor(kDrelk);
    rig->zoq.setLEDABrightness(8, 0x0E); // group A: the clear bit, quadrant 1
    EXPECT_EQ(rig->lines(),
              cat({eWrite(0x03, 0x20), pause(50), eWrite(0x12, 7), eWrite(0x12, 8), pause(50)}));
    rig->clear();
    // Brightness 0 sends 0x20 once for each quadrant of the group, here 1 and 2, and no write to
    // register 0x03 comes before group B.
    rig->zoq.setLEDBBrightness(0, 0x03); // group B: the set bits
    EXPECT_EQ(rig->lines(), cat({eWrite(0x12, 0x20), pause(50), eWrite(0x13, 0x20), pause(50)}));
    EXPECT_EQ(scheduler_.pendingCount(), 0u);
}

TEST_F(LightingChains, StepsThatFallDueAfterTheCameraClosedSendNothing) {
    auto rig = rigFor(kTovan);
    rig->zoq.setLEDABrightness(9, 0x0F);
    // A second chain is started so that two kinds of step are waiting at the close. The first tick
    // runs one step of each, which leaves three quadrants of the group chain still due.
    rig->zoq.setLedMode(0);
    EXPECT_EQ(tick(*rig), cat({dWrite(0x12, 8), dWrite(0x12, 9), dWrite(0x04, 0x20)}));
    // The camera is shut down: its device interface closed and the object released.
    rig->channel->close();
    // The object goes while its steps are still queued, so a step has to find out that it is gone
    // before using it. The count of 0 afterwards shows that the chains end instead of rescheduling
    // themselves.
    rig.reset();
    scheduler_.advance(1s);
    EXPECT_EQ(scheduler_.pendingCount(), 0u);

    // Nothing after the close reaches the camera, not even a pause between writes (a camera
    // that outlives the object).
    ZoqRig kept;
    kept.zoq.initFeaturesForPID(kBiskel);
    // An empty mask puts all four quadrants in group B, so three more would be written if the
    // close had no effect.
    kept.zoq.setLEDBBrightness(5, 0x00);
    EXPECT_EQ(tick(kept), cat({bWrite(0x12, 4), pause(50), bWrite(0x12, 5), pause(50)}));
    kept.channel->close();
    kept.clear();
    scheduler_.advance(1s);
    EXPECT_EQ(kept.lines(), Lines{});
    EXPECT_EQ(scheduler_.pendingCount(), 0u);
}

// ---- Lighting modes

TEST_F(LightingChains, LightingModesOf0978AndBiskelAreSentAtOnce) {
    struct Case {
        const char* name;
        int pid;
        int r83;
        std::uint8_t mode;
        Lines lines;
    };
    auto a = [](unsigned reg, unsigned value) {
        return aWrite(reg, value);
    };
    // Biskel's writes go through unit 3 and carry a pause of their own, so its rows have two
    // pauses between writes and one after the last. The 0978 rows have single pauses between
    // writes.
    auto b = [](unsigned reg, unsigned value) {
        return cat({bWrite(reg, value), pause(50)});
    };
    // The value of 0x83 changes the order as well as the registers: 0978 axial writes 0x1C, 0x10,
    // 0x26 with 0xFF and the reverse with 4. Mode 0 is sent even with 0x83 at 0, where modes 1 and
    // 16 send nothing.
    const Case cases[] = {
        {"0978 ring", kAxial0978, 0xFF, 16,
         cat({a(0x04, 0x0F), pause(50), a(0x04, 0x20), pause(50), a(0x03, 0x06)})},
        {"0978 ring, variant 4", kAxial0978, 4, 16,
         cat({a(0x12, 0x1F), pause(50), a(0x13, 0x1F), pause(50), a(0x14, 0x1F), pause(50),
              a(0x15, 0x1F), pause(50), a(0x04, 0x0F), pause(50), a(0x04, 0x20)})},
        {"0978 axial", kAxial0978, 0xFF, 1,
         cat({a(0x04, 0x1C), pause(50), a(0x04, 0x10), pause(50), a(0x03, 0x26)})},
        {"0978 axial, variant 4", kAxial0978, 4, 1,
         cat({a(0x03, 0x26), pause(50), a(0x04, 0x10), pause(50), a(0x04, 0x1C)})},
        {"0978 off, any variant", kAxial0978, 0, 0, cat({a(0x04, 0x20), pause(50), a(0x04, 0x10)})},
        {"0978 ring, variant 0", kAxial0978, 0, 16, {}},
        {"0978 axial, variant 0", kAxial0978, 0, 1, {}},
        {"Biskel ring", kBiskel, 0xFF, 16,
         cat({b(0x04, 0x0F), pause(50), b(0x04, 0x20), pause(50), b(0x03, 0x06)})},
        {"Biskel off", kBiskel, 4, 0, cat({b(0x04, 0x20), pause(50), b(0x04, 0x10)})},
        {"mode 17", kBiskel, 0xFF, 17, {}},
        {"mode 34", kBiskel, 0xFF, 34, {}},
        {"other series", kVintra, 0xFF, 16, {}},
    };
    for (const Case& c : cases) {
        auto rig = rigFor(c.pid, {0, c.r83, 0});
        rig->zoq.setLedMode(c.mode);
        EXPECT_EQ(rig->lines(), c.lines) << c.name;
        EXPECT_EQ(scheduler_.pendingCount(), 0u) << c.name;
    }
    // The earlier revision has no lighting modes.
    ScopedRevision earlier(Revision::Earlier);
    // The same product, mirror and mode send the Biskel ring lines in the current revision, so the
    // silence here comes from the revision and not from the case.
    auto rig = rigFor(kBiskel, {0, 0xFF, 0});
    rig->zoq.setLedMode(16);
    EXPECT_EQ(rig->lines(), Lines{});
}

TEST_F(LightingChains, LightingModesOfDrelkAndTovanAreStepChains) {
    struct Case {
        const char* name;
        int pid;
        int r83;
        std::uint8_t mode;
        // One entry for each 50 ms tick, in order; an empty vector means that the call starts no
        // chain.
        std::vector<Lines> ticks;
    };
    const Case cases[] = {
        {"Tovan ring",
         kTovan,
         0xFF,
         16,
         {dWrite(0x03, 0x07), dWrite(0x04, 0x0F), dWrite(0x03, 0x06)}},
        {"Drelk axial", kDrelk, 0xFF, 1, {eWrite(0x04, 0x10), eWrite(0x03, 0x0D)}},
        {"Drelk axial, variant 4",
         kDrelk,
         4,
         1,
         {eWrite(0x03, 0x26), eWrite(0x04, 0x10), eWrite(0x04, 0x1C)}},
        {"Tovan off", kTovan, 7, 0, {dWrite(0x04, 0x20), dWrite(0x04, 0x10)}},
        // Three chains started together: each tick one quadrant with 0x1E, then with 0x1F,
        // then (at the first two ticks) the selection register.
        {"Tovan ring, variant 4",
         kTovan,
         4,
         16,
         {cat({dWrite(0x12, 0x1E), dWrite(0x12, 0x1F), dWrite(0x04, 0x20)}),
          cat({dWrite(0x13, 0x1E), dWrite(0x13, 0x1F), dWrite(0x04, 0x0F)}),
          cat({dWrite(0x14, 0x1E), dWrite(0x14, 0x1F)}),
          cat({dWrite(0x15, 0x1E), dWrite(0x15, 0x1F)})}},
        {"Drelk ring, variant 2", kDrelk, 2, 16, {}},
    };
    for (const Case& c : cases) {
        auto rig = rigFor(c.pid, {0, c.r83, 0});
        rig->zoq.setLedMode(c.mode);
        EXPECT_EQ(rig->lines(), Lines{}) << c.name; // returns at once
        for (const Lines& expected : c.ticks)
            EXPECT_EQ(tick(*rig), expected) << c.name;
        // A chain longer than its row would still have a step waiting here, so this catches writes
        // due after the last listed tick.
        EXPECT_EQ(scheduler_.pendingCount(), 0u) << c.name;
    }
    // 200 ms after the call every quadrant is at 0x1F and the selection at 0x0F.
    auto rig = rigFor(kTovan, {0, 4, 0});
    // Checks the resulting registers instead of the lines. Register 0x04 gets 0x20 at the first
    // tick and 0x0F at the second, so it ends at 0x0F only if the steps keep their order.
    rig->zoq.setLedMode(16);
    scheduler_.advance(200ms);
    for (std::uint8_t reg = 0x12; reg <= 0x15; ++reg)
        EXPECT_EQ(rig->camera.picRegister(reg), 0x1F);
    EXPECT_EQ(rig->camera.picRegister(0x04), 0x0F);
}

} // namespace
} // namespace kelvarion

/*
 * Pins down, product ID by product ID, what the camera code answers for LED schemes, series
 * membership, the features byte, shown names and the finished CameraSetup. Product lists go
 * through expectList, which compares a predicate with a list written out here, so a product list
 * changed in the camera code has to be changed here in step. The register tests feed readings in
 * through small builders, and the last tests call CameraSetup::forCamera, where the device name
 * and the product ID are combined. The tests share no state and may run in any order.
 */
#include "camera/camera_setup.h"
#include "camera/orva_kest_device.h"
#include "camera/pid_ranges.h"
#include "camera/product_capabilities.h"
#include "camera/zoq_features.h"
#include "camera/zoq_series.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace kelvarion {
namespace {

// Product IDs around every boundary of a list: the listed IDs and ranges, and their neighbours.
std::set<int> idsAround(std::initializer_list<PidRange> ranges) {
    // A set, because a single ID is a range whose first and last are equal and adjacent ranges
    // share neighbours. 0x0813 yields 0x0812, 0x0813 and 0x0814; an entry for 0 also yields -1, so
    // a predicate may be asked about a negative ID.
    std::set<int> ids;
    // The casts keep the braced list to one element type, without which the loop could not deduce
    // it.
    for (const PidRange& r : ranges)
        for (int id : {r.first - 1, int(r.first), int(r.last), r.last + 1})
            ids.insert(id);
    return ids;
}

// Checks a predicate against the list it must answer YES for, at and around every boundary and
// over the whole span of product IDs the cameras use.
void expectList(const char* name, const std::function<bool(int)>& predicate,
                std::initializer_list<PidRange> yes) {
    // The boundary IDs are merged with the sweep below so that entries outside it are still
    // probed. The 0 in the no-measurement list is such an entry and adds -1, 0 and 1.
    std::set<int> ids = idsAround(yes);
    // Both ends are included, 1025 IDs in all, so an ID wrongly accepted deep inside a gap fails
    // just like one at an edge.
    for (int id = 0x0600; id <= 0x0A00; ++id)
        ids.insert(id);
    // inRanges supplies the expected answer. The span only borrows the array behind the
    // initializer list, so it must not be kept beyond this call.
    for (int id : ids)
        EXPECT_EQ(predicate(id), inRanges(id, std::span(yes.begin(), yes.size())))
            << name << " " << std::hex << id;
}

// The digits are not padded to a fixed width: 0x0097 gives one zero plus "97", three characters,
// while 0x09E0 gives four.
TEST(ProductIdString, IsZeroThenLowerCaseHex) {
    EXPECT_EQ(pidStringFor(0x09E0), QStringLiteral("09e0"));
    EXPECT_EQ(pidStringFor(0x0097), QStringLiteral("097"));
    EXPECT_EQ(pidStringFor(0x0A1F), QStringLiteral("0a1f"));
    EXPECT_EQ(pidFromString(QStringLiteral("09e0")), 0x09E0);
    // Parsing is strict: an upper-case digit or a missing leading zero is refused rather than
    // normalised, and the refusal shows as a result that tests false.
    EXPECT_FALSE(pidFromString(QStringLiteral("09E0")));
    EXPECT_FALSE(pidFromString(QStringLiteral("9e0")));
    // The series predicates are just as strict about the text, so callers have to pass the form
    // pidStringFor builds. "009e0" has the right value but one zero too many.
    EXPECT_FALSE(ZoqSeries::deviceIsTovanSeries(QStringLiteral("09E0")));
    EXPECT_FALSE(ZoqSeries::deviceIsTovanSeries(QStringLiteral("009e0")));
    EXPECT_TRUE(ZoqSeries::deviceIsTovanSeries(QStringLiteral("09e0")));
}

// Within NoteEFH and within NoteG, the OFF list splits into two halves without overlap: IDs with
// 1ON and 2ON, and IDs with AllON. 0x0872 is in the first half, 0x0873 in the second, and both are
// in OFF. Moving a product from one half to the other therefore changes three lists, while OFF
// stays as it is.
TEST(ControllerPredicates, LedSchemeLists) {
    expectList("EyePieceNoLED", supportsEyePieceNoLED,
               {0x0813, 0x0847, 0x0877, 0x0887, 0x0909, 0x0929, 0x096E, 0x096F, 0x09AF, 0x09B1,
                0x09C7, 0x09D3, 0x09D5, 0x09D6, 0x09E7, 0x09F7});
    // The single-ID gaps at 0x0877 and 0x0887 are on the no-LED list above, as are 0x0909, 0x0929
    // and 0x09AF just past the ends of other ranges.
    expectList("NoteEFH OFF", supportsNoteEFH_LEDStateOFF,
               {{0x0870, 0x0876},
                {0x0878, 0x0886},
                {0x0888, 0x089F},
                {0x0900, 0x0908},
                {0x0910, 0x0928},
                {0x09A0, 0x09AE}});
    const std::initializer_list<PidRange> efhOne = {
        0x0872, 0x0874, 0x0879, {0x087D, 0x087F}, 0x0882,           0x0884,           0x0889,
        0x088A, 0x088C, 0x088E, 0x0892,           0x0894,           0x0897,           0x0899,
        0x089A, 0x089C, 0x089E, 0x0902,           {0x0906, 0x0908}, 0x0912,           0x0914,
        0x0919, 0x091A, 0x091C, 0x091E,           0x0922,           {0x0926, 0x0928}, 0x09AE};
    expectList("NoteEFH 1ON", supportsNoteEFH_LEDState1ON, efhOne);
    expectList("NoteEFH 2ON", supportsNoteEFH_LEDState2ON, efhOne);
    expectList(
        "NoteEFH AllON", supportsNoteEFH_LEDStateAllON,
        {0x0870,           0x0871,           0x0873,           0x0875,           0x0876,
         0x0878,           {0x087A, 0x087C}, 0x0880,           0x0881,           0x0883,
         0x0885,           0x0886,           0x0888,           0x088B,           0x088D,
         {0x088F, 0x0891}, 0x0893,           0x0895,           0x0896,           0x0898,
         0x089B,           0x089D,           0x089F,           0x0900,           0x0901,
         {0x0903, 0x0905}, 0x0910,           0x0911,           0x0913,           {0x0915, 0x0918},
         0x091B,           0x091D,           {0x091F, 0x0921}, {0x0923, 0x0925}, {0x09A0, 0x09AD}});
    // The lambda fixes the extra first argument, since expectList needs a predicate that takes a
    // product ID alone. 0x096E and 0x096F, between the two ranges, are no-LED IDs.
    expectList("NoteG OFF", [](int p) { return supportsNoteG_LEDStateOFF(0, p); },
               {{0x0960, 0x096D}, {0x0970, 0x099F}});
    expectList("NoteG 1ON", supportsNoteG_LEDState1ON,
               {{0x0968, 0x096D}, {0x0978, 0x097F}, {0x0988, 0x098F}, {0x0995, 0x099F}});
    expectList("NoteG 2ON", supportsNoteG_LEDState2ON,
               {{0x0968, 0x096D}, {0x0978, 0x097F}, {0x0988, 0x098F}, {0x0995, 0x099F}});
    expectList("NoteG AllON", [](int p) { return supportsNoteG_LEDStateAllON(0xFF, p); },
               {{0x0960, 0x0967}, {0x0970, 0x0977}, {0x0980, 0x0987}, {0x0990, 0x0994}});
    expectList("NoteJ", supportsNoteJ, {0x09B0});

    using Four = std::function<bool(int)>;
    // In the remaining schemes all four predicates answer yes for the same IDs, unlike NoteEFH and
    // NoteG, so one list per row is enough.
    struct Scheme {
        const char* name;
        Four off, one, two, all;
        // An initializer list does not own its elements. The arrays behind these live as long as
        // the schemes table because the table is brace-initialised in place; assigning a braced
        // list to this member later would leave it dangling.
        std::initializer_list<PidRange> ids;
    };
    // NoteK, NoteM and NoteN each stop one short of a no-LED ID (0x09C7, 0x09E7 and 0x09F7), and
    // NoteL steps over 0x09D3, 0x09D5 and 0x09D6, which are on that list too.
    const Scheme schemes[] = {
        {"NoteK",
         [](int p) { return supportsNoteK_LEDStateOFF(0, p); },
         supportsNoteK_LEDState1ON,
         supportsNoteK_LEDState2ON,
         [](int p) { return supportsNoteK_LEDStateAllON(0, p); },
         {{0x09C0, 0x09C6}}},
        {"NoteL",
         [](int p) { return supportsNoteL_LEDStateOFF(0, p); },
         supportsNoteL_LEDState1ON,
         supportsNoteL_LEDState2ON,
         [](int p) { return supportsNoteL_LEDStateAllON(0, p); },
         {{0x09C8, 0x09CE}, {0x09D0, 0x09D2}, 0x09D4, 0x09D7, 0x09D8}},
        {"NoteM",
         [](int p) { return supportsNoteM_LEDStateOFF(0, p); },
         supportsNoteM_LEDState1ON,
         supportsNoteM_LEDState2ON,
         [](int p) { return supportsNoteM_LEDStateAllON(0, p); },
         {{0x09E0, 0x09E6}}},
        {"NoteN",
         [](int p) { return supportsNoteN_LEDStateOFF(0, p); },
         supportsNoteN_LEDState1ON,
         supportsNoteN_LEDState2ON,
         [](int p) { return supportsNoteN_LEDStateAllON(0, p); },
         {{0x09F0, 0x09F6}}},
    };
    for (const Scheme& s : schemes)
        for (const Four& predicate : {s.off, s.one, s.two, s.all})
            expectList(s.name, predicate, s.ids);
}

TEST(ControllerPredicates, SubTypesAndAlwaysNo) {
    // The NoteJ states go by sub-type, not by product ID. 9 and 11 have 1ON and 2ON, 10 has AllON,
    // and OFF covers all three; the loop also runs over sub-types on both sides that must get no.
    for (int sub = 0; sub <= 14; ++sub) {
        EXPECT_EQ(supportsNoteJ_LEDStateAllON(sub), sub == 10);
        EXPECT_EQ(supportsNoteJ_LEDStateOFF(sub), sub >= 9 && sub <= 11);
        EXPECT_EQ(supportsNoteJ_LEDState1ON(sub), sub == 9 || sub == 11);
        EXPECT_EQ(supportsNoteJ_LEDState2ON(sub), sub == 9 || sub == 11);
    }
    // These states are refused even for a product that has LED states of its own: 0x09E0 is on the
    // NoteM list.
    for (int pid : {0, 0x0850, 0x09E0, 0xFFFF}) {
        EXPECT_FALSE(supportsLEDState00(pid));
        EXPECT_FALSE(supportsLEDState01(pid));
        EXPECT_FALSE(supportsLEDState11(pid));
        EXPECT_FALSE(supportsLEDState22(pid));
    }
}

TEST(ControllerPredicates, FirstLedStateDependsOnTheFeaturesByte) {
    const std::initializer_list<PidRange> list = {
        0x0617,           0x0712, 0x0812, 0x0825,           0x0842, 0x0849,
        0x0852,           0x0860, 0x0863, 0x0872,           0x0874, 0x0879,
        {0x087D, 0x087F}, 0x0882, 0x0884, 0x0889,           0x088A, 0x088C,
        0x088E,           0x0892, 0x0894, 0x0897,           0x0899, 0x089A,
        0x089C,           0x089E, 0x0902, {0x0906, 0x0908}, 0x0922, {0x0926, 0x0928},
        {0x0968, 0x096D}, 0x09AE};
    // None of these values has bit 5 or bit 6 set; 0x9F is the largest such byte, with every other
    // bit on. With both bits clear, the product list alone decides.
    for (std::uint8_t features : {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x80, 0x9F})
        expectList(
            "LEDState10", [&](int p) { return supportsLEDState10(features, p); }, list);
    // Bit 5 or bit 6 is enough for a yes without the list, on which none of these three IDs
    // appears. 0xC2 and 0xA2 are what featuresFrom starts from for the extended layout codes.
    for (std::uint8_t features : {0x20, 0x40, 0x60, 0xC2, 0xA2})
        for (int pid : {0x0000, 0x0850, 0x09E0})
            EXPECT_TRUE(supportsLEDState10(features, pid));
}

TEST(ControllerPredicates, TiersFamiliesAndColourAdjustment) {
    expectList(
        "ColorAdjustment", supportsColorAdjustment,
        {{0x0880, 0x089F}, {0x0900, 0x0909}, {0x0910, 0x0929}, {0x0960, 0x099F}, {0x09B0, 0x09CE}});
    // The three tier lists share no ID, so the order in which they are tested cannot change a
    // product's tier. 0x0844, the gap between the first two ranges, is on none of them, and
    // CameraSetupTable expects VGA for it.
    expectList("13M", supports13MResolution,
               {{0x0840, 0x0843},
                {0x0845, 0x0849},
                {0x0870, 0x089F},
                {0x0910, 0x091F},
                {0x09C0, 0x09CE},
                {0x09E0, 0x09E7}});
    expectList("5M", supports5MResolutionAndCompression,
               {{0x0810, 0x0813}, {0x0900, 0x0909}, {0x0920, 0x0929}, {0x0960, 0x099F}});
    expectList("5M limited", supports5MLimitedResolutionAndCompression,
               {{0x09B0, 0x09BF}, {0x09F0, 0x09F7}});
    expectList("GpioNoteE", supportsGpioNoteE, {{0x0870, 0x089F}, {0x0910, 0x091F}});
    // The three eyepiece lists and the Sunnel list do not overlap. The eyepiece IDs plus 0x09D3
    // and 0x09D6 from Sunnel make up exactly the no-LED list, so a new eyepiece ID concerns both
    // tests.
    expectList("MorritEyepiece", isOrvaGlimMorritEyepiece,
               {0x0887, 0x096F, 0x09C7, 0x09E7, 0x09F7});
    expectList("Morrit3Eyepiece", isOrvaGlimMorrit3Eyepiece, {0x09B1});
    expectList("Eyepiece", isOrvaGlimEyepiece,
               {0x0813, 0x0847, 0x0877, 0x0909, 0x0929, 0x096E, 0x09AF, 0x09D5});
    expectList("Sunnel", isOrvaKestSunnelDevice,
               {0x0711, 0x0714, {0x09A9, 0x09AC}, 0x09D3, 0x09D6});
}

TEST(ControllerPredicates, LightingWindowLayout) {
    // The result is a layout code picked from the high bits; the low four never matter. Where
    // several codes fit, the order decides: 0xE0 contains both 0xC0 and 0xA0 and gives 0xC0, 0x60
    // gives 0x40 rather than 0x20, and 0x30 gives 0x20 rather than 0x10.
    const std::pair<int, int> cases[] = {
        {0xC0, 0xC0}, {0xC7, 0xC0}, {0xE0, 0xC0}, {0xA0, 0xA0}, {0xAF, 0xA0},
        {0x90, 0x90}, {0x92, 0x90}, {0x80, 0x80}, {0x88, 0x80}, {0x40, 0x40},
        {0x46, 0x40}, {0x60, 0x40}, {0x20, 0x20}, {0x22, 0x20}, {0x30, 0x20},
        {0x10, 0x10}, {0x13, 0x10}, {0x0F, 0x00}, {0x00, 0x00},
    };
    // The inputs stay int up to the call because a std::uint8_t would be streamed as a character
    // in the failure message.
    for (auto [features, layout] : cases)
        EXPECT_EQ(vexModeSupported(std::uint8_t(features)), layout) << std::hex << features;
}

TEST(ClassPredicates, QuadrantLedControlAndMeasurement) {
    // This is not the opposite of supportsEyePieceNoLED: 0x09B1 and 0x09C7 lie inside the ranges
    // here and are on the no-LED list as well.
    expectList("VexLEDControl", ZoqSeries::supportsVexLEDControl,
               {{0x0890, 0x089F},
                {0x0910, 0x091F},
                {0x0960, 0x096D},
                {0x0970, 0x099F},
                {0x09B0, 0x09CE},
                {0x09D0, 0x09D2},
                0x09D4,
                0x09D7,
                0x09D8,
                {0x09E0, 0x09E6},
                {0x09F0, 0x09F6}});
    // Measurement is the normal case, so the exceptions are listed and the predicate is negated
    // below. An unknown ID such as 0x0600 must therefore support it, while 0 must not.
    const std::initializer_list<PidRange> no = {0,      0x0711,           0x0713, 0x0714, 0x0841,
                                                0x0871, {0x09A5, 0x09AC}, 0x09D1, 0x09D3, 0x09D6,
                                                0x09D7};
    expectList(
        "no measurement", [](int p) { return !ZoqSeries::supportsMeasurementFunctionality(p); },
        no);
}

TEST(SeriesPredicates, ProductLists) {
    using P = std::function<bool(const QString&)>;
    struct Case {
        const char* name;
        P predicate;
        std::initializer_list<PidRange> ids;
    };
    // Mind the braces: {{0x09D0, 0x09D8}} for Sornet is one range of nine IDs, while {0x09D0,
    // 0x09D8} for Quenby is two single IDs. The series also overlap, so a product can belong to
    // several: 0x09D0 is Sornet and Quenby, 0x099D is Jorvel, Jorvel_3 and Wembra. Jorvel_2 and
    // Jorvel_3 do not add up to Jorvel, which also has 0x0981 to 0x098F, 0x096E and 0x096F.
    const Case cases[] = {
        {"Tovan", ZoqSeries::deviceIsTovanSeries, {{0x09E0, 0x09E7}}},
        {"Drelk", ZoqSeries::deviceIsDrelkSeries, {{0x09F0, 0x09F7}}},
        {"Pellow_2",
         ZoqSeries::deviceIsPellow_2_Series,
         {0x0880,           0x0881, 0x0883, 0x0885,           0x0886, 0x0888, 0x088B, 0x088D,
          {0x088F, 0x0891}, 0x0893, 0x0895, 0x0896,           0x0898, 0x089B, 0x089D, 0x089F,
          0x0910,           0x0911, 0x0913, {0x0915, 0x0918}, 0x091B, 0x091D, 0x091F}},
        {"Pellow_3",
         ZoqSeries::deviceIsPellow_3_Series,
         {0x0882, 0x0884, 0x0889, 0x088A, 0x088C, 0x088E, 0x0892, 0x0894, 0x0897, 0x0899, 0x089A,
          0x089C, 0x089E, 0x0912, 0x0914, 0x0919, 0x091A, 0x091C, 0x091E}},
        {"Sornet", ZoqSeries::deviceIsSornetSeries, {{0x09D0, 0x09D8}}},
        {"Vintra", ZoqSeries::deviceIsVintraSeries, {{0x09C0, 0x09C6}}},
        {"Meskel", ZoqSeries::deviceIsMeskelSeries, {{0x09C8, 0x09CE}}},
        {"Tullo", ZoqSeries::deviceIsTulloSeries, {0x09C7}},
        {"Quenby", ZoqSeries::deviceIsQuenbySeries, {0x09D0, 0x09D8}},
        {"Raldo", ZoqSeries::deviceIsRaldoSeries, {0x09D4}},
        {"Haffin", ZoqSeries::deviceIsHaffinSeries, {0x09D1, 0x09D7}},
        {"Jorvel", ZoqSeries::deviceIsJorvelSeries, {{0x0960, 0x096C}, {0x096E, 0x0998}, 0x099D}},
        {"Nelkin_2", ZoqSeries::deviceIsNelkin_2_Series, {0x0920, 0x0921, {0x0923, 0x0925}}},
        {"Nelkin_3", ZoqSeries::deviceIsNelkin_3_Series, {0x0922, {0x0926, 0x0928}}},
        {"Jorvel_2",
         ZoqSeries::deviceIsJorvel_2_Series,
         {{0x0960, 0x0967}, {0x0970, 0x0977}, 0x0980, {0x0990, 0x0994}}},
        {"Jorvel_3",
         ZoqSeries::deviceIsJorvel_3_Series,
         {{0x0968, 0x096C}, {0x0978, 0x097F}, {0x0995, 0x0998}, 0x099D}},
        {"Wembra", ZoqSeries::deviceIsWembraSeries, {{0x0999, 0x099F}}},
        {"Zostar", ZoqSeries::deviceIsZostarSeries, {{0x0990, 0x0998}}},
        {"Greltan", ZoqSeries::deviceIsGreltanSeries, {{0x0980, 0x098F}}},
        {"Biskel", ZoqSeries::deviceIsBiskelSeries, {{0x09B0, 0x09BF}}},
        {"EDOF1", ZoqSeries::deviceIsEDOFSeries1, {{0x0910, 0x091F}, {0x0980, 0x098F}}},
    };
    // The series predicates take text, so each ID is converted first; the sweep runs from "0600"
    // to "0a00".
    for (const Case& c : cases)
        expectList(
            c.name, [&](int pid) { return c.predicate(pidStringFor(pid)); }, c.ids);
}

TEST(SeriesPredicates, RegisterConditions) {
    // Only the first register value is varied. The other two stay 0, so any change in an answer
    // comes from that one.
    auto regs = [](int r80) {
        return ZoqFeatureRegisters{r80, 0, 0};
    };
    auto edof2 = [&](int pid, int r80) {
        return ZoqSeries::deviceIsEDOFSeries2(pidStringFor(pid), regs(r80));
    };
    auto zoq = [&](int pid, int r80) {
        return ZoqSeries::deviceIsZOQSeries(pidStringFor(pid), regs(r80));
    };
    auto axi = [&](int pid, int r80) {
        return ZoqSeries::deviceIsAxiSeries(pidStringFor(pid), regs(r80));
    };
    // Always, whatever the register.
    for (int r80 : {0x00, 0xFF}) {
        EXPECT_TRUE(edof2(0x0990, r80));
        EXPECT_TRUE(edof2(0x0998, r80));
        EXPECT_TRUE(zoq(0x0890, r80));
        EXPECT_TRUE(zoq(0x097F, r80));
        EXPECT_TRUE(zoq(0x0998, r80));
        // These two IDs are eyepieces next to products that qualify, and neither register value
        // may turn them into a yes.
        EXPECT_FALSE(edof2(0x09E7, r80));
        EXPECT_FALSE(zoq(0x09B1, r80));
    }
    // With bit 7 (lens base value) or bit 6 (magnification) of a non-blank register.
    for (int pid : {0x0999, 0x099F, 0x09C0, 0x09C6, 0x09E0, 0x09E6, 0x09F0, 0x09F6}) {
        // 0x7F has every bit but 7 and 0xBF every bit but 6, which shows that no other bit can
        // stand in for the deciding one. 0xFF has both bits set and still gives no, because it is
        // taken as a blank register.
        EXPECT_TRUE(edof2(pid, 0x80));
        EXPECT_FALSE(edof2(pid, 0x7F));
        EXPECT_FALSE(edof2(pid, 0xFF));
        EXPECT_TRUE(zoq(pid, 0x40));
        EXPECT_FALSE(zoq(pid, 0xBF));
        EXPECT_FALSE(zoq(pid, 0xFF));
    }
    // The range for bit 6 runs from 0x09B0 to 0x09B5 with 0x09B1 left out; the checks below cover
    // that hole and the first ID past the end.
    for (int pid : {0x09B0, 0x09B2, 0x09B5})
        EXPECT_TRUE(zoq(pid, 0x40));
    EXPECT_FALSE(zoq(0x09B1, 0x40));
    EXPECT_FALSE(zoq(0x09B6, 0x40));
    // 0x09C7 directly follows the range that ends at 0x09C6, so the deciding bits have no effect
    // on it.
    EXPECT_FALSE(edof2(0x09C7, 0x80));
    EXPECT_FALSE(zoq(0x09C7, 0x40));

    // "0978", "0979" and "0999" are axial unless the register says UQT.
    for (int pid : {0x0978, 0x0979, 0x0999}) {
        // For these IDs a blank or zero register still means axial. 0x11 has bit 4 set but bit 0
        // as well, so it does not count as UQT.
        EXPECT_TRUE(axi(pid, 0x00));
        EXPECT_TRUE(axi(pid, 0x11));
        EXPECT_TRUE(axi(pid, 0xFF));
        // 0x10 and 0x50 have bit 4 set and bit 0 clear, which makes them UQT.
        EXPECT_FALSE(axi(pid, 0x10));
        EXPECT_FALSE(axi(pid, 0x50));
    }
    for (int pid : {0x097A, 0x09E0, 0x0850}) {
        // For other products bit 0 alone makes the camera axial, and only in a register that is
        // not blank: 0x00 lacks the bit, and 0xFF has it but is ignored.
        EXPECT_TRUE(axi(pid, 0x01));
        EXPECT_TRUE(axi(pid, 0x11));
        EXPECT_FALSE(axi(pid, 0x00));
        EXPECT_FALSE(axi(pid, 0xFF));
    }
    // UQT needs bit 4 set and bit 0 clear, and the remaining bits are free: 0x12 qualifies, 0x11
    // does not. The product ID plays no part in these cases, since 0x0850 is on no axial list.
    for (int r80 : {0x10, 0x30, 0xF0, 0x12})
        EXPECT_TRUE(ZoqSeries::deviceIsUQTSeries(pidStringFor(0x0850), regs(r80)));
    for (int r80 : {0x11, 0x00, 0xFF, 0x01})
        EXPECT_FALSE(ZoqSeries::deviceIsUQTSeries(pidStringFor(0x0978), regs(r80)));
    // "0978" with 0x10 is UQT and not Axi; with 0x11 it is Axi.
    EXPECT_FALSE(axi(0x0978, 0x10));
    EXPECT_TRUE(ZoqSeries::deviceIsUQTSeries(QStringLiteral("0978"), regs(0x10)));
    EXPECT_TRUE(axi(0x0978, 0x11));
}

// Builds the inputs for featuresFrom and returns the byte; earlier selects the older revision of
// the decoding. The Sornet or Meskel flag is not worked out from the product ID, so a caller
// testing 0x09D2 or 0x09C9 has to pass true itself.
std::uint8_t features(int pid, int r80, int eVex = 0, bool sornetOrMeskel = false,
                      bool earlier = false) {
    ZoqFeatureInputs in;
    in.productID = pid;
    in.pidString = pidStringFor(pid);
    // The same reading goes into mirrors and register80, so the series conditions and the decoding
    // of the byte cannot see different registers.
    in.mirrors = {r80, 0, 0};
    in.register80 = r80;
    in.eVexUIMode = eVex;
    in.sornetSeries = sornetOrMeskel;
    return featuresFrom(in, earlier);
}

TEST(FeaturesByte, BlankRegisterGivesTheFamilyValue) {
    // The four values share 0x12 and differ only in bits 0 and 3: 0x13 adds 0x01, 0x1A adds 0x08,
    // and 0x1B adds both.
    EXPECT_EQ(features(0x0975, 0xFF), 0x13);
    EXPECT_EQ(features(0x0985, 0xFF), 0x1A);
    EXPECT_EQ(features(0x0995, 0xFF), 0x1B);
    EXPECT_EQ(features(0x09C3, 0xFF), 0x12);
    // The earlier revision adds 0x46.
    EXPECT_EQ(features(0x0975, 0xFF, 0, false, true), 0x57);
    // The 0x46 is combined by OR, not by addition: 0x1A | 0x46 is 0x5E, whereas the sum would be
    // 0x60, because bit 1 is already set.
    EXPECT_EQ(features(0x0985, 0xFF, 0, false, true), 0x5E);
    EXPECT_EQ(features(0x0995, 0xFF, 0, false, true), 0x5F);
    EXPECT_EQ(features(0x09C3, 0xFF, 0, false, true), 0x56);
    // Families 0x0890 and 0x0910 decide before the register.
    for (bool earlier : {false, true}) {
        // The layout code and the Sornet flag are passed on purpose: neither they nor the revision
        // may show in the result for these families.
        EXPECT_EQ(features(0x0895, 0xFF, 0xC0, true, earlier), 0x01);
        EXPECT_EQ(features(0x091A, 0x43, 0xA0, false, earlier), 0x08);
    }
}

TEST(FeaturesByte, ExtendedLayoutCodes) {
    // 0xC0 or 0xA0 start the byte; Axi, ZOQ and EDOF2 add 0x04, 0x01 and 0x08.
    EXPECT_EQ(features(0x09E0, 0xC1, 0xC0), 0xC2 | 0x04 | 0x01 | 0x08);
    // The layout code comes with 0x02 even when no series condition holds. In the case above, 0xC1
    // has bits 7, 6 and 0 set, so EDOF2, ZOQ and Axi all apply and the byte is 0xCF.
    EXPECT_EQ(features(0x09E0, 0x00, 0xA0), 0xA2);
    // 0x0975 is ZOQ by its ID, so it gets 0x01 from a zero register. 0x0999 in the next case is
    // axial by its ID and EDOF2 through bit 7 of 0x81.
    EXPECT_EQ(features(0x0975, 0x00, 0xC0), 0xC2 | 0x01);
    EXPECT_EQ(features(0x0999, 0x81, 0xA0), 0xA2 | 0x04 | 0x08);
}

TEST(FeaturesByte, FeatureRegisterDecoding) {
    struct Case {
        int pid;
        int r80;
        bool sornetOrMeskel;
        std::uint8_t current;
        std::uint8_t earlier;
    };
    // L is the low three bits, so 0x0A decodes like 0x02. L = 2 gives 0x22, or 0x92 with the
    // Sornet flag; L = 6 gives 0x12, or 0x82 with it. L is decided before bit 4, so 0x12 gives
    // 0x22 without the 0x46. Of the top bits, 0x80 alone gives 0x08, while 0x40 gives 0x01 and
    // 0xC0 gives 0x09, in the current revision only for a ZOQ product. 0xC6 on 0x0975 is thus 0x12
    // | 0x09 = 0x1B.
    const Case cases[] = {
        {0x0975, 0x43, false, 0x47, 0x47}, // L = 3, ZOQ at 0x40, bit 0
        {0x09C7, 0x43, false, 0x46, 0x47}, // not ZOQ: the earlier revision adds 0x01 anyway
        {0x09C3, 0x02, false, 0x22, 0x22},
        {0x09D2, 0x02, true, 0x92, 0x92},
        {0x09C3, 0x0A, false, 0x22, 0x22},
        {0x09C3, 0x06, false, 0x12, 0x12},
        {0x09C9, 0x06, true, 0x82, 0x82},
        {0x09C3, 0x05, false, 0x46, 0x00}, // bit 0 adds 0x46 in the current revision only
        {0x09C3, 0x04, false, 0x00, 0x00},
        {0x09C3, 0x14, false, 0x46, 0x46}, // bit 4 with L not 2 or 3
        {0x09C3, 0x12, false, 0x22, 0x22},
        {0x09C3, 0x80, false, 0x08, 0x08},
        {0x09C7, 0xC0, false, 0x00, 0x09},
        {0x09C3, 0xC0, false, 0x09, 0x09}, // ZOQ by bit 6
        {0x0975, 0xC6, false, 0x1B, 0x1B}, // ZOQ: 0x12 | 0x09
        {0x09E0, 0x40, false, 0x01, 0x01}, // ZOQ by bit 6
        {0x09C3, 0x10, false, 0x46, 0x46},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(features(c.pid, c.r80, 0, c.sornetOrMeskel), c.current)
            << std::hex << c.pid << " " << c.r80;
        // Same inputs through the older decoding, so the table also records where the two
        // revisions must agree.
        EXPECT_EQ(features(c.pid, c.r80, 0, c.sornetOrMeskel, true), c.earlier)
            << std::hex << c.pid << " " << c.r80;
    }
}

TEST(DisplayNames, FirstMatchWins) {
    const QString usb2 = QStringLiteral("USB 2.0 Camera");
    const QString other = QStringLiteral("OrvaGlim 5MP");
    struct Case {
        QString name;
        int pid;
        const char* shown;
    };
    // The rows fix the order: the Sunnel, eyepiece and Morrit eyepiece IDs win over any name, then
    // the generic USB name becomes Talveen, then comes the Morrit 3 ID, and last the device's own
    // name unchanged. 0x09B1 shows the middle steps, as its result depends on the name. An empty
    // name stays empty.
    const Case cases[] = {
        {other, 0x0711, "Orva-Kest Sunnel"},
        {usb2, 0x09AB, "Orva-Kest Sunnel"},
        {other, 0x09D6, "Orva-Kest Sunnel"},
        {usb2, 0x0813, "OrvaGlim Eyepiece Camera"},
        {other, 0x09D5, "OrvaGlim Eyepiece Camera"},
        {usb2, 0x0887, "OrvaGlim Morrit Eyepiece Camera"},
        {other, 0x09F7, "OrvaGlim Morrit Eyepiece Camera"},
        {usb2, 0x09B1, "Orva-Kest Talveen"},
        {other, 0x09B1, "OrvaGlim Morrit 3 Eyepiece Camera"},
        {usb2, 0x0850, "Orva-Kest Talveen"},
        {other, 0x0850, "OrvaGlim 5MP"},
        {QString(), 0x0850, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrvaKestDevice::deviceName(c.name, c.pid), QString::fromUtf8(c.shown))
            << std::hex << c.pid;
}

TEST(CameraSetupTable, TiersNativeSizesAndGpioSchemes) {
    struct Case {
        int pid;
        ResolutionTier tier;
        QSize size;
        bool cropped;
        int gpio;
    };
    using T = ResolutionTier;
    // Many rows are the first or last ID of a range. 1280 by 1024 always goes with the cropped
    // flag, which splits a family between 0x088F and 0x0890. The GPIO scheme is grouped separately
    // from the tier: 0x0840 is 13 megapixels with scheme 0, and VGA cameras have schemes 0, 1, 7
    // and 15.
    const Case cases[] = {
        {0x0880, T::Megapixel13, {1280, 1024}, true, 4},
        {0x088F, T::Megapixel13, {1280, 1024}, true, 4},
        {0x0890, T::Megapixel13, {1280, 960}, false, 4},
        {0x0870, T::Megapixel13, {1280, 960}, false, 4},
        {0x0910, T::Megapixel13, {1280, 960}, false, 4},
        {0x09C0, T::Megapixel13, {1280, 1024}, true, 14},
        {0x09C7, T::Megapixel13, {1280, 1024}, true, 14},
        {0x09C8, T::Megapixel13, {1280, 1024}, true, 15},
        {0x09CE, T::Megapixel13, {1280, 1024}, true, 15},
        {0x09E0, T::Megapixel13, {1280, 960}, false, 16},
        {0x09E7, T::Megapixel13, {1280, 960}, false, 16},
        {0x0840, T::Megapixel13, {1280, 960}, false, 0},
        {0x0849, T::Megapixel13, {1280, 960}, false, 0},
        {0x0810, T::Megapixel5, {1280, 960}, false, 3},
        {0x0813, T::Megapixel5, {1280, 960}, false, 3},
        {0x0900, T::Megapixel5, {1280, 960}, false, 6},
        {0x0909, T::Megapixel5, {1280, 960}, false, 6},
        {0x0920, T::Megapixel5, {1280, 960}, false, 5},
        {0x0929, T::Megapixel5, {1280, 960}, false, 5},
        {0x0960, T::Megapixel5, {1280, 960}, false, 6},
        {0x099F, T::Megapixel5, {1280, 960}, false, 6},
        {0x09B0, T::Megapixel5Limited, {1280, 960}, false, 8},
        {0x09F0, T::Megapixel5Limited, {1280, 960}, false, 17},
        {0x09F7, T::Megapixel5Limited, {1280, 960}, false, 17},
        {0x0844, T::VGA, {640, 480}, false, 0},
        {0x0850, T::VGA, {640, 480}, false, 0},
        {0x0852, T::VGA, {640, 480}, false, 0},
        {0x0825, T::VGA, {640, 480}, false, 1},
        {0x0860, T::VGA, {640, 480}, false, 1},
        {0x0863, T::VGA, {640, 480}, false, 1},
        {0x09A0, T::VGA, {640, 480}, false, 7},
        {0x09AF, T::VGA, {640, 480}, false, 7},
        {0x09D0, T::VGA, {640, 480}, false, 15},
        {0x09D8, T::VGA, {640, 480}, false, 15},
        {0x09D9, T::VGA, {640, 480}, false, 0},
    };
    for (const Case& c : cases) {
        // The name has to contain a family word; otherwise the setup gets no tier and the product
        // ID would not be tested.
        const CameraSetup s = CameraSetup::forCamera(QStringLiteral("Orva-Kest Morrit"), c.pid);
        EXPECT_EQ(s.tier, c.tier) << std::hex << c.pid;
        EXPECT_EQ(s.nativeSize, c.size) << std::hex << c.pid;
        // This equation holds only for recognised names. An unrecognised one has tier None, which
        // is not VGA, and is still not high resolution.
        EXPECT_EQ(s.highResolutionCamera, c.tier != T::VGA) << std::hex << c.pid;
        EXPECT_EQ(s.setCroppedResolutionCamera, c.cropped) << std::hex << c.pid;
        EXPECT_EQ(s.gpioMode, c.gpio) << std::hex << c.pid;
        EXPECT_TRUE(s.uvcLEDSupported);
    }
}

TEST(CameraSetupTable, NameTestAndFamilies) {
    // No family word in the name: GPIO scheme 2, no LED cycle, no tier.
    const CameraSetup unknown = CameraSetup::forCamera(QStringLiteral("Webcam"), 0x0880);
    // The name is checked before the product ID counts: 0x0880 alone would mean 13 megapixels and
    // scheme 4.
    EXPECT_FALSE(unknown.uvcLEDSupported);
    EXPECT_TRUE(unknown.snapKeySupported);
    EXPECT_EQ(unknown.gpioMode, 2);
    EXPECT_EQ(unknown.tier, ResolutionTier::None);
    EXPECT_FALSE(unknown.nativeSize);
    EXPECT_FALSE(unknown.highResolutionCamera);
    // 0x0880 is on the colour adjustment list, so this no comes from the name.
    EXPECT_FALSE(unknown.colorAdjustmentSupported);
    EXPECT_EQ(unknown.displayName, QStringLiteral("Webcam"));
    // The substring test is case-sensitive.
    EXPECT_FALSE(CameraSetup::forCamera(QStringLiteral("orvaglim"), 0x0880).uvcLEDSupported);
    // The family word may stand anywhere in the name, with text before or after it.
    for (const char* name : {"Orva-Kest Talveen X", "My OrvaGlim", "Orva-Kest Morrit",
                             "Orva-Kest Sunnel 2", "USB 2.0 Camera"})
        EXPECT_TRUE(CameraSetup::forCamera(QString::fromUtf8(name), 0x0850).uvcLEDSupported)
            << name;

    // "USB 2.0 Camera" with 0x09B1: listed as Talveen, shown as the Morrit 3 eyepiece.
    const CameraSetup morrit3 = CameraSetup::forCamera(QStringLiteral("USB 2.0 Camera"), 0x09B1);
    // OrvaKestDevice::deviceName gives "Orva-Kest Talveen" for this same name and ID, so the
    // setup's display name is not simply that result.
    EXPECT_EQ(morrit3.displayName, QStringLiteral("OrvaGlim Morrit 3 Eyepiece Camera"));

    const CameraSetup sunnel = CameraSetup::forCamera(QStringLiteral("OrvaGlim"), 0x09D3);
    EXPECT_EQ(sunnel.displayName, QStringLiteral("Orva-Kest Sunnel"));
    // Sunnel is the only group here that loses the LED button as well as the snap key.
    EXPECT_FALSE(sunnel.ledButtonEnabled);
    EXPECT_FALSE(sunnel.snapKeySupported);

    for (int pid : {0x0813, 0x0909, 0x0847}) {
        const CameraSetup s = CameraSetup::forCamera(QStringLiteral("OrvaGlim"), pid);
        EXPECT_EQ(s.displayName, QStringLiteral("OrvaGlim Eyepiece Camera"));
        // The snap key does not follow from the eyepiece list: 0x0877 below is on it too and keeps
        // the key. The LED button stays enabled although all three are no-LED IDs.
        EXPECT_FALSE(s.snapKeySupported);
        EXPECT_TRUE(s.ledButtonEnabled);
    }
    const CameraSetup eyepiece = CameraSetup::forCamera(QStringLiteral("OrvaGlim"), 0x0877);
    EXPECT_EQ(eyepiece.displayName, QStringLiteral("OrvaGlim Eyepiece Camera"));
    EXPECT_TRUE(eyepiece.snapKeySupported);

    // 0x09C7: 13 megapixels, scheme 14, the Morrit eyepiece name, a camera button; no LEDs.
    const CameraSetup c7 = CameraSetup::forCamera(QStringLiteral("OrvaGlim"), 0x09C7);
    // An eyepiece ID still gets the tier and scheme of its family, here the same as 0x09C0.
    EXPECT_EQ(c7.tier, ResolutionTier::Megapixel13);
    EXPECT_EQ(c7.gpioMode, 14);
    EXPECT_EQ(c7.displayName, QStringLiteral("OrvaGlim Morrit Eyepiece Camera"));
    EXPECT_TRUE(c7.snapKeySupported);
    EXPECT_TRUE(supportsEyePieceNoLED(0x09C7));

    // Capability flags hold whatever the name.
    const CameraSetup tovan = CameraSetup::forCamera(QStringLiteral("Webcam"), 0x09E3);
    EXPECT_TRUE(tovan.vexLEDControlSupported);
    EXPECT_TRUE(tovan.measurementFunctionalitySupported);
    // Unlike the two flags above, this one needs a recognised name as well as a listed ID, hence
    // "OrvaGlim" here.
    EXPECT_TRUE(
        CameraSetup::forCamera(QStringLiteral("OrvaGlim"), 0x0960).colorAdjustmentSupported);
    EXPECT_FALSE(CameraSetup::forCamera(QStringLiteral("OrvaGlim"), 0x09D1)
                     .measurementFunctionalitySupported);
}

} // namespace
} // namespace kelvarion

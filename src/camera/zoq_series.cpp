/*
 * Decides which series and abilities a camera has, by looking up its product ID in constant
 * tables. Two predicates take the numeric ID and the others the product-ID string. A few of them
 * also consult the mirrored feature register, because some products share an ID range and differ
 * only in a register bit. Series overlap, so one camera can satisfy several predicates. Nothing is
 * cached: an answer that depends on the register changes when the mirrors passed in change.
 */
#include "camera/zoq_series.h"

#include "camera/pid_ranges.h"

namespace kelvarion {

namespace {

constexpr PidRange kVexLEDControl[] = {
    {0x0890, 0x089F}, {0x0910, 0x091F}, {0x0960, 0x096D}, {0x0970, 0x099F}, {0x09B0, 0x09CE},
};

// Product IDs 0x09D0-0x09F6, indexed by product ID - 0x09D0: 1 for quadrant-LED control.
constexpr unsigned char kVexLEDControlFrom09D0[39] = {
    1, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, // 0x09D0-0x09DF
    1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 0x09E0-0x09EF
    1, 1, 1, 1, 1, 1, 1,                            // 0x09F0-0x09F6
};

// A list of exclusions: a product ID that is not here counts as supporting measurement. ID 0 is
// excluded too.
constexpr PidRange kNoMeasurement[] = {
    0, 0x0711, 0x0713, 0x0714, 0x0841, 0x0871, {0x09A5, 0x09AC}, 0x09D1, 0x09D3, 0x09D6, 0x09D7,
};

constexpr PidRange kTovan[] = {{0x09E0, 0x09E7}};
constexpr PidRange kDrelk[] = {{0x09F0, 0x09F7}};
// Interleaved with kPellow3 and sharing no ID with it, so neither list can be merged into one
// plain range.
constexpr PidRange kPellow2[] = {
    0x0880,           0x0881, 0x0883, 0x0885,           0x0886, 0x0888, 0x088B, 0x088D,
    {0x088F, 0x0891}, 0x0893, 0x0895, 0x0896,           0x0898, 0x089B, 0x089D, 0x089F,
    0x0910,           0x0911, 0x0913, {0x0915, 0x0918}, 0x091B, 0x091D, 0x091F,
};
constexpr PidRange kPellow3[] = {
    0x0882, 0x0884, 0x0889, 0x088A, 0x088C, 0x088E, 0x0892, 0x0894, 0x0897, 0x0899,
    0x089A, 0x089C, 0x089E, 0x0912, 0x0914, 0x0919, 0x091A, 0x091C, 0x091E,
};
// This range also takes in the IDs of kQuenby, kRaldo and kHaffin, so those cameras answer yes to
// the Sornet question as well.
constexpr PidRange kSornet[] = {{0x09D0, 0x09D8}};
constexpr PidRange kVintra[] = {{0x09C0, 0x09C6}};
constexpr PidRange kMeskel[] = {{0x09C8, 0x09CE}};
constexpr PidRange kTullo[] = {0x09C7};
constexpr PidRange kQuenby[] = {0x09D0, 0x09D8};
constexpr PidRange kRaldo[] = {0x09D4};
constexpr PidRange kHaffin[] = {0x09D1, 0x09D7};
// Wider than kJorvel2 and kJorvel3 together: 0x0981, for example, is Jorvel but in neither of the
// two. 0x099D is in kWembra as well.
constexpr PidRange kJorvel[] = {{0x0960, 0x096C}, {0x096E, 0x0998}, 0x099D};
constexpr PidRange kNelkin2[] = {0x0920, 0x0921, {0x0923, 0x0925}};
constexpr PidRange kNelkin3[] = {0x0922, {0x0926, 0x0928}};
constexpr PidRange kJorvel2[] = {{0x0960, 0x0967}, {0x0970, 0x0977}, 0x0980, {0x0990, 0x0994}};
constexpr PidRange kJorvel3[] = {{0x0968, 0x096C}, {0x0978, 0x097F}, {0x0995, 0x0998}, 0x099D};
constexpr PidRange kWembra[] = {{0x0999, 0x099F}};
constexpr PidRange kZostar[] = {{0x0990, 0x0998}};
constexpr PidRange kGreltan[] = {{0x0980, 0x098F}};
constexpr PidRange kBiskel[] = {{0x09B0, 0x09BF}};
constexpr PidRange kEDOF1[] = {{0x0910, 0x091F}, {0x0980, 0x098F}};
constexpr PidRange kEDOF2[] = {{0x0990, 0x0998}};
// For these products the ID alone does not settle the question; bit 7 of the feature register has
// to be set too.
constexpr PidRange kEDOF2WithLensBit[] = {
    {0x0999, 0x099F}, {0x09C0, 0x09C6}, {0x09E0, 0x09E6}, {0x09F0, 0x09F6}};
constexpr PidRange kZOQ[] = {{0x0890, 0x089F}, {0x0970, 0x097F}, {0x0990, 0x0998}};
// The same idea with bit 6. Note that 0x09B1 is left out between 0x09B0 and 0x09B2.
constexpr PidRange kZOQWithMagnificationBit[] = {
    {0x0999, 0x099F}, 0x09B0,           {0x09B2, 0x09B5},
    {0x09C0, 0x09C6}, {0x09E0, 0x09E6}, {0x09F0, 0x09F6},
};
// Axial cameras known by product ID: Axi unless the register says UQT.
constexpr PidRange kAxiByProduct[] = {0x0978, 0x0979, 0x0999};

// A blank register, 0xFF, has all bits set and would claim every feature, so it counts as having
// none. A mirror that is still 0 gives false as well.
bool hasFeatureBit(const ZoqFeatureRegisters& regs, int bit) {
    return regs.n89x_80 != 0xFF && (regs.n89x_80 & (1 << bit)) != 0;
}

// True when bit 4 is set and bit 0 is clear: 0x10 qualifies, 0x11 does not. A blank 0xFF leaves
// 0x11 after the mask and so needs no separate test.
bool isUQT(const ZoqFeatureRegisters& regs) {
    return (regs.n89x_80 & 0x11) == 0x10;
}

} // namespace

bool ZoqSeries::supportsVexLEDControl(int pid) {
    if (inRanges(pid, kVexLEDControl))
        return true;
    // These limits keep the index inside the table, whose 39 entries end at 0x09F6. Raising the
    // upper limit requires as many new entries. For example, 0x09D7 is index 7 and gives true,
    // 0x09D5 is index 5 and gives false.
    if (pid >= 0x09D0 && pid <= 0x09F6)
        return kVexLEDControlFrom09D0[pid - 0x09D0] != 0;
    return false;
}

bool ZoqSeries::supportsMeasurementFunctionality(int pid) {
    return !inRanges(pid, kNoMeasurement);
}

bool ZoqSeries::deviceIsTovanSeries(const QString& s) {
    return pidStringInRanges(s, kTovan);
}
bool ZoqSeries::deviceIsDrelkSeries(const QString& s) {
    return pidStringInRanges(s, kDrelk);
}
bool ZoqSeries::deviceIsPellow_2_Series(const QString& s) {
    return pidStringInRanges(s, kPellow2);
}
bool ZoqSeries::deviceIsPellow_3_Series(const QString& s) {
    return pidStringInRanges(s, kPellow3);
}
bool ZoqSeries::deviceIsSornetSeries(const QString& s) {
    return pidStringInRanges(s, kSornet);
}
bool ZoqSeries::deviceIsVintraSeries(const QString& s) {
    return pidStringInRanges(s, kVintra);
}
bool ZoqSeries::deviceIsMeskelSeries(const QString& s) {
    return pidStringInRanges(s, kMeskel);
}
bool ZoqSeries::deviceIsTulloSeries(const QString& s) {
    return pidStringInRanges(s, kTullo);
}
bool ZoqSeries::deviceIsQuenbySeries(const QString& s) {
    return pidStringInRanges(s, kQuenby);
}
bool ZoqSeries::deviceIsRaldoSeries(const QString& s) {
    return pidStringInRanges(s, kRaldo);
}
bool ZoqSeries::deviceIsHaffinSeries(const QString& s) {
    return pidStringInRanges(s, kHaffin);
}
bool ZoqSeries::deviceIsJorvelSeries(const QString& s) {
    return pidStringInRanges(s, kJorvel);
}
bool ZoqSeries::deviceIsNelkin_2_Series(const QString& s) {
    return pidStringInRanges(s, kNelkin2);
}
bool ZoqSeries::deviceIsNelkin_3_Series(const QString& s) {
    return pidStringInRanges(s, kNelkin3);
}
bool ZoqSeries::deviceIsJorvel_2_Series(const QString& s) {
    return pidStringInRanges(s, kJorvel2);
}
bool ZoqSeries::deviceIsJorvel_3_Series(const QString& s) {
    return pidStringInRanges(s, kJorvel3);
}
bool ZoqSeries::deviceIsWembraSeries(const QString& s) {
    return pidStringInRanges(s, kWembra);
}
bool ZoqSeries::deviceIsZostarSeries(const QString& s) {
    return pidStringInRanges(s, kZostar);
}
bool ZoqSeries::deviceIsGreltanSeries(const QString& s) {
    return pidStringInRanges(s, kGreltan);
}
bool ZoqSeries::deviceIsBiskelSeries(const QString& s) {
    return pidStringInRanges(s, kBiskel);
}
bool ZoqSeries::deviceIsEDOFSeries1(const QString& s) {
    return pidStringInRanges(s, kEDOF1);
}

// Products in kEDOF2 qualify whatever the register holds. Product 0x09C2 qualifies with register
// 0x80, but not with 0x40 or a blank 0xFF.
bool ZoqSeries::deviceIsEDOFSeries2(const QString& s, const ZoqFeatureRegisters& regs) {
    if (pidStringInRanges(s, kEDOF2))
        return true;
    return pidStringInRanges(s, kEDOF2WithLensBit) && hasFeatureBit(regs, 7);
}

// Works like deviceIsEDOFSeries2 with its own tables and bit 6: product 0x09B3 qualifies with
// register 0x40, while 0x0975 needs no register at all.
bool ZoqSeries::deviceIsZOQSeries(const QString& s, const ZoqFeatureRegisters& regs) {
    if (pidStringInRanges(s, kZOQ))
        return true;
    return pidStringInRanges(s, kZOQWithMagnificationBit) && hasFeatureBit(regs, 6);
}

// The listed products are Axi even with a blank register and lose that only to the UQT pattern, so
// 0x0978 with 0x10 is not Axi. Other products need bit 0 in a register that is not blank. Either
// way a camera is never both Axi and UQT, though it can be neither.
bool ZoqSeries::deviceIsAxiSeries(const QString& s, const ZoqFeatureRegisters& regs) {
    if (pidStringInRanges(s, kAxiByProduct))
        return !isUQT(regs);
    return hasFeatureBit(regs, 0);
}

// The product-ID string plays no part; the register alone decides.
bool ZoqSeries::deviceIsUQTSeries(const QString&, const ZoqFeatureRegisters& regs) {
    return isUQT(regs);
}

} // namespace kelvarion

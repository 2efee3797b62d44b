/*
 * Answers what a camera offers by looking its USB product ID up in constant tables through
 * inRanges; a few answers come from the features byte or an LED sub-type. The predicates of one
 * LED scheme read their tables separately, so those tables have to agree with each other. An ID
 * found in no table is answered no unless the features byte decides.
 */
#include "camera/product_capabilities.h"

#include "camera/pid_ranges.h"

namespace kelvarion {

namespace {

// A bare ID converts to a range of one. This list is separate from the 1ON tables: 0x0912 is in
// kNoteEFH_1ON but not here, so only its features byte can give yes.
constexpr PidRange kLEDState10[] = {
    0x0617, 0x0712,           0x0812,           0x0825, 0x0842, 0x0849,           0x0852,
    0x0860, 0x0863,           0x0872,           0x0874, 0x0879, {0x087D, 0x087F}, 0x0882,
    0x0884, 0x0889,           0x088A,           0x088C, 0x088E, 0x0892,           0x0894,
    0x0897, 0x0899,           0x089A,           0x089C, 0x089E, 0x0902,           {0x0906, 0x0908},
    0x0922, {0x0926, 0x0928}, {0x0968, 0x096D}, 0x09AE,
};

// Holds the IDs of kEyepiece, kMorritEyepiece and kMorrit3Eyepiece plus 0x09D3 and 0x09D6 from
// kSunnel. None of them is in an LED table, so a new eyepiece ID needs an entry both here and in
// its family.
constexpr PidRange kEyePieceNoLED[] = {
    0x0813, 0x0847, 0x0877, 0x0887, 0x0909, 0x0929, 0x096E, 0x096F,
    0x09AF, 0x09B1, 0x09C7, 0x09D3, 0x09D5, 0x09D6, 0x09E7, 0x09F7,
};

// Covers exactly the IDs of kNoteEFH_1ON and kNoteEFH_AllON together. The gaps at 0x0877 and
// 0x0887 are eyepiece cameras.
constexpr PidRange kNoteEFH_OFF[] = {
    {0x0870, 0x0876}, {0x0878, 0x0886}, {0x0888, 0x089F},
    {0x0900, 0x0908}, {0x0910, 0x0928}, {0x09A0, 0x09AE},
};

// Shares no ID with kNoteEFH_AllON: 0x0872 is here and has the single states, 0x0873 is there and
// has all on instead.
constexpr PidRange kNoteEFH_1ON[] = {
    0x0872, 0x0874, 0x0879, {0x087D, 0x087F}, 0x0882,           0x0884,           0x0889,
    0x088A, 0x088C, 0x088E, 0x0892,           0x0894,           0x0897,           0x0899,
    0x089A, 0x089C, 0x089E, 0x0902,           {0x0906, 0x0908}, 0x0912,           0x0914,
    0x0919, 0x091A, 0x091C, 0x091E,           0x0922,           {0x0926, 0x0928}, 0x09AE,
};

constexpr PidRange kNoteEFH_AllON[] = {
    0x0870, 0x0871,           0x0873, 0x0875, 0x0876,           0x0878,           {0x087A, 0x087C},
    0x0880, 0x0881,           0x0883, 0x0885, 0x0886,           0x0888,           0x088B,
    0x088D, {0x088F, 0x0891}, 0x0893, 0x0895, 0x0896,           0x0898,           0x089B,
    0x089D, 0x089F,           0x0900, 0x0901, {0x0903, 0x0905}, 0x0910,           0x0911,
    0x0913, {0x0915, 0x0918}, 0x091B, 0x091D, {0x091F, 0x0921}, {0x0923, 0x0925}, {0x09A0, 0x09AD},
};

// Split like the NoteEFH tables: each ID here is in either kNoteG_1ON or kNoteG_AllON, never both.
// 0x0967 is all-on, 0x0968 is single.
constexpr PidRange kNoteG_OFF[] = {{0x0960, 0x096D}, {0x0970, 0x099F}};

constexpr PidRange kNoteG_1ON[] = {
    {0x0968, 0x096D}, {0x0978, 0x097F}, {0x0988, 0x098F}, {0x0995, 0x099F}};

constexpr PidRange kNoteG_AllON[] = {
    {0x0960, 0x0967}, {0x0970, 0x0977}, {0x0980, 0x0987}, {0x0990, 0x0994}};

constexpr PidRange kNoteJ[] = {0x09B0};

// This range and those of NoteM and NoteN stop one short of an eyepiece ID: 0x09C7, 0x09E7 and
// 0x09F7.
constexpr PidRange kNoteK[] = {{0x09C0, 0x09C6}};

constexpr PidRange kNoteL[] = {{0x09C8, 0x09CE}, {0x09D0, 0x09D2}, 0x09D4, 0x09D7, 0x09D8};

constexpr PidRange kNoteM[] = {{0x09E0, 0x09E6}};

constexpr PidRange kNoteN[] = {{0x09F0, 0x09F6}};

constexpr PidRange kColorAdjustment[] = {
    {0x0880, 0x089F}, {0x0900, 0x0909}, {0x0910, 0x0929}, {0x0960, 0x099F}, {0x09B0, 0x09CE}};

// The three resolution tables don't overlap, so at most one tier holds for an ID; 0x09A0 has none.
constexpr PidRange k13MResolution[] = {{0x0840, 0x0843}, {0x0845, 0x0849}, {0x0870, 0x089F},
                                       {0x0910, 0x091F}, {0x09C0, 0x09CE}, {0x09E0, 0x09E7}};

constexpr PidRange k5MResolution[] = {
    {0x0810, 0x0813}, {0x0900, 0x0909}, {0x0920, 0x0929}, {0x0960, 0x099F}};

constexpr PidRange k5MLimitedResolution[] = {{0x09B0, 0x09BF}, {0x09F0, 0x09F7}};

constexpr PidRange kGpioNoteE[] = {{0x0870, 0x089F}, {0x0910, 0x091F}};

// The four family tables share no ID, so their predicates can be tested in any order.
constexpr PidRange kMorritEyepiece[] = {0x0887, 0x096F, 0x09C7, 0x09E7, 0x09F7};

constexpr PidRange kMorrit3Eyepiece[] = {0x09B1};

constexpr PidRange kEyepiece[] = {0x0813, 0x0847, 0x0877, 0x0909, 0x0929, 0x096E, 0x09AF, 0x09D5};

constexpr PidRange kSunnel[] = {0x0711, 0x0714, {0x09A9, 0x09AC}, 0x09D3, 0x09D6};

} // namespace

bool supportsLEDState10(std::uint8_t features, int pid) {
    // Either bit is enough, and the table is then not consulted: features 0x20 gives yes even for
    // an unlisted ID.
    if (features & 0x60)
        return true;
    return inRanges(pid, kLEDState10);
}

bool supportsEyePieceNoLED(int pid) {
    return inRanges(pid, kEyePieceNoLED);
}

bool supportsNoteEFH_LEDStateOFF(int pid) {
    return inRanges(pid, kNoteEFH_OFF);
}
bool supportsNoteEFH_LEDState1ON(int pid) {
    return inRanges(pid, kNoteEFH_1ON);
}
// States 1 and 2 come as a pair, so both read the 1ON table.
bool supportsNoteEFH_LEDState2ON(int pid) {
    return inRanges(pid, kNoteEFH_1ON);
}
bool supportsNoteEFH_LEDStateAllON(int pid) {
    return inRanges(pid, kNoteEFH_AllON);
}

bool supportsNoteG_LEDStateOFF(std::uint8_t, int pid) {
    return inRanges(pid, kNoteG_OFF);
}
bool supportsNoteG_LEDState1ON(int pid) {
    return inRanges(pid, kNoteG_1ON);
}
bool supportsNoteG_LEDState2ON(int pid) {
    return inRanges(pid, kNoteG_1ON);
}
bool supportsNoteG_LEDStateAllON(std::uint8_t, int pid) {
    return inRanges(pid, kNoteG_AllON);
}

bool supportsNoteJ(int pid) {
    return inRanges(pid, kNoteJ);
}
// Off holds for sub-types 9 to 11, which the other three predicates split: 9 and 11 have the
// single states, 10 only all on. The product ID isn't checked here; supportsNoteJ does that.
bool supportsNoteJ_LEDStateOFF(int subType) {
    return subType >= 9 && subType <= 11;
}
bool supportsNoteJ_LEDState1ON(int subType) {
    return subType == 9 || subType == 11;
}
bool supportsNoteJ_LEDState2ON(int subType) {
    return subType == 9 || subType == 11;
}
bool supportsNoteJ_LEDStateAllON(int subType) {
    return subType == 10;
}

// One table answers all four states, so a NoteK camera has both the single states and all on,
// unlike the NoteEFH and NoteG ones.
bool supportsNoteK_LEDStateOFF(std::uint8_t, int pid) {
    return inRanges(pid, kNoteK);
}
bool supportsNoteK_LEDState1ON(int pid) {
    return inRanges(pid, kNoteK);
}
bool supportsNoteK_LEDState2ON(int pid) {
    return inRanges(pid, kNoteK);
}
bool supportsNoteK_LEDStateAllON(std::uint8_t, int pid) {
    return inRanges(pid, kNoteK);
}
bool supportsNoteL_LEDStateOFF(std::uint8_t, int pid) {
    return inRanges(pid, kNoteL);
}
bool supportsNoteL_LEDState1ON(int pid) {
    return inRanges(pid, kNoteL);
}
bool supportsNoteL_LEDState2ON(int pid) {
    return inRanges(pid, kNoteL);
}
bool supportsNoteL_LEDStateAllON(std::uint8_t, int pid) {
    return inRanges(pid, kNoteL);
}
bool supportsNoteM_LEDStateOFF(std::uint8_t, int pid) {
    return inRanges(pid, kNoteM);
}
bool supportsNoteM_LEDState1ON(int pid) {
    return inRanges(pid, kNoteM);
}
bool supportsNoteM_LEDState2ON(int pid) {
    return inRanges(pid, kNoteM);
}
bool supportsNoteM_LEDStateAllON(std::uint8_t, int pid) {
    return inRanges(pid, kNoteM);
}
bool supportsNoteN_LEDStateOFF(std::uint8_t, int pid) {
    return inRanges(pid, kNoteN);
}
bool supportsNoteN_LEDState1ON(int pid) {
    return inRanges(pid, kNoteN);
}
bool supportsNoteN_LEDState2ON(int pid) {
    return inRanges(pid, kNoteN);
}
bool supportsNoteN_LEDStateAllON(std::uint8_t, int pid) {
    return inRanges(pid, kNoteN);
}

bool supportsLEDState00(int) {
    return false;
}
bool supportsLEDState01(int) {
    return false;
}
bool supportsLEDState11(int) {
    return false;
}
bool supportsLEDState22(int) {
    return false;
}

bool supportsColorAdjustment(int pid) {
    return inRanges(pid, kColorAdjustment);
}
bool supports13MResolution(int pid) {
    return inRanges(pid, k13MResolution);
}
bool supports5MResolutionAndCompression(int pid) {
    return inRanges(pid, k5MResolution);
}
bool supports5MLimitedResolutionAndCompression(int pid) {
    return inRanges(pid, k5MLimitedResolution);
}
bool supportsGpioNoteE(int pid) {
    return inRanges(pid, kGpioNoteE);
}

bool isOrvaGlimMorritEyepiece(int pid) {
    return inRanges(pid, kMorritEyepiece);
}
bool isOrvaGlimMorrit3Eyepiece(int pid) {
    return inRanges(pid, kMorrit3Eyepiece);
}
bool isOrvaGlimEyepiece(int pid) {
    return inRanges(pid, kEyepiece);
}
bool isOrvaKestSunnelDevice(int pid) {
    return inRanges(pid, kSunnel);
}

std::uint8_t vexModeSupported(std::uint8_t features) {
    // Pairs with bit 7 are tested before bit 7 alone, which would otherwise hide them. Among
    // several matches the highest wins: 0xE0 gives 0xC0, 0xB0 gives 0xA0 and 0x60 gives 0x40.
    if ((features & 0xC0) == 0xC0)
        return 0xC0;
    if ((features & 0xA0) == 0xA0)
        return 0xA0;
    if ((features & 0x90) == 0x90)
        return 0x90;
    if (features & 0x80)
        return 0x80;
    if (features & 0x40)
        return 0x40;
    if (features & 0x20)
        return 0x20;
    // Leaves 0x10 or 0; the low four bits never count.
    return features & 0x10;
}

} // namespace kelvarion

/*
 * Finds a camera's pixels per millimetre in constant tables and converts that scale to other
 * units. The product ID selects a group, then the picture width selects a step within it; IDs in
 * no group use a common fallback table. Both searches stop at the first match, so the order of the
 * entries is part of the data.
 */
#include "measurement/default_scales.h"

#include <span>

namespace kelvarion {

namespace {

// Product IDs from low to high, both included.
struct IdRange {
    int low;
    int high;
};

// The scale of pictures at least minWidth wide.
struct WidthStep {
    // Steps must run from widest to narrowest; in rising order a wide picture would already stop
    // at the smallest step.
    float minWidth;
    float pixelsPerMillimetre;
};

// The scales of one group of cameras: the first step the width reaches, else the narrowest.
struct ScaleRule {
    std::span<const IdRange> products;
    // May be empty, in which case narrowest applies at every width.
    std::span<const WidthStep> steps;
    float narrowest;
};

// Gaps between ranges count: at width 1280, ID 0x843 gives 3.2724655, but 0x844 is in no group and
// gets 3.6363637 from the fallback table.
constexpr IdRange kRangeA[] = {{0x840, 0x843}, {0x845, 0x849}, {0x850, 0x850},
                               {0x852, 0x852}, {0x870, 0x89F}, {0x910, 0x91F}};
constexpr WidthStep kStepsA[] = {{1280, 3.2724655f}, {1024, 2.6183493f}, {800, 2.0454519f}};

constexpr IdRange kRangeB[] = {{0x614, 0x615}, {0x617, 0x617}};
constexpr WidthStep kStepsB[] = {
    {1280, 2.5863185f}, {1024, 2.0684662f}, {800, 1.6161616f}, {640, 1.2931592f}};

constexpr IdRange kRangeC[] = {{0x900, 0x909}, {0x920, 0x929}, {0x960, 0x99F}};
constexpr WidthStep kStepsC[] = {
    {2592, 6.544931f}, {2048, 5.1711655f}, {1600, 4.040404f}, {1280, 3.272701f}};

constexpr IdRange kRangeD[] = {{0x9B0, 0x9BF}};
constexpr WidthStep kStepsD[] = {{2560, 6.544931f}, {1280, 3.272701f}};

constexpr IdRange kRangeE[] = {{0x9C0, 0x9CF}, {0x9E0, 0x9E7}};
constexpr WidthStep kStepsE[] = {{1280, 3.272701f}};

constexpr IdRange kRangeF[] = {{0x9F0, 0x9F7}};
constexpr WidthStep kStepsF[] = {{2880, 6.3000064f}, {2560, 5.5999193f}, {1440, 3.1598573f}};

constexpr IdRange kRangeG[] = {{0x810, 0x813}};
constexpr WidthStep kStepsG[] = {
    {2592, 6.544931f}, {2048, 5.1711655f}, {1600, 4.040404f}, {1280, 3.2323232f}};

// One scale at every width.
constexpr IdRange kRangeH[] = {{0x710, 0x710}, {0x712, 0x712}, {0x715, 0x717},
                               {0x820, 0x821}, {0x825, 0x825}, {0x860, 0x860},
                               {0x863, 0x863}, {0x9A0, 0x9AF}, {0x9D0, 0x9D8}};

// Checked in this order; the first group that holds the product ID gives its scale.
constexpr ScaleRule kRules[] = {
    {kRangeA, kStepsA, 1.63638f},   {kRangeB, kStepsB, 0.64657956f}, {kRangeC, kStepsC, 1.6363653f},
    {kRangeD, kStepsD, 1.6363653f}, {kRangeE, kStepsE, 1.6363653f},  {kRangeF, kStepsF, 2.8087401f},
    {kRangeG, kStepsG, 1.6161616f}, {kRangeH, {}, 1.5272729f},
};

// Every other product ID.
constexpr WidthStep kOtherSteps[] = {
    {1280, 3.6363637f}, {1024, 2.909091f}, {800, 2.2727273f}, {640, 1.8181819f}};
constexpr float kOtherNarrowest = 0.90909094f;

bool holds(std::span<const IdRange> ranges, int productId) {
    for (const IdRange& range : ranges)
        if (productId >= range.low && productId <= range.high)
            return true;
    return false;
}

// With kStepsA, a width of 1100 misses 1280 but reaches 1024 and gives 2.6183493; a width of 799
// reaches no step and gives narrowest.
float scaleForWidth(std::span<const WidthStep> steps, float narrowest, float width) {
    for (const WidthStep& step : steps)
        if (width >= step.minWidth)
            return step.pixelsPerMillimetre;
    return narrowest;
}

} // namespace

float defaultPixelsPerMillimetre(int productId, float w) {
    for (const ScaleRule& rule : kRules)
        if (holds(rule.products, productId))
            return scaleForWidth(rule.steps, rule.narrowest, w);
    return scaleForWidth(kOtherSteps, kOtherNarrowest, w);
}

// Has to agree with the cases of unitMillimetres; a new code must be added to both.
bool isKnownUnit(int unitsCode) {
    return unitsCode >= 0 && unitsCode <= 3;
}

float unitMillimetres(int unitsCode) {
    switch (unitsCode) {
    case 0:
        return 1.0f;
    case 1:
        return 0.001f;
    case 2:
        return 25.4f;
    case 3:
        return 0.0254f;
    default:
        // Makes pixelsPerUnit 0 for an unknown code, so check isKnownUnit before dividing by that
        // result.
        return 0.0f;
    }
}

float pixelsPerUnit(float pixelsPerMillimetre, int unitsCode) {
    // For example, 4.040404 pixels per millimetre with code 2 is 4.040404 * 25.4, about 102.63
    // pixels per unit.
    return pixelsPerMillimetre * unitMillimetres(unitsCode);
}

} // namespace kelvarion

/*
 * Checks the scale, in pixels per millimetre, that a measurement starts from when nothing has been
 * calibrated. The figure is chosen by product id and picture width, then the model multiplies it
 * for the chosen unit and divides measured lengths by it, by the magnification and by the zoom.
 * The table function is tested directly, the rest through a model. Setting the unit is the step
 * that computes the factor, so product id and picture size have to be in place before it.
 */
#include "measurement/default_scales.h"
#include "measurement_test_support.h"

#include <gtest/gtest.h>

namespace kelvarion {
namespace {

using testing::ModelFixture;

// One lookup with its expected result. The comparison is exact, so the figures are written as
// float literals with enough digits to name one single-precision value.
struct ScaleCase {
    int productId;
    float width;
    float pixelsPerMillimetre;
};

TEST(DefaultScales, EveryProductRowAndWidthThreshold) {
    // Each width threshold is inclusive, which pairs such as 1280 and 1279 show: for 0x840 they
    // give 3.2724655 and 2.6183493. In the row for unlisted ids the first four widths share one
    // ratio, 1280 / 3.6363637 = 640 / 1.8181819 = 352, and anything below 640 gets half the figure
    // for 640. The ids 0x710, 0x9D8 and 0x9A5 give the same figure at the widths tried, 100 as
    // well as 4000.
    const ScaleCase cases[] = {
        {0x840, 1280, 3.2724655f},
        {0x840, 1279, 2.6183493f},
        {0x849, 1024, 2.6183493f},
        {0x852, 800, 2.0454519f},
        {0x89F, 799, 1.63638f},
        {0x91F, 640, 1.63638f},
        {0x614, 1280, 2.5863185f},
        {0x615, 1024, 2.0684662f},
        {0x617, 800, 1.6161616f},
        {0x617, 640, 1.2931592f},
        {0x617, 639, 0.64657956f},
        {0x900, 2592, 6.544931f},
        {0x929, 2048, 5.1711655f},
        {0x960, 1600, 4.040404f},
        {0x99F, 1280, 3.272701f},
        {0x909, 1279, 1.6363653f},
        {0x9B0, 2560, 6.544931f},
        {0x9BF, 2559, 3.272701f},
        {0x9B5, 1279, 1.6363653f},
        {0x9C0, 1280, 3.272701f},
        {0x9E7, 1279, 1.6363653f},
        {0x9F0, 2880, 6.3000064f},
        {0x9F7, 2560, 5.5999193f},
        {0x9F3, 1440, 3.1598573f},
        {0x9F3, 1439, 2.8087401f},
        {0x810, 2592, 6.544931f},
        {0x813, 1280, 3.2323232f},
        {0x811, 1279, 1.6161616f},
        {0x710, 4000, 1.5272729f},
        {0x9D8, 100, 1.5272729f},
        {0x9A5, 2592, 1.5272729f},
        {0x0, 1280, 3.6363637f},
        {0x0, 1024, 2.909091f},
        {0x0, 800, 2.2727273f},
        {0x0, 640, 1.8181819f},
        {0x0, 639, 0.90909094f},
        // Neighbours of other rows that belong to the last one.
        {0x616, 1280, 3.6363637f},
        {0x844, 1280, 3.6363637f},
        {0x851, 1280, 3.6363637f},
        {0x9D9, 1280, 3.6363637f},
        {0x9E8, 1280, 3.6363637f},
        {0x9F8, 1280, 3.6363637f},
    };
    for (const ScaleCase& c : cases)
        EXPECT_EQ(defaultPixelsPerMillimetre(c.productId, c.width), c.pixelsPerMillimetre)
            << std::hex << c.productId << std::dec << " at " << c.width;
}

TEST(DefaultScales, UnitsGiveTheSinglePrecisionProductAndUnknownCodesKeepTheFactor) {
    ModelFixture f(1.0f, {1280, 960});
    f.model.setOrvaKestProuctID(0x9E0);
    f.model.setMeasurementUnits(kUnitsMillimetres);
    EXPECT_EQ(f.model.currentCalibrationFactor(), 3.272701f);
    f.model.setMeasurementUnits(kUnitsMicrometres);
    // The product is formed in float on both sides. Computing the expected value in double could
    // differ in the last bit and fail the exact comparison.
    EXPECT_EQ(f.model.currentCalibrationFactor(), 3.272701f * 0.001f);
    EXPECT_NEAR(f.model.currentCalibrationFactor(), 0.003272701f, 1e-9);
    f.model.setMeasurementUnits(kUnitsInches);
    EXPECT_EQ(f.model.currentCalibrationFactor(), 3.272701f * 25.4f);
    EXPECT_NEAR(f.model.currentCalibrationFactor(), 83.12661f, 1e-4);
    f.model.setMeasurementUnits(kUnitsMil);
    // A mil is a thousandth of an inch: 3.272701 * 25.4 * 0.001 = 0.0831266.
    EXPECT_NEAR(f.model.currentCalibrationFactor(), 0.08312661f, 1e-7);
    const float mil = f.model.currentCalibrationFactor();
    // An unknown unit code is stored as given but leaves the factor of the last known unit in use,
    // so unit and factor can disagree.
    f.model.setMeasurementUnits(4);
    EXPECT_EQ(f.model.currentCalibrationFactor(), mil);
    EXPECT_EQ(f.model.measurementUnits(), 4);
}

TEST(DefaultScales, ProductIdAloneComputesNothing) {
    ModelFixture f(1.0f, {1280, 960});
    const float before = f.model.currentCalibrationFactor();
    f.model.setOrvaKestProuctID(0x840);
    EXPECT_EQ(f.model.currentCalibrationFactor(), before);
    // Setting the unit triggers the lookup, now with the new product id. Code 0 gives the table
    // figure for 0x840 at width 1280 unchanged.
    f.model.setMeasurementUnits(0);
    EXPECT_EQ(f.model.currentCalibrationFactor(), 3.2724655f);
}

TEST(DefaultScales, MagnificationAndZoomDivideLengthsInOrder) {
    // 100 px at 1.8181819 px/mm, magnification 50, zoom 2.
    ModelFixture f(50.0f);
    f.model.setDigitalZoomValue(2.0f);
    f.model.setMeasurementMode(1);
    f.stroke({100, 100}, {200, 100});
    // Zoom and magnification do not touch the pixel count, they apply only to the length shown.
    EXPECT_EQ(f.state().numberOfMeasuredPixels, 100.0f);
    ASSERT_TRUE(f.state().resultString);
    // 100 / 1.8181819 = 55, 55 / 50 = 1.1 and 1.1 / 2 = 0.55, shown as 0.550 mm. The divisions are
    // kept in the model's order because each one rounds to single precision.
    const float expected = 100.0f / 1.8181819f / 50.0f / 2.0f;
    EXPECT_EQ(f.state().resultString->text, QString::asprintf("%.03f mm", expected));
}

} // namespace
} // namespace kelvarion

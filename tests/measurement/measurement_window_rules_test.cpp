/*
 * Feeds the plain rule functions behind the measurement window with tables of inputs and compares
 * the answers with values worked out by hand. The tests share no state and open no window, so they
 * can run in any order. The inputs sit on both sides of a limit or are unusable (empty, negative,
 * infinite, not a number, wrong type), because the fallback answers are as much a part of the
 * rules as the normal ones.
 */
#include "measurement/measurement_window_rules.h"
#include "measurement_test_support.h"
#include "platform/notification_names.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kelvarion;

TEST(MeasurementWindowRules, ProductIdsChooseTheMeasuringControls) {
    // The ids follow no range: 0x610, 0x611 and 0x612 are neighbours and give three different
    // answers, as do 0x9AC and 0x9AD with two. An id has to be matched exactly, and 0 gives None.
    const std::pair<int, MeasuringControls> cases[] = {
        {0, MeasuringControls::None},
        {0x9AC, MeasuringControls::None},
        {0x9A5, MeasuringControls::None},
        {0x611, MeasuringControls::None},
        {0x9D7, MeasuringControls::None},
        {0x9AD, MeasuringControls::WithoutCalibration},
        {0x610, MeasuringControls::WithoutCalibration},
        {0x9D2, MeasuringControls::WithoutCalibration},
        {0x9E0, MeasuringControls::All},
        {0x9A4, MeasuringControls::All},
        {0x612, MeasuringControls::All},
    };
    // std::hex prints a failing id in the same notation as the table.
    for (const auto& [pid, controls] : cases)
        EXPECT_EQ(measuringControlsFor(pid), controls) << std::hex << pid;
}

TEST(MeasurementWindowRules, TextSizesAndPitchStepsByTheirTiers) {
    // Each tier includes its lower limit: 1280 still gives 28 while 1279 drops to 22, and 640
    // gives 14 while 639 drops to 12.
    const std::pair<float, int> sizes[] = {{2000, 28}, {1280, 28}, {1279, 22}, {1024, 22},
                                           {800, 18},  {640, 14},  {639, 12},  {0, 12}};
    for (const auto& [width, size] : sizes)
        EXPECT_EQ(textSizeForPictureWidth(width), size) << width;
    EXPECT_FLOAT_EQ(gridPitchStep(0), 0.1f);
    EXPECT_FLOAT_EQ(gridPitchStep(1), 100.0f);
    EXPECT_FLOAT_EQ(gridPitchStep(2), 0.005f);
    EXPECT_FLOAT_EQ(gridPitchStep(3), 5.0f);
    // An index outside 0 to 3 falls back to the step of index 0.
    EXPECT_FLOAT_EQ(gridPitchStep(7), 0.1f);
    // Ten steps down from 1.0 mm miss 0 in single precision.
    float pitch = 1.0f;
    for (int i = 0; i < 10; ++i)
        pitch -= gridPitchStep(0);
    // The remainder is tiny but negative, so code that steps the pitch down cannot rely on meeting
    // exactly 0.
    EXPECT_LT(pitch, 0.0f);
    EXPECT_GT(pitch, -1e-6f);
}

TEST(MeasurementWindowRules, APictureWithoutExtentCountsAsFourByThree) {
    EXPECT_FLOAT_EQ(pictureRatio({2000, 1500}), 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(pictureRatio({2592, 1458}), 2592.0f / 1458.0f);
    // One side that is zero or negative is enough for the fallback, even when the other side is
    // usable.
    for (const QSizeF& none : {QSizeF(0, 0), QSizeF(640, 0), QSizeF(0, 480), QSizeF(-1, 5)})
        EXPECT_FLOAT_EQ(pictureRatio(none), 4.0f / 3.0f);
    // The window keeps the picture area at the ratio; a bad ratio never divides.
    EXPECT_EQ(heightForWidth(816, {16, 132}, 4.0f / 3.0f), 732);
    // 816 less 16 leaves 800 for the picture, 800 / (4/3) is 600, and 600 + 132 gives 732. A ratio
    // of 0 is replaced by 4:3 and so ends at the same height.
    EXPECT_EQ(heightForWidth(816, {16, 132}, 0.0f), 732);
    // A width below the 16 taken off leaves no picture, and its height counts as 0 rather than
    // negative, so just the 132 remains.
    EXPECT_EQ(heightForWidth(10, {16, 132}, 2.0f), 132);
}

TEST(MeasurementWindowRules, FullScreenFitsThePictureAndCentresIt) {
    struct Case {
        QSizeF screen, picture;
        QRectF frame;
    };
    // In the first row the height limits: 1440 x 4/3 is 1920 wide, and (2560 - 1920) / 2 puts it
    // at x = 320. In the fourth the width limits: 1280 at 16:9 is 720 high, and (1024 - 720) / 2
    // gives y = 152. A picture without extent takes the whole screen here, not a 4:3 part of it.
    const Case cases[] = {
        {{2560, 1440}, {2000, 1500}, {320, 0, 1920, 1440}},
        {{1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
        // Wider than the screen's aspect: as wide as the screen, centred up and down.
        {{1920, 1080}, {4000, 1000}, {0, 300, 1920, 480}},
        {{1280, 1024}, {2592, 1458}, {0, 152, 1280, 720}},
        {{1920, 1080}, {0, 0}, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        const QRectF frame = fullScreenViewFrame(c.screen, c.picture);
        EXPECT_NEAR(frame.x(), c.frame.x(), 1e-9);
        EXPECT_NEAR(frame.y(), c.frame.y(), 1e-9);
        EXPECT_NEAR(frame.width(), c.frame.width(), 1e-9);
        EXPECT_NEAR(frame.height(), c.frame.height(), 1e-9);
    }
}

TEST(MeasurementWindowRules, ACalibrationMustLeaveAPositiveMagnification) {
    EXPECT_EQ(calibratedMagnification(50, 2), 48.0f);
    EXPECT_EQ(calibratedMagnification(60, 2), 58.0f);
    EXPECT_EQ(calibratedMagnification(40, -4.999996f), 44.999996f);
    // The second value is taken from the first, and a result of exactly 0 is refused just like a
    // negative one.
    EXPECT_EQ(calibratedMagnification(2, 2), std::nullopt);
    EXPECT_EQ(calibratedMagnification(2, 3), std::nullopt);
    EXPECT_EQ(calibratedMagnification(50, std::numeric_limits<float>::infinity()), std::nullopt);
    EXPECT_EQ(calibratedMagnification(50, std::nanf("")), std::nullopt);
}

TEST(MeasurementWindowRules, RecordValuesAreCheckedAsOutsideInput) {
    // The comment entry is the number 5 in each record, so the one fixed check on v.comment shows
    // that a value that is not text is dropped.
    const auto values = [](const QVariant& zoom, const QVariant& magnification,
                           const QVariant& productId) {
        return pictureRecordValues({{names::kDigtalZoom, zoom},
                                    {names::kMagnification, magnification},
                                    {names::kProductID, productId},
                                    {names::kTextComment, 5}});
    };
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        QVariant zoom, magnification, productId;
        float expectedZoom;
        std::optional<float> expectedMagnification;
        int expectedProductId;
    };
    // A refused value falls back by itself: zoom to 1, magnification to nothing, product id to 0.
    // A magnification of 1.0 counts as none while 1.5 is kept. Numbers held as text are refused,
    // not converted, 2528.5 is no whole id, and 0xFFFF is the last id accepted, 0x10000 the first
    // one too large.
    const Case cases[] = {
        {2.0, 1.5, 0x9E0, 2.0f, 1.5f, 0x9E0},
        {1.0, 1.0, 0, 1.0f, std::nullopt, 0},
        {nan, nan, -1, 1.0f, std::nullopt, 0},
        {inf, inf, 0x10000, 1.0f, std::nullopt, 0},
        {0.5, -50.0, 2528.5, 1.0f, std::nullopt, 0},
        {"2.0", "50", "2528", 1.0f, std::nullopt, 0},
        {QVariant(), QVariant(), QVariant(), 1.0f, std::nullopt, 0},
        {3, 40, 0xFFFF, 3.0f, 40.0f, 0xFFFF},
    };
    for (const Case& c : cases) {
        const PictureRecordValues v = values(c.zoom, c.magnification, c.productId);
        EXPECT_EQ(v.digitalZoom, c.expectedZoom) << c.zoom.toString().toStdString();
        EXPECT_EQ(v.magnification, c.expectedMagnification);
        EXPECT_EQ(v.productId, c.expectedProductId);
        EXPECT_EQ(v.comment, std::nullopt);
    }
}

TEST(MeasurementWindowRules, TypedNumbersReadTheSameInEveryLocale) {
    EXPECT_EQ(typedNumber("50"), 50.0f);
    EXPECT_EQ(typedNumber(" 1.01 "), 1.01f);
    EXPECT_EQ(typedNumber("1,5"), 1.5f);
    // 0 stands for no usable number: 1e50 parses as a number but does not fit a float, so it ends
    // there too.
    for (const char* nothing : {"", "abc", "inf", "nan", "1e50"})
        EXPECT_EQ(typedNumber(nothing), 0.0f) << nothing;
    EXPECT_EQ(shownNumber(48.0f), "48");
    EXPECT_EQ(shownNumber(1.01f), "1.01");
    // The shown text carries fewer digits than the float, so reading it back gives 45 and not the
    // stored 44.999996.
    EXPECT_EQ(shownNumber(44.999996f), "45");
}

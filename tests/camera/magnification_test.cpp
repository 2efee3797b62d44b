/*
 * Checks how calibration registers turn into a magnification reading. The first tests call
 * MagnificationFit directly on a bare register record: decoding of points, polynomial fits for the
 * current and older layouts, degenerate input and the rounding of the result. The later tests
 * follow the whole path on a simulated camera: an initialisation reads the calibration into the
 * control, then count890Rate reads the lens position and evaluates the fit. Calibration registers
 * must therefore be set before initFeaturesForPID, while the position registers may change between
 * readings.
 */
#include "camera/magnification_fit.h"
#include "zoq_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace kelvarion {
namespace {

using Registers = MagnificationFit::Registers;

// A calibration point of the current layout: position in quarter steps, magnification with a
// decimal exponent of 0.
void setPoint(Registers& r, int i, int positionQuarters, int magnification) {
    r[0x68 + 2 * i] = positionQuarters & 0xFF;
    r[0x69 + 2 * i] = positionQuarters >> 8;
    r[0x60 + 2 * i] = magnification & 0xFF;
    // The mask keeps the top two bits at 0, since they hold the decimal exponent. A point made
    // here is thus a whole magnification of at most 16383.
    r[0x61 + 2 * i] = (magnification >> 8) & 63;
}

// Stores the bit pattern of a single in four registers, low byte first. Shifting the copied bits
// fixes that order whatever the byte order of the host: 0.5 is 0x3F000000, so the last register
// gets 0x3F and the others 0.
void setSingle(Registers& r, int first, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        r[first + i] = (bits >> (8 * i)) & 0xFF;
}

TEST(MagnificationFit, CalibrationValues) {
    Registers r{};
    r[0x60] = 0x10;
    r[0x61] = 0x41; // (1 x 256 + 0x10) / 10
    r[0x68] = 0x90;
    r[0x69] = 0x01; // 400 quarter steps
    r[0x62] = 0xE8;
    r[0x63] = 0x83; // 1000 / 100
    r[0x64] = 0xFF;
    r[0x65] = 0xFF; // 16383 / 1000
    // The second argument picks the decoding: 1 for a magnification with its exponent in the top
    // two bits of the high byte, 0 for a position divided by 4. 0x41 holds exponent 1 and high
    // part 1, so 272 / 10 = 27.2.
    EXPECT_FLOAT_EQ(MagnificationFit::getZoq4PointsRawData(r, 1, 0x60), 27.2f);
    EXPECT_FLOAT_EQ(MagnificationFit::getZoq4PointsRawData(r, 0, 0x68), 100.0f);
    EXPECT_FLOAT_EQ(MagnificationFit::getZoq4PointsRawData(r, 1, 0x62), 10.0f);
    EXPECT_FLOAT_EQ(MagnificationFit::getZoq4PointsRawData(r, 1, 0x64), 16.383f);
    // Odd registers and registers outside the record give 0.
    EXPECT_EQ(MagnificationFit::getZoq4PointsRawData(r, 1, 0x61), 0.0f);
    EXPECT_EQ(MagnificationFit::getZoq4PointsRawData(r, 0, 0x70), 0.0f);
}

TEST(MagnificationFit, LensPosition) {
    // The second byte adds a quarter step for each 0x40 it holds; 0x20 is less than that and adds
    // nothing.
    EXPECT_EQ(MagnificationFit::lensPosition(12, 0xC0), 12.75f);
    EXPECT_EQ(MagnificationFit::lensPosition(12, 0x80), 12.5f);
    EXPECT_EQ(MagnificationFit::lensPosition(12, 0x40), 12.25f);
    EXPECT_EQ(MagnificationFit::lensPosition(12, 0x20), 12.0f);
    // 0xFF beside 255 must not add three quarters: the result is 255, not 255.75.
    EXPECT_EQ(MagnificationFit::lensPosition(255, 0xFF), 255.0f);
}

TEST(MagnificationFit, CurrentLayoutFitsPassThroughTheirPoints) {
    MagnificationFit::Coefficients c{};
    Registers r{};
    // y = 2x through (10, 20) and (20, 40).
    setPoint(r, 0, 40, 20);
    // Positions are in quarters, so 80 is x = 20. In the result, c[k] is the coefficient of x^k.
    setPoint(r, 1, 80, 40);
    MagnificationFit::countZoq_ab(r, c);
    EXPECT_FLOAT_EQ(c[1], 2.0f);
    EXPECT_FLOAT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[2], 0.0f);

    // y = x^2 + 1 through x = 2, 4, 6.
    setPoint(r, 0, 8, 5);
    setPoint(r, 1, 16, 17);
    setPoint(r, 2, 24, 37);
    // c still holds the line fitted above, so c[1] near 0 also shows that the old slope of 2 was
    // replaced.
    MagnificationFit::countZoq_abc(r, c);
    EXPECT_NEAR(c[2], 1.0f, 1e-5);
    EXPECT_NEAR(c[1], 0.0f, 1e-4);
    EXPECT_NEAR(c[0], 1.0f, 1e-4);
    EXPECT_EQ(c[3], 0.0f);

    // y = x^3 - 2x + 3 through x = 1, 2, 3, 4.
    setPoint(r, 0, 4, 2);
    setPoint(r, 1, 8, 7);
    setPoint(r, 2, 12, 24);
    setPoint(r, 3, 16, 59);
    MagnificationFit::Matrix in{}, out{};
    // The fit leaves the matrix of position powers in the first matrix and its adjugate in the
    // second, and the checks below use both.
    MagnificationFit::countZoq_abcd(r, c, in, out);
    EXPECT_NEAR(c[3], 1.0f, 1e-4);
    EXPECT_NEAR(c[2], 0.0f, 1e-3);
    EXPECT_NEAR(c[1], -2.0f, 1e-3);
    EXPECT_NEAR(c[0], 3.0f, 1e-3);
    // The adjugate is the inverse times the determinant.
    const float det = MagnificationFit::determinant4x4(in);
    // The determinant is the product of the differences between the positions: 1 x 2 x 3 x 1 x 2 x
    // 1 = 12.
    EXPECT_NEAR(det, 12.0f, 1e-3); // Vandermonde of 1, 2, 3, 4
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Row i of one matrix times column j of the other, both stored row by row. The product
            // must be det on the diagonal and 0 elsewhere, which a transposed adjugate would not
            // give.
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += in[4 * i + k] * out[4 * k + j];
            EXPECT_NEAR(sum, i == j ? det : 0.0f, 1e-3);
        }
}

TEST(MagnificationFit, DegenerateFitsKeepOrDivideByOne) {
    // Distinct nonzero values, so that overwriting even one coefficient shows up in the
    // comparison.
    const MagnificationFit::Coefficients previous{1, 2, 3, 4};
    Registers r{};
    for (int i = 0; i < 4; ++i)
        setPoint(r, i, 40, 10 + i); // every point at the same position
    MagnificationFit::Coefficients c = previous;
    MagnificationFit::countZoq_ab(r, c);
    EXPECT_EQ(c, previous);
    MagnificationFit::Matrix in{}, out{};
    // A determinant of 0 leaves all four coefficients alone, as the two-point fit does when its
    // positions coincide.
    MagnificationFit::countZoq_abcd(r, c, in, out);
    EXPECT_EQ(c, previous);
    // Runs last because it does write c, and the checks above need the previous values. The 4 in
    // c[3] must become 0, since a quadratic has no cubic term.
    MagnificationFit::countZoq_abc(r, c); // D = 0: divided by 1.0
    EXPECT_TRUE(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]));
    EXPECT_EQ(c[3], 0.0f);
}

TEST(MagnificationFit, OlderLayouts) {
    Registers r{};
    setSingle(r, 0x40, 0.5f);
    setSingle(r, 0x44, 1.25f);
    for (int i = 0x48; i < 0x4C; ++i)
        r[i] = 0xFF; // blank
    // Four 0xFF bytes would be a NaN if taken as a single; blank registers give -1 instead.
    MagnificationFit::Quadratic q = MagnificationFit::get890abc(r);
    EXPECT_EQ(q.a, 0.5f);
    EXPECT_EQ(q.b, 1.25f);
    EXPECT_EQ(q.c, -1.0f);

    // Three points (hi, lo, hundredths, x): y = hi x 255 + lo + f/100. y = x^2 / 100 + 10.
    auto point = [&](int first, int x) {
        // For x = 200, y is 410, stored as 1 and 155 because the first byte counts 255s, not 256s.
        // All three points used below have a whole y, so their hundredths are 0.
        const double y = x * x / 100.0 + 10;
        const int whole = int(y);
        r[first] = whole / 255;
        r[first + 1] = whole % 255;
        r[first + 2] = int(std::lround((y - whole) * 100));
        r[first + 3] = x;
    };
    point(0x40, 10);
    point(0x44, 100);
    point(0x48, 200);
    q = MagnificationFit::count890L2Uabc(r);
    EXPECT_NEAR(q.a, 0.01f, 1e-6);
    EXPECT_NEAR(q.b, 0.0f, 1e-3);
    EXPECT_NEAR(q.c, 10.0f, 1e-2);
}

TEST(MagnificationFit, IntegerFitWithTheLargestNumerators) {
    // Numerators near 10^9: (x, y) = (1, 255), (128, 0), (255, 255).
    Registers r{};
    // Each register pair holds y first, then x.
    r[0x40] = 255;
    r[0x41] = 1;
    r[0x42] = 0;
    r[0x43] = 128;
    r[0x44] = 255;
    r[0x45] = 255;
    const MagnificationFit::Quadratic q = MagnificationFit::count890abc(r);
    // The same formulas in double precision.
    const double x1 = 1, x2 = 128, x3 = 255, y1 = 255, y2 = 0, y3 = 255;
    // For these points d is -4096766 and the numerator of c is -1061191680, so c is about 259.03
    // and a about 0.0158.
    const double d = (x2 - x3) * x1 * x1 - (x2 * x2 - x3 * x3) * x1 + (x2 * x2 * x3 - x2 * x3 * x3);
    const double a = ((x1 - x2) * y3 + (x2 - x3) * y1 - (x1 - x3) * y2) / d;
    const double c = ((x1 * x1 * x2 - x1 * x2 * x2) * y3 + (x2 * x2 * x3 - x2 * x3 * x3) * y1 -
                      (x1 * x1 * x3 - x1 * x3 * x3) * y2) /
                     d;
    EXPECT_NEAR(q.a, a, std::abs(a) * 1e-3);
    EXPECT_NEAR(q.c, c, std::abs(c) * 1e-3);
    // Numerator and d are both negative, so a positive c shows that neither lost its sign.
    EXPECT_GT(q.c, 0.0f);
}

TEST(MagnificationFit, ReportedReadings) {
    struct Case {
        float m;
        float reported;
    };
    // In the cases above 250 the fraction moves up to a half or a whole: .25 and .30 give .5, .75
    // and .80 give the next whole value, while .20 stays. Values from 1 to below 250 pass
    // unchanged, and smaller ones are raised to 1.
    const Case cases[] = {
        {260.80f, 261.0f}, // the next whole value
        {250.80f, 251.0f}, {260.30f, 260.5f}, {260.20f, 260.20f}, {260.25f, 260.5f},
        {260.75f, 261.0f}, {250.0f, 250.0f},  {249.9f, 249.9f},   {12.34f, 12.34f},
        {1.0f, 1.0f},      {0.4f, 1.0f},      {-3.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const auto reading = MagnificationFit::reading(c.m);
        ASSERT_TRUE(reading) << c.m;
        EXPECT_FLOAT_EQ(reading->reported, c.reported) << c.m;
    }
    // rate keeps the value before it is rounded up, yet the lower limit of 1 applies to it too.
    EXPECT_EQ(MagnificationFit::reading(0.4f)->rate, 1.0f);
    EXPECT_EQ(MagnificationFit::reading(260.8f)->rate, 260.8f);
    EXPECT_FALSE(MagnificationFit::reading(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(MagnificationFit::reading(std::numeric_limits<float>::infinity()));
}

// A magnification camera whose fit is y = x, so a reading shows the corrected position.
struct IdentityCamera : ZoqRig {
    // Point 0 is 40 quarters = 10 at 10x, point 1 is 800 quarters = 200 at 200x. The registers are
    // set before initFeaturesForPID, which reads them; clear then drops the initialisation from
    // the transcript, so a test sees only its own requests.
    explicit IdentityCamera(int pid, int c4) {
        camera.setPicRegisters({{0x80, 0x00}, {0xC4, std::uint8_t(c4)}, {0xC5, 0x01}});
        const int points[2][2] = {{40, 10}, {800, 200}};
        for (int i = 0; i < 2; ++i) {
            camera.setPicRegister(std::uint8_t(0x68 + 2 * i), std::uint8_t(points[i][0] & 0xFF));
            camera.setPicRegister(std::uint8_t(0x69 + 2 * i), std::uint8_t(points[i][0] >> 8));
            camera.setPicRegister(std::uint8_t(0x60 + 2 * i), std::uint8_t(points[i][1]));
            camera.setPicRegister(std::uint8_t(0x61 + 2 * i), 0);
        }
        zoq.initFeaturesForPID(pid);
        clear();
    }
};

TEST(MagnificationReading, LedCorrectionOfThePosition) {
    struct Case {
        int pid;
        int c4;
        bool ledOn;
        float expected;
    };
    const float x = 100.5f;
    // For 0x0975 the division applies only while the LEDs are off. For 0x0890, c4 = 1 with the
    // LEDs off turns 100.5 into 98.43, and c4 = 0 with the LEDs on turns it into 102.61.
    const Case cases[] = {
        {0x0975, 0, false, float(double(x) / 1.021)}, // Jorvel, LEDs off
        {0x0975, 0, true, x},
        {0x0975, 2, false, x}, // bit 1: no correction
        {0x0890, 1, false, float(double(x) / 1.021)},
        {0x0890, 0, true, float(double(x) * 1.021)},
        {0x0890, 0, false, x},
    };
    for (const Case& c : cases) {
        IdentityCamera rig(c.pid, c.c4);
        rig.zoq.setLedOn(c.ledOn);
        // 100 and 0x80 make 100.5. The expected results all lie below 250, so no rounding can hide
        // the factor.
        rig.camera.setPicRegisters({{0x01, 100}, {0x02, 0x80}});
        const std::optional<float> m = rig.zoq.count890Rate();
        ASSERT_TRUE(m);
        EXPECT_NEAR(*m, c.expected, 1e-3) << std::hex << c.pid << " " << c.c4;
        // n89x returns the bytes as they were read; the correction does not reach them.
        EXPECT_EQ(rig.zoq.n89x(0x01), 100);
        EXPECT_EQ(rig.zoq.n89x(0x02), 0x80);
    }
}

TEST(MagnificationReading, TwoReadsPerCall) {
    IdentityCamera rig(0x0975, 2);
    rig.camera.setPicRegisters({{0x01, 12}, {0x02, 0xC0}});
    EXPECT_NEAR(*rig.zoq.count890Rate(), 12.75f, 1e-4);
    // The whole steps are read before the fraction, and no calibration register is read again.
    EXPECT_EQ(rig.lines(), expect::cat({expect::aRead(0x01, 12), expect::aRead(0x02, 0xC0)}));
}

TEST(MagnificationReading, NoReadingWhenThePositionIsNotRead) {
    IdentityCamera rig(0x0975, 2);
    rig.camera.setPicRegisters({{0x01, 50}, {0x02, 0x00}});
    ASSERT_NEAR(*rig.zoq.count890Rate(), 50.0f, 1e-4);
    // The count of 1 makes a single read fail, so the second call after this succeeds and returns
    // 80.
    rig.camera.failWhere([](const ControlRequest& r) { return r.request == 0x81; },
                         usbstatus::kTimeout, 1);
    rig.camera.setPicRegisters({{0x01, 80}});
    EXPECT_FALSE(rig.zoq.count890Rate());
    EXPECT_NEAR(rig.zoq.f890Rate(), 50.0f, 1e-4); // the last reading stands
    EXPECT_EQ(rig.zoq.n89x(0x01), 50);
    EXPECT_NEAR(*rig.zoq.count890Rate(), 80.0f, 1e-4);

    rig.channel->close();
    EXPECT_FALSE(rig.zoq.count890Rate());
    ZoqVexAxiControl none(nullptr);
    EXPECT_FALSE(none.count890Rate());
}

TEST(MagnificationReading, NonNumberFitIsNoReading) {
    ZoqRig rig;
    rig.camera.setPicRegisters({{0x80, 0x00}, {0xC5, 0xFF}, {0xC3, 0x02}, {0xC4, 0x02}});
    // a = NaN as a little-endian single.
    rig.camera.setPicRegisters({{0x40, 0x00}, {0x41, 0x00}, {0x42, 0xC0}, {0x43, 0x7F}});
    // The NaN enters the stored fit without an error and is stopped only when a reading is asked
    // for.
    rig.zoq.initFeaturesForPID(0x0975);
    rig.camera.setPicRegisters({{0x01, 10}, {0x02, 0x00}});
    EXPECT_TRUE(std::isnan(rig.zoq.f890abc().a));
    EXPECT_FALSE(rig.zoq.count890Rate());
}

TEST(MagnificationReading, WithoutAFitTheReadingIsOne) {
    ZoqRig rig;
    rig.camera.setPicRegisters({{0x01, 120}, {0x02, 0x40}, {0xC5, 0x01}});
    // This call reads no calibration registers, so the position of 120.25 has no influence on the
    // result.
    rig.zoq.initMeasurementSupportForPID(0x0975);
    EXPECT_EQ(rig.zoq.count890Rate(), 1.0f);
}

TEST(MagnificationReading, OlderFormatPolynomial) {
    ZoqRig rig;
    rig.camera.setPicRegisters({{0x80, 0x00}, {0xC5, 0xFF}, {0xC3, 0x03}, {0xC4, 0x02}});
    auto single = [&](int first, float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 4; ++i)
            rig.camera.setPicRegister(std::uint8_t(first + i), std::uint8_t(bits >> (8 * i)));
    };
    // The three singles are a, b and c of a x^2 + b x + c, in this order.
    single(0x40, 0.01f);
    single(0x44, 2.0f);
    single(0x48, 5.0f);
    rig.zoq.initFeaturesForPID(0x0975);
    rig.camera.setPicRegisters({{0x01, 150}, {0x02, 0x00}});
    // 0.01 x 150^2 + 2 x 150 + 5 = 530: above 250x and on a whole hundredth.
    EXPECT_NEAR(*rig.zoq.count890Rate(), 530.0f, 1e-3);
    rig.camera.setPicRegisters({{0x01, 149}, {0x02, 0xC0}});
    // 0.01 x 149.75^2 + 2 x 149.75 + 5 = 528.75: rounded up to the next whole value.
    EXPECT_EQ(*rig.zoq.count890Rate(), 529.0f);
    // The stored rate stays unrounded although the call returned 529.
    EXPECT_NEAR(rig.zoq.f890Rate(), 528.75f, 1e-3);
}

} // namespace
} // namespace kelvarion

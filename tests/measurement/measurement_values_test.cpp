/*
 * Checks the calculations behind the measurements by calling free functions directly, with no
 * model or host involved. Pixel distances are divided by scale factors to give lengths, circle
 * values and areas, and these numbers are then turned into result texts with a unit. Other tests
 * cover the geometry beneath: angles, circle centres, text placement, counting the points inside
 * an outline, and arcs. A case that can't be measured must come back empty instead of carrying a
 * misleading number. The tests share only two constants, so they can run in any order.
 */
#include "measurement/measurement_values.h"
#include "measurement/path_geometry.h"
#include "measurement/result_texts.h"
#include "measurement_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvarion {
namespace {

// NaN compares false with everything, so a check such as "value <= 0" lets it through. It
// therefore needs its own cases beside infinity.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(MeasurementValues, LineOfThreeByFourPixels) {
    const float pixels = pixelDistance({10, 10}, {13, 14});
    EXPECT_EQ(pixels, 5.0f);
    // The distance is divided by the product of the three factors: 5 / (1.636365 * 50 * 1) = 5 /
    // 81.818 = 0.0611.
    const float mm = lengthInUnits(pixels, {1.636365f, 50.0f, 1.0f});
    EXPECT_NEAR(mm, 0.0611, 1e-4);
    EXPECT_EQ(lengthText(mm, kUnitsMillimetres), QStringLiteral("0.061 mm"));
}

TEST(MeasurementValues, CircleValuesDivideAreasBySquaresOfEveryFactor) {
    const ScaleFactors f{2.0f, 50.0f, 2.0f};
    const CircleValues byRadius = circleByRadius(100.0f, f);
    EXPECT_EQ(byRadius.size, 0.5f);
    EXPECT_NEAR(byRadius.circumference, 3.14159, 1e-5);
    EXPECT_NEAR(byRadius.area, 0.785398, 1e-6);
    const CircleValues byDiameter = circleByDiameter(200.0f, f);
    EXPECT_EQ(byDiameter.size, 1.0f);
    EXPECT_NEAR(byDiameter.circumference, 3.14159, 1e-5);
    EXPECT_NEAR(byDiameter.area, 0.785398, 1e-6);
}

TEST(MeasurementValues, ThreePointAngleStaysWithinHalfATurn) {
    struct Case {
        QPointF vertex, first, pointer;
        float angle;
    };
    // The first arm always points left from the vertex. The first two pointers lie on opposite
    // sides of it, so the arm that starts the arc must change with the side; with a fixed start,
    // one of them would sweep 270 degrees instead of 90.
    const Case cases[] = {
        {{50, 50}, {0, 50}, {50, 100}, 90.0f},   // right angle, pointer up
        {{50, 50}, {0, 50}, {50, 0}, 90.0f},     // right angle the other way round
        {{50, 50}, {0, 50}, {10, 50}, 0.0f},     // both arms the same way
        {{50, 50}, {0, 50}, {100, 50}, 180.0f},  // a straight line
        {{50, 50}, {0, 50}, {100, 100}, 135.0f}, // obtuse
    };
    for (const Case& c : cases) {
        const AngleArc arc = threePointAngle(c.vertex, c.first, c.pointer, 40.0f);
        EXPECT_NEAR(arc.angle, c.angle, 1e-4) << c.pointer.x() << "," << c.pointer.y();
        EXPECT_LE(arc.angle, 180.0f);
        // The arc spans the angle between the two arms.
        double sweep = std::fmod(arc.arcEnd - arc.arcStart + 720.0, 360.0);
        // fmod keeps the sign of its dividend, so 720 is added first to keep an arc that passes
        // through zero positive: from 270 to 90 gives 540, which reduces to 180.
        EXPECT_NEAR(sweep, c.angle == 180.0f ? 180.0 : c.angle, 1e-3);
    }
    // The arc radius is the shorter arm, at most the largest radius.
    EXPECT_EQ(threePointAngle({50, 50}, {40, 50}, {50, 100}, 40.0f).arcRadius, 10.0f);
    // The arms are 50 and 100 pixels long here, so the limit of 40 decides.
    EXPECT_EQ(threePointAngle({50, 50}, {0, 50}, {50, 150}, 40.0f).arcRadius, 40.0f);
}

TEST(MeasurementValues, TwoLineAngleAtTheIntersection) {
    // y = x through (0,0)-(10,10) and y = -x + 100 from (100,0) to (90,10): they meet at (50,50).
    const TwoLineAngle a = twoLineAngle({0, 0}, {10, 10}, {100, 0}, {90, 10}, 40.0f);
    EXPECT_EQ(a.angleLine1Slope, 1.0f);
    EXPECT_EQ(a.angleLine2Slope, -1.0f);
    // Stops the test here if there is no arc, because the lines below dereference it.
    ASSERT_TRUE(a.arc);
    EXPECT_EQ(a.arc->centre, QPointF(50, 50));
    EXPECT_NEAR(a.arc->angle, 90.0f, 1e-4);
    // Both strokes are sqrt(200), about 14.14 pixels, long, which is below the limit of 40. The
    // radius follows that length, not the distance from the intersection to the strokes, whose
    // nearest ends are about 56.6 pixels away.
    EXPECT_NEAR(a.arc->arcRadius, std::sqrt(200.0f), 1e-5);
}

TEST(MeasurementValues, TwoLineAngleWithoutIntersectionHasNoValue) {
    // Horizontal, vertical and parallel second lines.
    EXPECT_FALSE(twoLineAngle({0, 0}, {10, 10}, {0, 50}, {40, 50}, 40).arc);
    EXPECT_FALSE(twoLineAngle({0, 0}, {10, 10}, {50, 0}, {50, 40}, 40).arc);
    EXPECT_FALSE(twoLineAngle({0, 0}, {10, 10}, {20, 0}, {30, 10}, 40).arc);
}

// In a right triangle the centre is the middle of the longest side, here (5,5). Points on one
// line, or two equal points, determine no circle and must give an empty result.
TEST(MeasurementValues, CircleCentreThroughThreePoints) {
    const auto centre = circleCentreThrough({0, 0}, {10, 0}, {0, 10});
    ASSERT_TRUE(centre);
    EXPECT_EQ(*centre, QPointF(5, 5));
    EXPECT_FALSE(circleCentreThrough({0, 0}, {10, 10}, {20, 20}));
    EXPECT_FALSE(circleCentreThrough({5, 5}, {5, 5}, {9, 1}));
}

TEST(MeasurementValues, ResultTextFollowsThePointerInsideThePicture) {
    const QSizeF size(60, 14);
    struct Case {
        QPointF pointer, position;
    };
    // The text normally sits 3 pixels beyond the pointer on both axes. At x = 635 it moves back to
    // 640 - 60 = 580, and at y = 475 to 480 - 14 = 466. A negative coordinate gives 0 without the
    // offset, so y = -1 yields 0 and not 2.
    const Case cases[] = {
        {{100, 100}, {103, 103}}, {{635, 100}, {580, 103}}, {{-4, 100}, {0, 103}},
        {{100, 475}, {103, 466}}, {{100, -1}, {103, 0}},    {{630, 470}, {633, 473}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resultTextPosition(c.pointer, size, 640, 480), c.position) << c.pointer.x();
}

TEST(ResultTexts, EveryUnitHasItsText) {
    const CircleValues circle{0.5f, 3.14159, 0.785398};
    struct Case {
        int units;
        QString length, total, radius, diameter, polygon, area;
    };
    // Only the unit suffix changes between rows; the numbers are not converted. Unit 7 stands for
    // an unknown value, which falls back to millimetres.
    const Case cases[] = {
        {0, "0.061 mm", "T=0.061 mm", "R=0.500 mm C=3.142 mm A=0.785 mm²",
         "D=0.500 mm C=3.142 mm A=0.785 mm²", "A=0.061 mm² P=2.000 mm", "A=0.061 mm²"},
        {1, "0.061 µm", "T=0.061 µm", "R=0.500 µm C=3.142 µm A=0.785 µm²",
         "D=0.500 µm C=3.142 µm A=0.785 µm²", "A=0.061 µm² P=2.000 µm", "A=0.061 µm²"},
        {2, "0.061 in", "T=0.061 in", "R=0.500 in C=3.142 in A=0.785 in²",
         "D=0.500 in C=3.142 in A=0.785 in²", "A=0.061 in² P=2.000 in", "A=0.061 in²"},
        {3, "0.061 mil", "T=0.061 mil", "R=0.500 mil C=3.142 mil A=0.785 mil²",
         "D=0.500 mil C=3.142 mil A=0.785 mil²", "A=0.061 mil² P=2.000 mil", "A=0.061 mil²"},
        {7, "0.061 mm", "T=0.061 mm", "R=0.500 mm C=3.142 mm A=0.785 mm²",
         "D=0.500 mm C=3.142 mm A=0.785 mm²", "A=0.061 mm² P=2.000 mm", "A=0.061 mm²"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lengthText(0.0611f, c.units), c.length);
        EXPECT_EQ(runningTotalText(0.0611f, c.units), c.total);
        EXPECT_EQ(circleRadiusText(circle, c.units), c.radius);
        EXPECT_EQ(circleDiameterText(circle, c.units), c.diameter);
        EXPECT_EQ(polygonAreaText(0.0611f, 2.0f, c.units), c.polygon);
        EXPECT_EQ(freehandAreaText(0.0611f, c.units), c.area);
    }
    EXPECT_EQ(angleText(90.0f), QStringLiteral("90.00°"));
}

TEST(ResultTexts, ValuesThatAreNoNumbersGiveNoText) {
    EXPECT_FALSE(lengthText(kInf, 0));
    EXPECT_FALSE(lengthText(kNaN, 1));
    EXPECT_FALSE(runningTotalText(kInf, 0));
    EXPECT_FALSE(angleText(kNaN));
    // One unusable value is enough to withdraw the whole text, even when the others are finite.
    EXPECT_FALSE(circleRadiusText({kNaN, 1, 1}, 0));
    EXPECT_FALSE(circleDiameterText({1, kInf, 1}, 0));
    EXPECT_FALSE(polygonAreaText(1, kNaN, 0));
    EXPECT_FALSE(freehandAreaText(kInf, 0));
    // Zero, negative or infinite factors are unusable even when the quotient would be finite
    // (two negative factors would even give a positive length).
    EXPECT_FALSE((ScaleFactors{0.0f, 50, 1}).usable());
    // An infinite factor would give a length of 0, which looks valid, so the factors themselves
    // must be checked. The extra parentheses keep the macro from splitting the braces at their
    // commas.
    EXPECT_FALSE((ScaleFactors{1.8f, kInf, 1}).usable());
    EXPECT_FALSE((ScaleFactors{1.8f, 50, kNaN}).usable());
    EXPECT_FALSE((ScaleFactors{-1.8f, 50, 1}).usable());
    EXPECT_FALSE((ScaleFactors{1.8f, -50, 1}).usable());
    EXPECT_FALSE((ScaleFactors{-1.8f, -50, 1}).usable());
    EXPECT_FALSE((ScaleFactors{1.8f, 50, -1}).usable());
    // Guards against a usable() that refuses everything.
    EXPECT_TRUE((ScaleFactors{1.8f, 50, 1}).usable());
}

TEST(ResultTexts, ScaleBarGridPitchAndTimeStamp) {
    EXPECT_EQ(scaleBarText(0), QStringLiteral("1.0 mm"));
    EXPECT_EQ(scaleBarText(1), QStringLiteral("1000.0 µm"));
    EXPECT_EQ(scaleBarText(2), QStringLiteral("0.05 in"));
    EXPECT_EQ(scaleBarText(3), QStringLiteral("50.0 mil"));
    // The pitch is already in the chosen unit. Millimetres and inches show two decimals,
    // micrometres and mils one.
    EXPECT_EQ(gridPitchText(0.1f, 0), QStringLiteral("0.10 mm"));
    EXPECT_EQ(gridPitchText(100.0f, 1), QStringLiteral("100.0 µm"));
    EXPECT_EQ(gridPitchText(0.25f, 2), QStringLiteral("0.25 in"));
    EXPECT_EQ(gridPitchText(5.0f, 3), QStringLiteral("5.0 mil"));
    EXPECT_EQ(timeStampText("20240828_153012345"), QStringLiteral("2024-08-28 15:30:12"));
    // Letters show that characters are picked by position, without checking for digits: the ninth,
    // "i", is dropped as the separator. Fifteen characters are needed, so the 14 below give no
    // text, and anything after them is ignored.
    EXPECT_EQ(timeStampText("abcdefghijklmno"), QStringLiteral("abcd-ef-gh jk:lm:no"));
    EXPECT_FALSE(timeStampText("20240828_15301"));
}

TEST(PathGeometry, LatticeCountIsTheAreaOfWholePixelShapes) {
    QPainterPath square;
    square.addRect(QRectF(10, 10, 10, 10));
    // Of two opposite edges only one may count, giving 10 * 10 points; counting both would give
    // 121.
    EXPECT_EQ(latticePointCount(square), 100);

    QPainterPath triangle(QPointF(0, 0));
    triangle.lineTo(10, 0);
    triangle.lineTo(0, 10);
    triangle.closeSubpath();
    // Rows j = 0..9 hold 10 - j points left of the diagonal.
    EXPECT_EQ(latticePointCount(triangle), 55);

    // An outline that is not closed counts as closed.
    QPainterPath open(QPointF(0, 0));
    open.lineTo(4, 0);
    open.lineTo(4, 4);
    open.lineTo(0, 4);
    EXPECT_EQ(latticePointCount(open), 16);

    // Two overlapping loops drawn the same way: the overlap is inside once under non-zero.
    QPainterPath loops(QPointF(0, 0));
    for (const QPointF& p : {QPointF(6, 0), QPointF(6, 6), QPointF(0, 6), QPointF(0, 0),
                             QPointF(3, 0), QPointF(3, 3), QPointF(0, 3), QPointF(0, 0)})
        loops.lineTo(p);
    // Non-zero winding gives 6 * 6 = 36. A new QPainterPath defaults to the odd-even rule, which
    // would cut out the inner 3 * 3 and leave 27, so the count must not depend on that default.
    EXPECT_EQ(latticePointCount(loops), 36);

    EXPECT_EQ(latticePointCount(QPainterPath()), 0);
    // A line encloses nothing, so the lattice points lying on it don't count.
    EXPECT_EQ(latticePointCount(linePath({0, 0}, {10, 0})), 0);
}

TEST(PathGeometry, ArcsTurnCounterClockwiseWithYUp) {
    QPainterPath arc;
    // QPainterPath's own arcs take y as pointing down, so 90 degrees would end at (0,-10);
    // appendArc must end at (0,10).
    appendArc(arc, {0, 0}, 10, 0, 90);
    EXPECT_NEAR(arc.elementAt(0).x, 10, 1e-9);
    EXPECT_NEAR(arc.elementAt(0).y, 0, 1e-9);
    EXPECT_NEAR(arc.currentPosition().x(), 0, 1e-9);
    EXPECT_NEAR(arc.currentPosition().y(), 10, 1e-9);
    // From 270 to 90 goes through 0 (the right side).
    QPainterPath right;
    appendArc(right, {0, 0}, 10, 270, 90);
    // The wrong way round would span x from -10 to 0 and fail both checks. The small margins allow
    // for the curves that approximate the arc.
    EXPECT_GT(right.boundingRect().right(), 9.9);
    EXPECT_LT(right.boundingRect().left(), 1e-6);
    // A mark joins its point to its circle with a 5-pixel line.
    const QPainterPath mark = threePointCircleMark({20, 20});
    EXPECT_TRUE(mark.elementAt(0).isMoveTo());
    EXPECT_EQ(QPointF(mark.elementAt(1)), QPointF(25, 20));
}

} // namespace
} // namespace kelvarion

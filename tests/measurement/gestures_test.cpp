/*
 * Runs each measuring mode through presses, drags, releases and control-clicks and checks the
 * result text, the points kept between steps and the records stored. A finished measurement
 * normally waits with its text movable, and the next press, a drop of the text, a control-click or
 * a change of mode turns it into a record. Modes that need several strokes keep their state in the
 * model between events, so the order of the events is part of each test. The expected lengths
 * follow from one scale: pixels / 1.8181819 / 50.
 */
#include "measurement/measurement_model.h"
#include "measurement_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvarion {
namespace {

using testing::ModelFixture;

// 640 x 480 at 1.8181819 px/mm and magnification 50: 50 px read 0.550 mm, 100 px 1.100 mm.
class Gestures : public ::testing::Test {
protected:
    ModelFixture f;
    const MeasurementState& s() const { return f.state(); }
    // Gives an empty string both when there is no result and when its text is empty. Tests that
    // need to tell these apart look at resultString itself.
    QString resultText() const { return s().resultString ? s().resultString->text : QString(); }
    // at() throws for a missing record, so a wrong count fails the test instead of reading past
    // the end.
    const MeasurementRecord& record(std::size_t i) const { return s().measurementArray.at(i); }
};

TEST_F(Gestures, LineWaitsForPlacementAndTheNextPressCommitsIt) {
    f.model.setMeasurementMode(1);
    // The sides 30 and 40 give exactly 50 px, and 50 / 1.8181819 / 50 = 0.55.
    f.stroke({100, 100}, {130, 140});
    EXPECT_EQ(s().numberOfMeasuredPixels, 50.0f);
    EXPECT_EQ(resultText(), QStringLiteral("0.550 mm"));
    EXPECT_TRUE(s().moveResultString);
    EXPECT_TRUE(s().activelyMeasuring);
    EXPECT_TRUE(s().measurementArray.empty());
    // The text starts 3 px beyond the end point on both axes. Its width is 8 characters of 6 px,
    // its height one line of 14.
    EXPECT_EQ(s().resultStringRect, QRectF(133, 143, 48, 14));
    // The line and a bar across each end.
    EXPECT_EQ(testing::moveToCount(s().activeMeasurement), 5);

    f.click({400, 400});
    ASSERT_EQ(s().measurementArray.size(), 1u);
    EXPECT_EQ(record(0).measurementNumber, 1);
    EXPECT_EQ(record(0).resultsText.text, QStringLiteral("0.550 mm"));
    EXPECT_EQ(record(0).resultsPosition, QPointF(133, 143));
    EXPECT_EQ(record(0).measurementLineWidth, 1.0f);
    EXPECT_FALSE(s().moveResultString);
    // The click without a drag started no second measurement.
    EXPECT_FALSE(s().validMeasurementStarted);
    // A further click finds nothing waiting, so the first measurement is not stored a second time.
    f.click({410, 410});
    EXPECT_EQ(s().measurementArray.size(), 1u);
}

TEST_F(Gestures, AGrabbedResultTextIsCommittedWhereItIsDropped) {
    f.model.setMeasurementMode(1);
    f.stroke({100, 100}, {130, 140});
    // (140,150) lies inside the waiting text, which begins at (133,143). The press therefore grabs
    // the text instead of committing it.
    f.press({140, 150});
    EXPECT_TRUE(s().enableResultStringDrag);
    EXPECT_EQ(f.host.pushes, 1);
    f.model.mouseDragged({150, 160});
    EXPECT_EQ(s().resultStringPosition, QPointF(143, 153));
    // The drop itself commits, with no further press. The text moved by the pointer's (10,10),
    // from (133,143) to (143,153).
    f.model.mouseUp({150, 160});
    ASSERT_EQ(s().measurementArray.size(), 1u);
    EXPECT_EQ(record(0).resultsPosition, QPointF(143, 153));
    EXPECT_EQ(f.host.pops, 1);
}

TEST_F(Gestures, ContinuousLineCommitsEachSegmentAndItsTotal) {
    f.model.setMeasurementMode(2);
    f.stroke({100, 100}, {130, 140});
    // Where this press lands does not matter: the second segment begins at the end of the first,
    // (130,140), and runs 100 px to (130,240).
    f.press({300, 300});
    f.drag({300, 300}, {130, 240});
    ASSERT_TRUE(s().continousLineResultString);
    // The running total includes the segment still being dragged: 0.550 + 1.100 = 1.650.
    EXPECT_EQ(s().continousLineResultString->text, QStringLiteral("T=1.650 mm"));
    EXPECT_EQ(resultText(), QStringLiteral("1.100 mm"));
    f.model.mouseUp({130, 240});
    f.stroke({300, 300}, {230, 240});
    f.controlClick({230, 240});

    // Three segments and one total. The control-click commits the last segment first and then adds
    // the total as a record with its own number.
    ASSERT_EQ(s().measurementArray.size(), 4u);
    const QStringList texts = {"0.550 mm", "1.100 mm", "1.100 mm", "T=2.750 mm"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(record(i).measurementNumber, i + 1);
        EXPECT_EQ(record(i).resultsText.text, texts[i]);
    }
    // The total stands one line below the last segment's result.
    EXPECT_EQ(record(3).resultsPosition, record(2).resultsPosition - QPointF(0, 14));
    EXPECT_FALSE(s().continuousLineHasStarted);

    // A second control-click has nothing left to finish.
    f.controlClick({10, 10});
    EXPECT_EQ(s().measurementArray.size(), 4u);
}

TEST_F(Gestures, ContinuousLineOfOneSegmentKeepsTheSegmentWithoutATotal) {
    f.model.setMeasurementMode(2);
    f.stroke({100, 100}, {130, 140});
    f.stroke({300, 300}, {130, 240});
    f.controlClick({130, 240});
    // Two segments and their total. This leaves an old total behind, which the next line must not
    // pick up.
    ASSERT_EQ(s().measurementArray.size(), 3u);

    // A new line of one segment: no total of the earlier line comes back.
    f.stroke({10, 10}, {40, 50});
    f.controlClick({40, 50});
    ASSERT_EQ(s().measurementArray.size(), 4u);
    // A total over a single segment would repeat its length, so the segment is stored alone.
    EXPECT_EQ(record(3).resultsText.text, QStringLiteral("0.550 mm"));
    EXPECT_EQ(record(3).measurementNumber, 4);
}

TEST_F(Gestures, ContinuousLineIsFinishedByAModeChange) {
    f.model.setMeasurementMode(2);
    f.stroke({100, 100}, {130, 140});
    f.stroke({300, 300}, {130, 240});
    // Committing press without a drag: the finish must not store the last segment twice.
    f.click({300, 300});
    f.model.setMeasurementMode(1);
    // The click has already stored the second segment, so the change of mode adds just the total.
    ASSERT_EQ(s().measurementArray.size(), 3u);
    EXPECT_EQ(record(2).resultsText.text, QStringLiteral("T=1.650 mm"));
    EXPECT_EQ(s().currentToolMode, 2);
    EXPECT_EQ(s().measurementMode, 1);
}

TEST_F(Gestures, ThreePointAngleMeasuresBetweenItsArms) {
    f.model.setMeasurementMode(3);
    f.stroke({200, 100}, {100, 100});
    // The end of the first stroke becomes the vertex. The second arm runs from there to (100,200),
    // wherever its press lands, and stands at a right angle to the first.
    EXPECT_EQ(s().angleResultsPoint, QPointF(100, 100));
    // After one arm the angle is neither finished nor waiting to be placed, so the next press must
    // be accepted as the second arm.
    EXPECT_FALSE(s().ignoreMouseEvent);
    EXPECT_FALSE(s().moveResultString);
    f.stroke({300, 300}, {100, 200});
    EXPECT_EQ(resultText(), QStringLiteral("90.00°"));
    EXPECT_EQ(s().angleArcRadius, 40.0f);
    EXPECT_TRUE(s().moveResultString);
    f.click({400, 400});
    ASSERT_EQ(s().measurementArray.size(), 1u);
    // Both arms and the arc.
    EXPECT_EQ(testing::moveToCount(record(0).measurement), 3);
    EXPECT_FALSE(s().angleHasStarted);
}

TEST_F(Gestures, AnAngleContinuesAcrossAModeChangeButNotAfterAnotherMeasurement) {
    f.model.setMeasurementMode(3);
    f.stroke({200, 100}, {100, 100});
    // Switching modes without measuring leaves the first arm in place, so on return one stroke
    // completes the angle.
    f.model.setMeasurementMode(1);
    f.model.setMeasurementMode(3);
    f.stroke({300, 300}, {100, 200});
    EXPECT_EQ(resultText(), QStringLiteral("90.00°"));
    f.click({400, 400});

    f.stroke({200, 100}, {100, 100});
    f.model.setMeasurementMode(1);
    // A real measurement in between reuses the shared start and step fields, so the half-finished
    // angle cannot be resumed.
    f.stroke({10, 10}, {40, 50});
    f.model.setMeasurementMode(3);
    f.press({300, 300});
    // The first arm is gone with the line's steps: the press starts a new angle.
    EXPECT_TRUE(s().ignoreMouseEvent);
    EXPECT_EQ(s().angleStartPoint, QPointF(300, 300));
}

TEST_F(Gestures, TwoLineAngleCommitsItsConstructionLinesUnderOneNumber) {
    f.model.setMeasurementMode(4);
    f.stroke({100, 100}, {150, 150});
    f.stroke({300, 100}, {250, 150});
    EXPECT_EQ(resultText(), QStringLiteral("90.00°"));
    // The strokes do not touch. Extended, the first follows y = x and the second x + y = 400, and
    // they meet at (200,200) at a right angle.
    EXPECT_EQ(s().fourPointAngleIntersectPoint, QPointF(200, 200));
    f.click({500, 20});
    // One record for the angle and two for the lines extended to the intersection. They share a
    // number because they are one measurement to the user.
    ASSERT_EQ(s().measurementArray.size(), 3u);
    for (const MeasurementRecord& r : s().measurementArray)
        EXPECT_EQ(r.measurementNumber, 1);
    // A width of -1 marks a construction line, as opposed to a width chosen by the user.
    EXPECT_EQ(record(1).measurementLineWidth, -1.0f);
    EXPECT_EQ(record(2).measurementLineWidth, -1.0f);
    EXPECT_TRUE(record(1).resultsText.text.isEmpty());
    EXPECT_EQ(testing::elementPoints(record(1).measurement),
              (std::vector<QPointF>{{100, 100}, {200, 200}}));

    // Undo removes the records that carry the last number, so a single call takes the angle and
    // both its lines.
    f.model.clearPreviousMeasurement();
    EXPECT_TRUE(s().measurementArray.empty());
    EXPECT_EQ(s().measurementNumber, 0);
}

TEST_F(Gestures, TwoLineAngleWithAHorizontalLineHasNoResultAndNoStaleLines) {
    f.model.setMeasurementMode(4);
    f.stroke({100, 100}, {150, 150});
    f.press({300, 100});
    // This first drag gives a valid intersection and fills the helper paths. Only then can the
    // horizontal position show that they are cleared.
    f.model.mouseDragged({250, 150});
    EXPECT_FALSE(s().tmpAngleLine1Path.isEmpty());
    f.model.mouseDragged({250, 100});
    EXPECT_FALSE(s().resultString);
    EXPECT_TRUE(s().tmpAngleLine1Path.isEmpty());
    EXPECT_TRUE(s().arcPath.isEmpty());
    f.model.mouseUp({250, 100});
    f.click({500, 20});
    // The drawn lines are still stored, as one record without text and without construction lines.
    ASSERT_EQ(s().measurementArray.size(), 1u);
    EXPECT_TRUE(record(0).resultsText.text.isEmpty());
}

TEST_F(Gestures, RadiusCircleTakesTheLargerAxisDistance) {
    f.model.setMeasurementMode(5);
    f.stroke({100, 100}, {130, 110});
    // The radius is max(30, 10) = 30 and not the straight distance of about 31.6.
    EXPECT_EQ(s().circleRadius, 30.0f);
    EXPECT_EQ(s().endRadiusPoint, QPointF(130, 100));
    const QPointF end = s().activeMeasurement.currentPosition();
    const QPointF radius = end - QPointF(100, 100);
    EXPECT_NEAR(std::hypot(radius.x(), radius.y()), 30.0, 1e-4);
    // Pointing at the pointer.
    EXPECT_NEAR(radius.y() / radius.x(), 10.0 / 30.0, 1e-5);
    // 30 px are 0.330 mm. From that C = 2 * pi * 0.33 = 2.073 and A = pi * 0.33 * 0.33 = 0.342.
    EXPECT_TRUE(resultText().startsWith(QStringLiteral("R=0.330 mm C=2.073 mm A=0.342 mm²")));

    f.model.setMeasurementMode(5);
    // Here the y distance is the larger one and both run backwards: the sizes 10 and 40 are
    // compared without their signs.
    f.stroke({300, 300}, {290, 260});
    EXPECT_EQ(s().circleRadius, 40.0f);
}

TEST_F(Gestures, DiameterCircle) {
    f.model.setMeasurementMode(6);
    f.stroke({100, 100}, {160, 180});
    // The sides 60 and 80 give a diameter of 100 px, and the centre is the midpoint of the two
    // points, (130,140).
    EXPECT_EQ(s().circleDiameter, 100.0f);
    EXPECT_TRUE(resultText().startsWith(QStringLiteral("D=1.100 mm")));
    EXPECT_EQ(s().activeMeasurement.boundingRect().center(), QPointF(130, 140));
}

TEST_F(Gestures, ThreePointCircleThroughTwoClicksAndADrag) {
    f.model.setMeasurementMode(7);
    // A drag while the first point is clicked measures nothing and places nothing.
    f.stroke({100, 100}, {110, 130});
    EXPECT_EQ(s().whichThreePointCirclePoint, 2);
    // Either no result or one with blank text is accepted, since both show nothing on screen.
    EXPECT_FALSE(s().resultString && !s().resultString->text.trimmed().isEmpty());
    EXPECT_FALSE(s().moveResultString);
    f.click({200, 100});
    EXPECT_EQ(s().whichThreePointCirclePoint, 3);
    EXPECT_TRUE(s().drawing3PointCircle);
    EXPECT_EQ(testing::moveToCount(s().tmpPath), 2);

    // The circle through (100,100), (200,100) and (150,150) has its centre at (150,100) and a
    // radius of 50 px, which reads 0.550 mm.
    f.stroke({150, 120}, {150, 150});
    EXPECT_EQ(s().circleRadius, std::hypot(50.0f, 0.0f));
    EXPECT_EQ(s().guidelineStartPoint, QPointF(150, 100));
    EXPECT_TRUE(resultText().startsWith(QStringLiteral("R=0.550 mm")));
    // The counter returns to 1 as soon as the circle is complete, so the next press is taken as a
    // new first point.
    EXPECT_EQ(s().whichThreePointCirclePoint, 1);
    EXPECT_FALSE(s().drawing3PointCircle);
    EXPECT_TRUE(s().moveResultString);
    f.click({500, 400});
    EXPECT_EQ(s().measurementArray.size(), 1u);
}

TEST_F(Gestures, ThreePointsOnOneLineMakeNoCircle) {
    f.model.setMeasurementMode(7);
    f.click({100, 100});
    f.click({200, 100});
    // The third point has the same y as the other two, so no finite circle passes through them.
    f.stroke({300, 100}, {300, 100});
    EXPECT_FALSE(s().resultString);
    EXPECT_TRUE(s().activeMeasurement.isEmpty());
    f.click({500, 400});
    EXPECT_TRUE(s().measurementArray.empty());
    // No number is used up, so the next measurement is still the first.
    EXPECT_EQ(s().measurementNumber, 0);
}

TEST_F(Gestures, PolygonIsClosedByAControlClick) {
    f.model.setMeasurementMode(8);
    f.stroke({100, 100}, {200, 100});
    // After the first side the press position is ignored and each side starts at the previous
    // vertex. That makes three sides of 100 px, 3 * 1.1 = 3.3 mm so far.
    f.stroke({400, 400}, {200, 200});
    f.stroke({400, 400}, {100, 200});
    EXPECT_EQ(s().continuousLinePolygonCount, 3);
    EXPECT_NEAR(s().continuousLinePolygonTotal, 3.3f, 1e-5);
    EXPECT_FALSE(s().moveResultString);
    f.controlClick({100, 200});
    EXPECT_TRUE(s().lassoPolygonPathClosed);
    EXPECT_TRUE(s().moveResultString);
    // Closing adds the fourth side, which brings the perimeter to 4.4 mm. The area is 1.1 * 1.1 =
    // 1.21.
    EXPECT_EQ(resultText(), QStringLiteral("A=1.210 mm² P=4.400 mm"));
    f.click({500, 20});
    ASSERT_EQ(s().measurementArray.size(), 1u);
    EXPECT_EQ(record(0).measurement.boundingRect(), QRectF(100, 100, 100, 100));
}

TEST_F(Gestures, AModeChangeClosesAndCommitsAnOpenPolygon) {
    f.model.setMeasurementMode(8);
    f.stroke({100, 100}, {200, 100});
    f.stroke({400, 400}, {100, 200});
    f.model.setMeasurementMode(1);
    // The area is a count of lattice points: 100 + 99 + ... + 1 = 5050, divided by (1.8181819 *
    // 50) squared, gives 0.611. Half of the square would give 0.605.
    ASSERT_EQ(s().measurementArray.size(), 1u);
    // Triangle (100,100) (200,100) (100,200): rows of 100 - j lattice points.
    EXPECT_TRUE(record(0).resultsText.text.startsWith(QStringLiteral("A=0.611 mm²")));
    // The text keeps its first place, 3 px beyond the last vertex (100,200), because the change of
    // mode commits it without a chance to move it.
    EXPECT_EQ(record(0).resultsPosition, QPointF(103, 203));
    EXPECT_FALSE(s().moveResultString);
    EXPECT_TRUE(s().lassoPolygonPathClosed);
}

TEST_F(Gestures, APolygonStartVertexWithoutASideStartsAgain) {
    f.model.setMeasurementMode(8);
    // A click sets a start vertex but no side. The next press replaces it, so (50,50) must not
    // appear in the path.
    f.click({50, 50});
    f.stroke({100, 100}, {200, 100});
    EXPECT_EQ(s().polygonStartPoint, QPointF(100, 100));
    EXPECT_EQ(testing::elementPoints(s().tmpPath), (std::vector<QPointF>{{100, 100}, {200, 100}}));
    // A control-click on a start vertex alone drops it.
    ModelFixture g;
    g.model.setMeasurementMode(8);
    g.click({50, 50});
    g.controlClick({50, 50});
    EXPECT_TRUE(g.state().lassoPolygonPathClosed);
    EXPECT_FALSE(g.state().moveResultString);
    EXPECT_FALSE(g.state().ignoreMouseEvent);
}

TEST_F(Gestures, FreehandAreaClosesItselfAtTheRelease) {
    f.model.setMeasurementMode(9);
    f.press({100, 100});
    for (const QPointF& p : {QPointF(200, 100), QPointF(200, 200), QPointF(100, 200)})
        f.model.mouseDragged(p);
    // While the outline is open it has no area to show. The text appears when the release closes
    // it.
    EXPECT_FALSE(s().resultString && s().resultString->text.trimmed().size() > 0);
    f.model.mouseUp({100, 200});
    EXPECT_TRUE(s().lassoPolygonPathClosed);
    EXPECT_EQ(resultText(), QStringLiteral("A=1.210 mm²"));
    EXPECT_TRUE(s().moveResultString);
    EXPECT_FALSE(s().activateGuidelines);
}

TEST_F(Gestures, ControlClickCommitsAWaitingResultOfASingleStepMode) {
    // In these modes a single stroke completes the measurement, so there is a waiting result for
    // the control-click to commit.
    for (int mode : {1, 5, 6, 9}) {
        ModelFixture g;
        g.model.setMeasurementMode(mode);
        g.stroke({100, 100}, {150, 130});
        ASSERT_TRUE(g.state().moveResultString) << mode;
        g.controlClick({300, 300});
        EXPECT_EQ(g.state().measurementArray.size(), 1u) << mode;
        EXPECT_FALSE(g.state().ignoreMouseEvent) << mode;
        // Another control-click finds nothing to end and stores nothing.
        g.controlClick({300, 300});
        EXPECT_EQ(g.state().measurementArray.size(), 1u) << mode;
    }
}

TEST_F(Gestures, AControlClickInADrawingToolKeepsAWaitingResult) {
    f.model.setMeasurementMode(1);
    f.stroke({100, 100}, {130, 140});
    f.model.setDrawingMode(2);
    // The waiting result outlives the switch to a drawing tool and ends up stored once. The
    // control-click itself draws nothing.
    f.controlClick({300, 300});
    ASSERT_EQ(s().measurementArray.size(), 1u);
    EXPECT_EQ(record(0).resultsText.text, QStringLiteral("0.550 mm"));
    EXPECT_TRUE(s().drawingPathArray.empty());
}

TEST_F(Gestures, WithoutAScaleALineHasNoText) {
    // A model of its own is built here because the fixture's already has a scale. The host is
    // declared first, as the model keeps a pointer to it.
    testing::RecordingHost host;
    MeasurementModel unscaled(&host, testing::fixedMeasurer());
    unscaled.setMeasurementImageSize({640, 480});
    unscaled.setMeasurementMode(1);
    unscaled.mouseDown({100, 100}, false);
    unscaled.mouseDragged({130, 140});
    // Counting pixels needs no scale, only the conversion to a length does.
    EXPECT_EQ(unscaled.numberOfMeasuredPixels(), 50.0f);
    EXPECT_FALSE(unscaled.state().resultString);
    unscaled.mouseUp({130, 140});
    // The measurement is still committed by the next press, just with an empty text.
    unscaled.mouseDown({400, 400}, false);
    ASSERT_EQ(unscaled.state().measurementArray.size(), 1u);
    EXPECT_TRUE(unscaled.state().measurementArray[0].resultsText.text.isEmpty());
}

TEST_F(Gestures, APressWithoutADragStoresNothing) {
    for (int mode = 1; mode <= 9; ++mode) {
        ModelFixture g;
        g.model.setMeasurementMode(mode);
        g.click({100, 100});
        EXPECT_FALSE(g.state().validMeasurementStarted) << mode;
        EXPECT_FALSE(g.state().moveResultString) << mode;
        // A change of mode finishes whatever chain is open, so this also shows that a single point
        // is not turned into a record.
        g.model.setMeasurementMode(1);
        EXPECT_TRUE(g.state().measurementArray.empty()) << mode;
    }
}

TEST_F(Gestures, CalibrationLineIsMeasuredButNeverPlaced) {
    f.model.setCalibratingDistance(true);
    f.model.setMeasurementMode(1);
    f.click({100, 100});
    // Zero pixels is what the calibration controller takes as not measured, so a click must not
    // leave an older length behind.
    EXPECT_EQ(f.model.numberOfMeasuredPixels(), 0.0f);
    EXPECT_FALSE(s().ignoreMouseEvent);
    f.stroke({100, 100}, {130, 140});
    EXPECT_EQ(f.model.numberOfMeasuredPixels(), 50.0f);
    ASSERT_TRUE(s().resultString);
    // The result exists but its text is empty, since the scale is the very thing being determined.
    EXPECT_TRUE(s().resultString->text.isEmpty());
    // The line does not wait for placement, so the user can draw it again at once and nothing is
    // stored.
    EXPECT_FALSE(s().moveResultString);
    EXPECT_FALSE(s().ignoreMouseEvent);
    EXPECT_TRUE(s().activelyMeasuring);
    EXPECT_TRUE(s().measurementArray.empty());

    // After the calibration a line measures normally.
    f.model.setCalibratingDistance(false);
    f.stroke({100, 100}, {130, 140});
    EXPECT_TRUE(s().moveResultString);
}

TEST_F(Gestures, UndoOfAWaitingResultRemovesExactlyIt) {
    f.model.setMeasurementMode(1);
    f.stroke({10, 10}, {40, 50});
    f.click({300, 300});
    // One measurement is stored by now and this one is still waiting. Undo has to drop the waiting
    // one and leave the stored one untouched.
    f.stroke({100, 100}, {130, 140});
    f.model.clearPreviousMeasurement();
    ASSERT_EQ(s().measurementArray.size(), 1u);
    // The survivor is the first line: its end (40,50) plus the 3 px offset.
    EXPECT_EQ(record(0).resultsPosition, QPointF(43, 53));
    EXPECT_EQ(s().measurementNumber, 1);
    EXPECT_FALSE(s().moveResultString);
    EXPECT_TRUE(s().activeMeasurement.isEmpty());
}

TEST_F(Gestures, UndoAndClearEndOpenChains) {
    f.model.setMeasurementMode(8);
    f.stroke({100, 100}, {200, 100});
    f.model.clearPreviousMeasurement();
    // Undo in the middle of a polygon ends the whole chain, not just its last side. The next press
    // then starts a new polygon.
    EXPECT_TRUE(s().lassoPolygonPathClosed);
    EXPECT_FALSE(s().ignoreMouseEvent);
    f.stroke({300, 300}, {350, 300});
    EXPECT_EQ(s().polygonStartPoint, QPointF(300, 300));

    f.model.setMeasurementMode(7);
    f.click({10, 10});
    f.model.clearAllMeasurements();
    // The point counter goes back to 1, or the next click would be taken as the second point of a
    // circle whose first is gone.
    EXPECT_EQ(s().whichThreePointCirclePoint, 1);
    EXPECT_FALSE(s().drawing3PointCircle);
    EXPECT_TRUE(s().measurementArray.empty());
}

TEST_F(Gestures, NoToolMeansNoMeasurement) {
    // A tool is chosen first, so that setting both modes to 0 really has something to switch off.
    f.model.setMeasurementMode(1);
    f.model.setDrawingMode(0);
    f.model.setMeasurementMode(0);
    EXPECT_EQ(s().currentToolMode, 0);
    f.stroke({100, 100}, {200, 200});
    EXPECT_FALSE(s().activelyMeasuring);
    EXPECT_FALSE(s().moveResultString);
    EXPECT_FALSE(f.model.markImageAsChanged());
}

TEST_F(Gestures, GuideLinesStandAcrossTheMeasuredLine) {
    f.model.setMeasurementImageSize({640, 480});
    f.model.setMeasurementMode(1);
    f.press({100, 100});
    f.model.mouseDragged({200, 100});
    EXPECT_TRUE(s().activateGuidelines);
    // For a horizontal line the guides are vertical and pass through its ends. They reach 160 px
    // to each side of y = 100, from -60 to 260, and may leave the picture.
    EXPECT_EQ(s().startGuidelinePath.boundingRect(), QRectF(100, -60, 0, 320));
    EXPECT_EQ(s().endGuidelinePath.boundingRect(), QRectF(200, -60, 0, 320));
    f.model.mouseUp({200, 100});
    // Guides are a help while dragging, so the release switches them off and they do not stay over
    // the result.
    EXPECT_FALSE(s().activateGuidelines);
}

} // namespace
} // namespace kelvarion

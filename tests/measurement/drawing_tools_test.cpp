/*
 * Drives the measurement model with pointer events and checks the drawn shapes, the text label,
 * the timestamp and what the view is told. A stroke becomes a numbered record at the release, with
 * the colour and line width set at that time, and undo takes the last one back. A press on a
 * visible label is claimed by the label before any tool sees it. The model calls a recording host
 * instead of a real view, so redraws, cursor changes and pointer actions can be counted.
 */
#include "measurement/measurement_model.h"
#include "measurement_test_support.h"

#include <gtest/gtest.h>

namespace kelvarion {
namespace {

using testing::ModelFixture;

TEST(DrawingTools, EachModeShapesItsStrokeAndNumbersTheRecords) {
    ModelFixture f;
    f.model.setDrawingMode(1);
    f.press({10, 10});
    f.model.mouseDragged({20, 10});
    f.model.mouseDragged({20, 20});
    EXPECT_TRUE(f.state().activelyDrawingPath);
    f.model.mouseUp({20, 20});
    ASSERT_EQ(f.state().drawingPathArray.size(), 1u);
    const DrawingRecord& freehand = f.state().drawingPathArray[0];
    EXPECT_EQ(freehand.pathNumber, 1);
    // The release at the last dragged point adds no fourth point, so a freehand path holds the
    // press and the two drags.
    EXPECT_EQ(testing::elementPoints(freehand.drawingPath),
              (std::vector<QPointF>{{10, 10}, {20, 10}, {20, 20}}));
    EXPECT_FALSE(f.state().activelyDrawingPath);
    EXPECT_TRUE(f.model.markImageAsChanged());

    f.model.setDrawingMode(2);
    // Mode 2 keeps just the press and the end point, however many drags lie between.
    f.stroke({100, 100}, {150, 120});
    EXPECT_EQ(testing::elementPoints(f.state().drawingPathArray[1].drawingPath),
              (std::vector<QPointF>{{100, 100}, {150, 120}}));

    f.model.setDrawingMode(3);
    // The stroke runs towards smaller coordinates. Its bounding rectangle still comes out with
    // positive sides: from (200,200) to (160,180) it starts at (160,180) and measures 40 by 20.
    f.stroke({200, 200}, {160, 180});
    EXPECT_EQ(f.state().drawingPathArray[2].drawingPath.boundingRect(), QRectF(160, 180, 40, 20));

    // Width and colour are copied into the record, so they have to be set before the stroke.
    f.model.setDrawingLineWidth(7);
    f.model.setDrawingToolsColor(Qt::green);
    f.model.setDrawingMode(4);
    f.stroke({300, 300}, {320, 340});
    const DrawingRecord& rectangle = f.state().drawingPathArray[3];
    EXPECT_EQ(rectangle.drawingPath.boundingRect(), QRectF(300, 300, 20, 40));
    // One counter serves the four modes, so the rectangle is number 4 although it is the first of
    // its kind.
    EXPECT_EQ(rectangle.pathNumber, 4);
    EXPECT_EQ(rectangle.drawingLineWidth, 7.0f);
    EXPECT_EQ(rectangle.drawingLineColor, QColor(Qt::green));
}

TEST(DrawingTools, UndoRemovesTheLastAndClearAllKeepsTheNumbering) {
    ModelFixture f;
    f.model.setDrawingMode(2);
    for (int i = 0; i < 3; ++i)
        f.stroke({10.0 * i, 0}, {10.0 * i, 50});
    f.model.clearPreviousDrawingPath();
    ASSERT_EQ(f.state().drawingPathArray.size(), 2u);
    EXPECT_EQ(f.state().drawingPathArray.back().pathNumber, 2);
    // Undo hands the number back, so the next stroke would be 3 again and the numbering has no
    // gap.
    EXPECT_EQ(f.state().drawingPathNumber, 2);
    // The current path must be emptied too, or the undone shape would still be there to draw.
    EXPECT_TRUE(f.state().activeDrawingPath.isEmpty());

    // A frame half the picture's size makes the scale visible: 640 / 320 and 480 / 240 are both 2.
    f.host.frame = QSizeF(320, 240);
    f.model.clearAllDrawingPaths();
    EXPECT_TRUE(f.state().drawingPathArray.empty());
    // Unlike undo, clearing does not turn the counter back. The stroke that follows therefore
    // becomes number 3 in an empty list.
    EXPECT_EQ(f.state().drawingPathNumber, 2);
    // Clearing resets the view-to-picture scale from the view's frame.
    EXPECT_EQ(f.state().transformFreehandPath, QTransform::fromScale(2, 2));

    f.stroke({0, 0}, {5, 5});
    EXPECT_EQ(f.state().drawingPathArray.back().pathNumber, 3);
}

TEST(DrawingTools, OnlyADrawnStrokeBecomesARecord) {
    // A click without a drag added the last shape again, hidden under the next number.
    ModelFixture f;
    f.model.setDrawingMode(2);
    f.stroke({10, 10}, {60, 10});
    EXPECT_TRUE(f.model.markImageAsChanged());
    // The mark left by the real stroke is cleared, so a mark found after the clicks could only
    // come from them.
    f.model.clearMarkImageAsChanged();
    for (int mode : {1, 2, 3, 4}) {
        f.model.setDrawingMode(mode);
        f.click({100, 100});
    }
    EXPECT_EQ(f.state().drawingPathArray.size(), 1u);
    EXPECT_EQ(f.state().drawingPathNumber, 1);
    // Nothing was drawn, so the picture has not changed.
    EXPECT_FALSE(f.model.markImageAsChanged());
    // One undo empties the list, which shows that the four clicks left no hidden records on top of
    // the stroke.
    f.model.clearPreviousDrawingPath();
    EXPECT_TRUE(f.state().drawingPathArray.empty());

    // After an undo nothing is current, and a click adds nothing either.
    f.click({5, 5});
    EXPECT_TRUE(f.state().drawingPathArray.empty());
    EXPECT_EQ(f.state().drawingPathNumber, 0);
}

TEST(DrawingTools, APressOnAShownLabelDragsItAndDrawsNothing) {
    // Tool 1 presses the label with a drawing tool that already has a record, tool 2 with a
    // measuring tool. In both the record counts must stay as they were.
    for (int tool : {1, 2}) {
        ModelFixture f;
        f.model.setTextLabelString(QStringLiteral("Label"));
        f.model.setDrawTextLabelString(true);
        f.model.setTextLabelPosition({0, 30});
        if (tool == 1) {
            f.model.setDrawingMode(2);
            f.stroke({300, 300}, {350, 300});
        } else {
            f.model.setMeasurementMode(1);
        }
        const auto drawings = f.state().drawingPathArray.size();
        const auto measurements = f.state().measurementArray.size();

        // The label starts at (0,30), so (5,35) lies inside it. Dragging to (25,45) moves it by
        // (20,10) to (20,40): the distance from the press counts, not the pointer position itself.
        f.press({5, 35});
        EXPECT_TRUE(f.state().enableTextStringDrag);
        // Grabbing the label makes one push on the host and the release one pop. The two must
        // balance, or the cursor would stay changed after the drag.
        EXPECT_EQ(f.host.pushes, 1);
        f.model.mouseDragged({15, 40});
        f.model.mouseDragged({25, 45});
        f.model.mouseUp({25, 45});

        EXPECT_EQ(f.state().textLabelPosition, QPointF(20, 40));
        EXPECT_EQ(f.state().textLabelStringRect.topLeft(), QPointF(20, 40));
        EXPECT_EQ(f.host.pops, 1);
        EXPECT_FALSE(f.state().enableTextStringDrag);
        EXPECT_EQ(f.state().drawingPathArray.size(), drawings);
        EXPECT_EQ(f.state().measurementArray.size(), measurements);
        EXPECT_FALSE(f.state().activelyMeasuring);
    }
}

TEST(DrawingTools, AHiddenTextIsNeitherDraggedNorGivenAHandCursor) {
    ModelFixture f;
    f.model.setTextLabelString(QStringLiteral("Label"));
    EXPECT_FALSE(f.state().drawTextLabelCursor);
    f.model.setMeasurementMode(1);
    // The hidden label would cover this point near the origin. As it is not shown, the press goes
    // to the measuring tool.
    f.press({5, 5});
    EXPECT_FALSE(f.state().enableTextStringDrag);
    EXPECT_TRUE(f.state().measurementPermitted);
    f.model.mouseUp({5, 5});

    f.model.setDrawTextLabelString(true);
    EXPECT_TRUE(f.state().drawTextLabelCursor);
    f.model.setDrawTextLabelString(false);
    EXPECT_FALSE(f.state().drawTextLabelCursor);
    // A font change re-makes the hidden label without giving it a cursor area.
    f.model.setFontAttributes(QFont(QStringLiteral("DejaVu Sans"), 20), TextAttributeKey::Font);
    EXPECT_FALSE(f.state().drawTextLabelCursor);
    EXPECT_EQ(f.state().textLabelString.attributes.font.pixelSize(), 20);
}

TEST(DrawingTools, UndoAndClearOnAFreshViewChangeNothing) {
    ModelFixture f;
    // Building the model may already have asked for redraws, so the count starts again from zero
    // here.
    f.host.redraws = 0;
    f.model.clearPreviousMeasurement();
    f.model.clearAllMeasurements();
    f.model.clearPreviousDrawingPath();
    f.model.clearAllDrawingPaths();
    EXPECT_FALSE(f.model.markImageAsChanged());
    EXPECT_EQ(f.state().measurementNumber, 0);
    EXPECT_EQ(f.host.redraws, 0);
}

TEST(DrawingTools, PointerMovementTellsTheMagnifierAndTheCommentField) {
    ModelFixture f;
    f.model.mouseMoved({0, 0});
    f.model.mouseMoved({639, 479});
    ASSERT_EQ(f.host.magnifierRects.size(), 2u);
    // The magnified area is 120 by 90 and centred on the pointer: (0,0) gives -60 and -45. It is
    // not clipped at the picture's edge.
    EXPECT_EQ(f.host.magnifierRects[0], QRectF(-60, -45, 120, 90));
    EXPECT_EQ(f.host.magnifierRects[1], QRectF(579, 434, 120, 90));
    f.model.mouseMoved({640, 100});
    f.model.mouseMoved({-1, 100});
    f.model.mouseMoved({100, 100});
    f.model.mouseMoved({101, 100});
    // Entering the picture is reported once, so the moves to (639,479) and (101,100) add nothing.
    // Each move outside sends a removal, which is why it appears twice. Coordinates 0 to 639 count
    // as inside, 640 does not.
    EXPECT_EQ(f.host.actions, (QStringList{"AddTextEntryComment", "RemoveTextEntryComment",
                                           "RemoveTextEntryComment", "AddTextEntryComment"}));

    ModelFixture live;
    live.model.setLiveViewMode(true);
    live.model.mouseMoved({10, 10});
    live.model.mouseMoved({-10, 10});
    // In live view the comment field is left alone, while the magnifier still follows the pointer
    // inside the picture.
    EXPECT_TRUE(live.host.actions.isEmpty());
    EXPECT_EQ(live.host.magnifierRects.size(), 1u);
}

TEST(DrawingTools, TextsAreMadeMovedAndShown) {
    ModelFixture f;
    f.model.setTextLabelPosition({0, 30});
    // The argument is an offset added to the current position: two calls with 30 give 60.
    f.model.setTextLabelPosition({0, 30});
    EXPECT_EQ(f.state().textLabelPosition, QPointF(0, 60));

    f.model.addTimeStamp(QStringLiteral("20240828_153012345"));
    // The trailing milliseconds are dropped. The 19 characters left are 6 wide each in the test's
    // text measurer, hence the width of 114.
    EXPECT_EQ(f.state().timestampString.text, QStringLiteral("2024-08-28 15:30:12"));
    EXPECT_EQ(f.state().timestampStringRect, QRectF(0, 0, 6 * 19, 14));
    // A stamp too short to hold a full time is ignored and the earlier text stays.
    f.model.addTimeStamp(QStringLiteral("20240828_15301"));
    EXPECT_EQ(f.state().timestampString.text, QStringLiteral("2024-08-28 15:30:12"));
    EXPECT_FALSE(f.model.markImageAsChanged());
    EXPECT_FALSE(f.state().addTimestampCursor);

    f.model.setDrawTimestamp(true);
    // Only a shown timestamp changes the picture. Setting its text while it is hidden, or hiding
    // it again, leaves the mark unset.
    EXPECT_TRUE(f.model.markImageAsChanged());
    EXPECT_TRUE(f.state().addTimestampCursor);
    f.model.clearMarkImageAsChanged();
    f.model.setDrawTimestamp(false);
    EXPECT_FALSE(f.model.markImageAsChanged());
    EXPECT_FALSE(f.state().addTimestampCursor);

    f.model.setTimeStampColor(Qt::yellow);
    f.model.setDrawTimestamp(true);
    // A colour set while the stamp is already shown has to reach the existing text, not just the
    // next one.
    f.model.setTimeStampColor(Qt::cyan);
    EXPECT_EQ(f.state().timestampString.attributes.foreground, QColor(Qt::cyan));
}

} // namespace
} // namespace kelvarion

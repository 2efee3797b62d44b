// The pointer gestures of MeasurementModel: tool presses, drags and releases, the measuring steps
// of the nine measurement modes, the two-step commit and the measured values.
#include "measurement/measurement_model.h"
#include "measurement/measurement_values.h"
#include "measurement/path_geometry.h"
#include "measurement/result_texts.h"
#include "platform/notification_names.h"

#include <cmath>
#include <limits>

namespace kelvarion {

namespace {

// The order and the numbers matter. setMeasurementMode takes the range from kLine to kFreehandArea
// as "a measuring tool is on", and updateMeasurementValues returns without a value outside it, so
// a new mode must keep the range free of gaps and move its ends.
enum Mode : int {
    kLine = 1,
    kContinuousLine = 2,
    kThreePointAngle = 3,
    kTwoLineAngle = 4,
    kRadiusCircle = 5,
    kDiameterCircle = 6,
    kThreePointCircle = 7,
    kPolygon = 8,
    kFreehandArea = 9,
};

// NSPointInRect: the lower and left edges are inside, the upper and right ones outside.
bool pointInRect(const QPointF& p, const QRectF& r) {
    // A rectangle of zero or negative size contains no point, so a result without text can't be
    // grabbed.
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// Pixel range of the picture: a width of 640 accepts x from 0 up to, but not including, 640. With
// no picture size nothing is inside.
bool insidePicture(const QPointF& p, const MeasurementState& s) {
    return p.x() >= 0 && p.x() < s.currentImageWidth && p.y() >= 0 && p.y() < s.currentImageHeight;
}

} // namespace

// The result text is left out on purpose of this test: it has its own flag,
// enableResultStringDrag, and its own branch in the press and the drag.
bool MeasurementModel::anyTextDragFlag() const {
    return s_.enableTimestampStringDrag || s_.enableTextStringDrag ||
           s_.enableTextSecondStringDrag || s_.enableTextCommentStringDrag;
}

// ---- Pointer ----

void MeasurementModel::mouseMoved(const QPointF& p) {
    if (insidePicture(p, s_)) {
        // The rectangle is 120 by 90 around the pointer: at (200, 100) it starts at (140, 55).
        if (host_)
            host_->setMagnifyingGlassDisplayRect(QRectF(p.x() - 60, p.y() - 45, 120, 90));
        // The flag is set by moves outside the picture, so the add notification goes out once on
        // the way back in and not with each further move inside.
        if (s_.displayTextCommentEntryField && !s_.liveViewMode) {
            if (host_)
                host_->postCommentTextFieldAction(QString::fromLatin1(names::kAddTextEntryComment));
            s_.displayTextCommentEntryField = false;
        }
    } else if (!s_.liveViewMode) {
        s_.displayTextCommentEntryField = true;
        if (host_)
            host_->postCommentTextFieldAction(QString::fromLatin1(names::kRemoveTextEntryComment));
    }
}

// The press decides what the following drag and release work on. The order of precedence is:
// control-click, a waiting result, a text label under the pointer, then the active tool. Each of
// the first ones returns or commits before the next is tried.
void MeasurementModel::mouseDown(const QPointF& p, bool controlKey) {
    s_.lastMouseDownLocation = p;
    // Text drags move by the step since the last event, so the first step must be counted from the
    // press.
    s_.previousMouseDragPosition = p;
    // A label that isn't drawn keeps the false that the last release left in its flag, so a stale
    // rectangle can't catch the press.
    if (s_.drawTimeStamp)
        s_.enableTimestampStringDrag = pointInRect(p, s_.timestampStringRect);
    if (s_.drawTextLabel)
        s_.enableTextStringDrag = pointInRect(p, s_.textLabelStringRect);
    if (s_.drawTextSecondLabel)
        s_.enableTextSecondStringDrag = pointInRect(p, s_.textLabelSecondStringRect);
    if (s_.drawTextComment)
        s_.enableTextCommentStringDrag = pointInRect(p, s_.textCommentStringRect);

    if (controlKey) {
        controlClick();
        return;
    }
    // The release acts on these flags. Clearing them here means that a press which shapes nothing
    // also records nothing when the button comes up.
    s_.drawingPermitted = false;
    s_.measurementPermitted = false;
    s_.validMeasurementStarted = false;
    s_.drawingStrokeShaped = false;

    // A finished measurement is still waiting for its text to be placed. A press on the text
    // starts moving it; a press elsewhere commits the measurement and then goes on as an ordinary
    // press, so one click both commits and starts the next shape.
    if (s_.moveResultString) {
        if (pointInRect(p, s_.resultStringRect)) {
            // Makes the release reach endMeasuringStep, whose second finalizing call commits the
            // measurement at the place the text was dragged to.
            s_.validMeasurementStarted = true;
            s_.enableResultStringDrag = true;
            if (host_)
                host_->pushClosedHandCursor();
            return;
        }
        // The old release point is passed rather than the new press, because a continuous line
        // takes its next segment from there.
        finializeMeasurePath(s_.lastMouseUpLocation);
    }
    if (anyTextDragFlag()) {
        if (host_)
            host_->pushClosedHandCursor();
        return;
    }
    if (s_.currentToolMode == 1) {
        // The picture changes with the stroke's record at the release, not with the press.
        if (s_.drawingMode == 1)
            s_.activeDrawingPath = QPainterPath(p);
        s_.drawingPermitted = true;
        s_.activelyDrawingPath = true;
    } else if (s_.currentToolMode == 2) {
        startMeasurement(p);
    }
}

// A control-click finishes a continuous line or closes a polygon at its release. A result that
// waits in another mode is committed where it stands rather than dropped.
void MeasurementModel::controlClick() {
    // Without the measuring tool there is no chain to end, so a pending result is committed and
    // the release has no control-click to finish.
    const bool measuring = s_.currentToolMode == 2;
    if (!measuring) {
        commitPendingResult();
        return;
    }
    bool endsChain = false;
    // Here the last segment is not committed yet: finalizeContinuousLine does that at the release,
    // together with the total. Whether a chain ends must be worked out before the flags below are
    // cleared, since it is read from them.
    if (s_.measurementMode == kContinuousLine) {
        endsChain = s_.continuousLineHasStarted || s_.continuousLineSegmentPending;
    } else {
        commitPendingResult();
        if (s_.measurementMode == kPolygon)
            endsChain = !s_.lassoPolygonPathClosed;
    }
    s_.controlClickInProgress = true;
    s_.controlClickEndsChain = endsChain;
    s_.ignoreMouseEvent = true;
    // With the started flags down, the next plain press begins a new chain instead of continuing
    // this one.
    s_.continuousLineHasStarted = false;
    s_.polygonHasStarted = false;
    s_.moveResultString = false;
    s_.continuousLineInComplete = false;
    cursorRectsChanged();
}

void MeasurementModel::endControlClick(const QPointF& p) {
    // Copied first because the shared flags are cleared before the chain is finished. Each way out
    // of this method also lifts ignoreMouseEvent, directly or through finalizeContinuousLine or
    // closePolygon; otherwise the next release would be taken for an intermediate step.
    const bool endsChain = s_.controlClickEndsChain;
    s_.controlClickInProgress = false;
    s_.controlClickEndsChain = false;
    if (endsChain && s_.measurementMode == kContinuousLine) {
        finalizeContinuousLine();
        redraw();
        return;
    }
    if (endsChain && s_.measurementMode == kPolygon) {
        // The count rises when a side is released, so zero means that there is a start vertex and
        // nothing else.
        if (s_.continuousLinePolygonCount > 0) {
            closePolygon(p);
        } else {
            // A start vertex without a side is no polygon.
            s_.tmpPath = QPainterPath();
            s_.lassoPolygonPathClosed = true;
            s_.ignoreMouseEvent = false;
            s_.activelyMeasuring = false;
            redraw();
        }
        return;
    }
    s_.ignoreMouseEvent = false;
}

void MeasurementModel::mouseDragged(const QPointF& p) {
    if (insidePicture(p, s_) && host_)
        host_->setMagnifyingGlassDisplayRect(QRectF(p.x() - 60, p.y() - 45, 120, 90));
    // The waiting result comes first, then the tool that the press permitted, and the text labels
    // last. The tool branches leave previousMouseDragPosition alone because their shapes are built
    // from the press point or from stored vertices.
    if (s_.moveResultString && s_.enableResultStringDrag) {
        setResultstPosition(p - s_.previousMouseDragPosition);
        // Without this update each event would add the whole distance since the press again.
        s_.previousMouseDragPosition = p;
        redraw();
        return;
    }
    if (s_.currentToolMode == 1 && s_.drawingPermitted && !s_.clearAllDrawingPaths) {
        shapeDrawing(p);
        redraw();
        return;
    }
    if (s_.currentToolMode == 2 && s_.measurementPermitted && !s_.clearAllMeasurements) {
        shapeMeasurement(p);
        redraw();
        return;
    }
    const QPointF d = p - s_.previousMouseDragPosition;
    // Where labels overlap, several flags can be set by one press. The chain moves just the first
    // match, so the texts don't stick together.
    if (s_.enableTextStringDrag)
        setTextLabelPosition(d);
    else if (s_.enableTextSecondStringDrag)
        setTextLabelSecondPosition(d);
    else if (s_.enableTextCommentStringDrag)
        setTextCommentPosition(d);
    else if (s_.enableTimestampStringDrag)
        setTimestampPosition(d);
    s_.previousMouseDragPosition = p;
    redraw();
}

void MeasurementModel::shapeDrawing(const QPointF& p) {
    const QPointF d = s_.lastMouseDownLocation;
    // The minimum and the absolute difference allow a drag in any direction: from (50, 40) to (20,
    // 60) the box starts at (20, 40) and is 30 by 20.
    const QRectF box(std::min(d.x(), p.x()), std::min(d.y(), p.y()), std::abs(d.x() - p.x()),
                     std::abs(d.y() - p.y()));
    // Mode 1 extends the path begun by the press; the others rebuild theirs from the press point
    // with each event. An unknown mode returns before the shaped flag is set, so its release adds
    // no record.
    switch (s_.drawingMode) {
    case 1:
        s_.activeDrawingPath.lineTo(p);
        break;
    case 2:
        s_.activeDrawingPath = linePath(d, p);
        break;
    case 3:
        s_.activeDrawingPath = QPainterPath();
        s_.activeDrawingPath.addEllipse(box);
        break;
    case 4:
        s_.activeDrawingPath = QPainterPath();
        s_.activeDrawingPath.addRect(box);
        break;
    default:
        return;
    }
    s_.drawingStrokeShaped = true;
}

// Finishes the stroke, the control-click or the measuring step that the press began, then clears
// the flags of the press. The clearing has to come last, as the steps before it still read them.
void MeasurementModel::mouseUp(const QPointF& p) {
    if (s_.currentToolMode == 1) {
        s_.activelyDrawingPath = false;
        // Only a stroke this press drew is a drawing: a click or a text drag adds none.
        if (!s_.clearAllDrawingPaths && s_.drawingStrokeShaped) {
            s_.markImageAsChanged = true;
            ++s_.drawingPathNumber;
            s_.drawingPathArray.push_back(
                {s_.drawingPathNumber, s_.drawingLineWidth, s_.drawingColor, s_.activeDrawingPath});
        }
    }
    if (s_.controlClickInProgress) {
        if (s_.currentToolMode == 2)
            endControlClick(p);
        // Cleared here as well for a tool that was changed between press and release, when
        // endControlClick is not called.
        s_.controlClickInProgress = false;
        s_.controlClickEndsChain = false;
    } else if (s_.currentToolMode == 2) {
        // The flag is set by a drag that shaped something or by grabbing the waiting result. A
        // plain click gets past it, except that a calibration press has to give back the
        // ignoreMouseEvent it set.
        if (s_.validMeasurementStarted)
            endMeasuringStep(p);
        else if (s_.calibratingDistance && s_.measurementMode == kLine)
            s_.ignoreMouseEvent = false;
    }
    // Must run before the drag flags are cleared below, since they tell whether a closed hand may
    // be on the cursor stack.
    if (anyTextDragFlag() || s_.enableResultStringDrag) {
        if (host_)
            host_->popCursor();
        cursorRectsChanged();
    }
    s_.activateGuidelines = false;
    s_.enableTimestampStringDrag = false;
    s_.enableTextStringDrag = false;
    s_.enableTextSecondStringDrag = false;
    s_.enableTextCommentStringDrag = false;
    s_.enableResultStringDrag = false;
    s_.drawingPermitted = false;
    s_.measurementPermitted = false;
    s_.drawingStrokeShaped = false;
}

// ---- Measuring steps ----

void MeasurementModel::setMeasurementMode(int mode) {
    // Open work is finished before measurementMode changes, because finializeMeasurePath picks its
    // steps by the old mode. The incomplete flag sends a continuous line to
    // finalizeContinuousLine, which also adds its total.
    if (s_.moveResultString || !s_.lassoPolygonPathClosed || s_.continuousLineHasStarted) {
        if (s_.continuousLineHasStarted)
            s_.continuousLineInComplete = true;
        else if (!s_.lassoPolygonPathClosed)
            s_.ignoreMouseEvent = true;
        finializeMeasurePath(s_.lastMouseUpLocation);
        // An outline closed just now waits for placement; the mode change commits it.
        if (s_.moveResultString)
            finializeMeasurePath(s_.lastMouseUpLocation);
    }
    s_.ignoreMouseEvent = false;
    s_.continuousLineHasStarted = false;
    s_.polygonHasStarted = false;
    s_.moveResultString = false;
    s_.continuousLineInComplete = false;
    s_.measurementMode = mode;
    // Mode 0 is the windows' "no tool".
    s_.currentToolMode = mode >= kLine && mode <= kFreehandArea ? 2 : 0;
}

// An angle or three-point circle kept across a change of mode continues only until another mode
// measures: that one reuses the accumulated path and the vertex.
void MeasurementModel::dropChainsOfOtherModes(int mode) {
    // Both angle modes share the started flag, so switching between these two keeps the first
    // stroke.
    if (mode != kThreePointAngle && mode != kTwoLineAngle)
        s_.angleHasStarted = false;
    if (mode != kThreePointCircle) {
        s_.whichThreePointCirclePoint = 1;
        s_.drawing3PointCircle = false;
    }
}

// Prepares the state for one press. For the modes with several strokes it tells the first press,
// which resets the chain, from a later one, which continues it. The shape itself is made by
// shapeMeasurement when the pointer is dragged.
void MeasurementModel::startMeasurement(const QPointF& p) {
    s_.markImageAsChanged = true;
    s_.activateGuidelines = true;
    s_.startGuidelinePath = QPainterPath();
    s_.endGuidelinePath = QPainterPath();
    const int mode = s_.measurementMode;
    // Has to precede the switch, whose cases branch on the flags it resets.
    dropChainsOfOtherModes(mode);
    switch (mode) {
    case kLine:
        s_.lineStartPoint = p;
        s_.guidelineStartPoint = p;
        s_.numberOfMeasuredPixels = 0;
        // Turns the release into an intermediate step: endMeasuringStep then just lifts the flag,
        // and the calibration line is neither parked nor committed.
        if (s_.calibratingDistance)
            s_.ignoreMouseEvent = true;
        break;
    case kContinuousLine:
        if (!s_.continuousLineHasStarted) {
            // The segment length is measured from lastMouseUpLocation, so for the first segment it
            // must be the press point.
            s_.lastMouseUpLocation = p;
            s_.guidelineStartPoint = p;
            s_.continuousLinePolygonTotal = 0;
            s_.continuousLinePolygonCount = 0;
            s_.continuousLineSegmentAddedCount = 0;
            s_.continuousLineInComplete = false;
            s_.continuousLineSegmentPending = false;
            // The total of an earlier line is no total of this one.
            s_.continousLineResultString.reset();
        } else {
            // The first segment runs with count 0 and the press for the second makes it 1. A count
            // above zero therefore means that this segment follows another press, which is what
            // switches on the running total.
            ++s_.continuousLinePolygonCount;
            s_.guidelineStartPoint = s_.lastMouseUpLocation;
        }
        break;
    case kThreePointAngle:
    case kTwoLineAngle:
        if (s_.angleHasStarted) {
            // The second leg of a three-point angle hangs on the end of the first; the second line
            // of a two-line angle may start anywhere.
            s_.guidelineStartPoint = mode == kThreePointAngle ? s_.lastMouseUpLocation : p;
        } else {
            s_.tmpPath = QPainterPath();
            s_.arcPath = QPainterPath();
            s_.tmpAngleLine1Path = QPainterPath();
            s_.tmpAngleLine2Path = QPainterPath();
            // Marks the first stroke. Until its release lifts the flag, no angle is computed and
            // the release stores the stroke instead of finalizing.
            s_.ignoreMouseEvent = true;
            s_.lastMouseUpLocation = p;
            s_.angleStartPoint = p;
            s_.guidelineStartPoint = p;
        }
        break;
    case kRadiusCircle:
    case kDiameterCircle:
        s_.guidelineStartPoint = p;
        break;
    case kThreePointCircle:
        // The counter names the point that comes next. The first two points are taken at the press
        // itself; the third is the dragged pointer, so a press with the counter at 3 needs no step
        // here.
        if (s_.whichThreePointCirclePoint == 1) {
            s_.threePointCirclePoint1 = p;
            s_.whichThreePointCirclePoint = 2;
            s_.activateGuidelines = false;
            s_.drawing3PointCircle = true;
            s_.tmpPath = threePointCircleMark(p);
            redraw();
        } else if (s_.whichThreePointCirclePoint == 2) {
            s_.threePointCirclePoint2 = p;
            s_.whichThreePointCirclePoint = 3;
            s_.activateGuidelines = false;
            s_.tmpPath.addPath(threePointCircleMark(p));
            redraw();
        }
        break;
    case kPolygon:
        // A start vertex whose press was not dragged into a side starts again here.
        if (!s_.polygonHasStarted &&
            (s_.lassoPolygonPathClosed || s_.continuousLinePolygonCount == 0)) {
            s_.tmpPath = QPainterPath(p);
            s_.continuousLinePolygonTotal = 0;
            s_.continuousLinePolygonCount = 0;
            s_.lassoPolygonPathClosed = false;
            // Stays set for the whole outline, so each release adds a side until the polygon is
            // closed.
            s_.ignoreMouseEvent = true;
            s_.lastMouseUpLocation = p;
            s_.polygonStartPoint = p;
            s_.guidelineStartPoint = p;
        } else {
            s_.guidelineStartPoint = s_.lastMouseUpLocation;
        }
        break;
    case kFreehandArea:
        s_.activateGuidelines = false;
        s_.activeMeasurement = QPainterPath(p);
        // The flag is shared with the polygon and here means that the outline still has to be
        // closed by finializeMeasurePath.
        s_.lassoPolygonPathClosed = false;
        break;
    default:
        s_.guidelineStartPoint = p;
        break;
    }
    s_.measurementPermitted = true;
    s_.activelyMeasuring = true;
    // Replaces the text of the previous measurement until the first drag event computes a new one.
    s_.resultString = makeText(QStringLiteral(" "), s_.measurementFontSettings);
}

// Rebuilds the active shape for the current pointer, then its values, then the guidelines. The
// values come after the shape because the circle modes read the radius or diameter stored while
// shaping.
void MeasurementModel::shapeMeasurement(const QPointF& p) {
    const QPointF d = s_.lastMouseDownLocation;
    const int mode = s_.measurementMode;
    // The default end is the pointer; shapeRadiusLine replaces it with the end of the radius line.
    s_.guidelineEndPoint = p;
    bool computeValues = false;
    switch (mode) {
    case kLine:
        s_.activeMeasurement = linePath(d, p);
        computeValues = true;
        break;
    case kContinuousLine:
        s_.activeMeasurement =
            linePath(s_.continuousLineHasStarted ? s_.lastMouseUpLocation : d, p);
        s_.continuousLineHasStarted = true;
        s_.continuousLineSegmentPending = true;
        computeValues = true;
        break;
    case kThreePointAngle:
        s_.activeMeasurement = linePath(s_.angleHasStarted ? s_.lastMouseUpLocation : d, p);
        s_.angleHasStarted = true;
        // An angle needs both strokes; while the first is being dragged there is nothing to
        // compute.
        computeValues = !s_.ignoreMouseEvent;
        break;
    case kTwoLineAngle:
        s_.activeMeasurement = linePath(d, p);
        s_.angleHasStarted = true;
        computeValues = !s_.ignoreMouseEvent;
        break;
    case kRadiusCircle: {
        s_.startRadiusPoint = d;
        const float dx = std::fabs(static_cast<float>(p.x() - d.x()));
        const float dy = std::fabs(static_cast<float>(p.y() - d.y()));
        // The radius is the larger of the two offsets, not the distance: a drag of 30 across and
        // 40 down gives 40. The radius line still points at the pointer but ends on the circle.
        shapeRadiusLine(d, dx >= dy ? dx : dy, p);
        computeValues = true;
        break;
    }
    case kDiameterCircle: {
        const float diameter = pixelDistance(p, d);
        s_.circleDiameter = diameter;
        // The drag spans the circle from edge to edge: from (10, 10) to (30, 10) the centre is
        // (20, 10).
        const QPointF middle = d + 0.5 * (p - d);
        s_.activeMeasurement = circlePath(middle, diameter / 2.0);
        s_.activeMeasurement.addPath(linePath(d, p));
        computeValues = true;
        break;
    }
    case kThreePointCircle:
        // While its first two points are clicked, a drag shapes nothing and measures nothing.
        if (s_.whichThreePointCirclePoint != 3)
            return;
        shapeThreePointCircle(p);
        computeValues = true;
        break;
    case kPolygon:
        // This is just the side being dragged. addPolygonSide joins it to tmpPath at the release,
        // and the area waits until the outline is closed.
        s_.activeMeasurement = linePath(s_.polygonHasStarted ? s_.lastMouseUpLocation : d, p);
        s_.polygonHasStarted = true;
        break;
    case kFreehandArea:
        s_.activeMeasurement.lineTo(p);
        break;
    default:
        break;
    }
    if (computeValues)
        updateMeasurementValues(p);
    drawGuideLines();
    // From here on the release counts as the end of a measuring step.
    s_.validMeasurementStarted = true;
}

// The circle of the radius around the centre and a radius line that points at the pointer.
void MeasurementModel::shapeRadiusLine(const QPointF& c, float radius, const QPointF& pointer) {
    const float dx = std::fabs(static_cast<float>(pointer.x() - c.x()));
    const float dy = std::fabs(static_cast<float>(pointer.y() - c.y()));
    const float direction = directionDegrees(c, pointer);
    QPointF end;
    float rotation;
    // The end is first put on the nearer axis and then turned about the centre. The vertical start
    // is already a quarter turn along, hence the 90 taken off: for a direction of 90 the rotation
    // is 0.
    if (dx >= dy) {
        end = QPointF(c.x() + radius, c.y());
        rotation = direction;
    } else {
        end = QPointF(c.x(), c.y() + radius);
        rotation = direction - 90.0f;
    }
    s_.circleRadius = radius;
    // Keeps the end before the turn; the drawn line and the guideline use the rotated one.
    s_.endRadiusPoint = end;
    const QPointF rotatedEnd = rotatedAbout(end, c, rotation);
    s_.guidelineEndPoint = rotatedEnd;
    s_.activeMeasurement = circlePath(c, radius);
    s_.activeMeasurement.addPath(linePath(c, rotatedEnd));
}

void MeasurementModel::shapeThreePointCircle(const QPointF& p) {
    const auto centre =
        circleCentreThrough(s_.threePointCirclePoint1, s_.threePointCirclePoint2, p);
    if (!centre) {
        // Three points on one line: no circle and no value.
        s_.activeMeasurement = QPainterPath();
        // Replaces the radius of an earlier drag event, which would otherwise still be turned into
        // a value. The empty path also makes appendMeasurementRecord refuse the shape.
        s_.circleRadius = std::numeric_limits<float>::quiet_NaN();
        s_.guidelineStartPoint = p;
        return;
    }
    const float radius = pixelDistance(s_.threePointCirclePoint1, *centre);
    shapeRadiusLine(*centre, radius, p);
    s_.guidelineStartPoint = *centre;
}

void MeasurementModel::endMeasuringStep(const QPointF& p) {
    const int mode = s_.measurementMode;
    // When ignoreMouseEvent is down, the shape is complete and goes to the two-step commit. When
    // it is up, more strokes follow, or the line is for calibration.
    if (!s_.ignoreMouseEvent) {
        finializeMeasurePath(p);
        redraw();
        return;
    }
    if (mode == kThreePointAngle || mode == kTwoLineAngle) {
        // The end of the first stroke is kept twice: lastMouseUpLocation starts the second leg,
        // and angleResultsPoint goes into the angle calculation. The stroke itself moves to
        // tmpPath, because the next drag overwrites activeMeasurement.
        s_.lastMouseUpLocation = p;
        s_.angleResultsPoint = p;
        s_.ignoreMouseEvent = false;
        if (s_.angleHasStarted)
            s_.tmpPath.addPath(s_.activeMeasurement);
        redraw();
        return;
    }
    if (mode == kPolygon) {
        if (s_.polygonHasStarted)
            addPolygonSide(p);
        else
            closePolygon(p);
        return;
    }
    if (s_.calibratingDistance)
        s_.ignoreMouseEvent = false;
    else
        finalizeContinuousLine();
}

void MeasurementModel::addPolygonSide(const QPointF& p) {
    const QPointF from =
        s_.continuousLinePolygonCount > 0 ? s_.lastMouseUpLocation : s_.lastMouseDownLocation;
    // Must be taken before lastMouseUpLocation moves on to the new vertex. The side that closes
    // the outline is added later by closePolygon.
    const double length = sideLengthInUnits(from, p, s_.scaleFactors());
    ++s_.continuousLinePolygonCount;
    s_.continuousLinePolygonTotal = static_cast<float>(s_.continuousLinePolygonTotal + length);
    s_.tmpPath.lineTo(p);
    s_.lastMouseUpLocation = p;
    redraw();
}

// Works in two steps, told apart by moveResultString. The first call completes the shape and parks
// it with its text movable; the second commits it. A freehand outline is closed in the first step,
// while closing an open polygon here sets the flag itself and so leads straight on to the commit.
void MeasurementModel::finializeMeasurePath(const QPointF& p) {
    const int mode = s_.measurementMode;
    if (mode == kContinuousLine && s_.continuousLineInComplete) {
        cursorRectsChanged();
        finalizeContinuousLine();
        return;
    }
    if (mode == kThreePointCircle && s_.drawing3PointCircle && s_.whichThreePointCirclePoint == 3) {
        // The next press starts a new circle at point 1; the finished one stays in
        // activeMeasurement for the commit.
        s_.whichThreePointCirclePoint = 1;
        s_.drawing3PointCircle = false;
        redraw();
    }
    if (mode == kPolygon && !s_.lassoPolygonPathClosed)
        closePolygon(p);
    if (mode == kFreehandArea && !s_.lassoPolygonPathClosed) {
        // The area is computed once, after closing, as the drag itself produces no value in this
        // mode.
        s_.activeMeasurement.closeSubpath();
        s_.lassoPolygonPathClosed = true;
        updateMeasurementValues(p);
    }

    if (s_.moveResultString) {
        s_.moveResultString = false;
        cursorRectsChanged();
    } else {
        if (mode == kLine) {
            // The end bars belong to the first step. Adding them in the second as well would
            // double them, and adding them during the drag would lose them to the next rebuilt
            // line.
            const double direction = directionDegrees(s_.lineStartPoint, s_.lineEndPoint);
            const float h = s_.lineMeasurementSidebarHeight;
            s_.activeMeasurement.addPath(crossBar(s_.lineStartPoint, h, direction));
            s_.activeMeasurement.addPath(crossBar(s_.lineEndPoint, h, direction));
        }
        s_.moveResultString = true;
        // In a continuous line this is where the next segment begins.
        s_.lastMouseUpLocation = p;
        setResultsTextInitialPosition();
        cursorRectsChanged();
        return;
    }
    if (!s_.clearAllMeasurements)
        commitMeasurement();
}

// A missing text is stored as an empty one, so a shape without a value, such as one measured
// without a usable scale, is still recorded. The result tells callers whether a number was taken.
bool MeasurementModel::appendMeasurementRecord(const QPainterPath& path,
                                               const std::optional<StyledText>& text,
                                               const QPointF& position) {
    // A shape that was never made is no measurement; it takes no number either.
    if (path.isEmpty())
        return false;
    ++s_.measurementNumber;
    s_.measurementArray.push_back(
        {s_.measurementNumber, s_.measurementLineWidth, s_.measurementColor, path,
         text.value_or(makeText({}, s_.measurementFontSettings)), position});
    return true;
}

void MeasurementModel::commitMeasurement() {
    s_.activelyMeasuring = false;
    switch (s_.measurementMode) {
    case kContinuousLine:
        // The total grows at the commit and not during the drag, where each event would add the
        // length again. Segments of 10, 20 and 5 end with a total of 35 and an added count of 2,
        // since the first segment is not counted.
        s_.continuousLinePolygonTotal += s_.continuousLinePolygonLength;
        if (s_.continuousLinePolygonCount > 0)
            ++s_.continuousLineSegmentAddedCount;
        s_.continuousLineSegmentPending = false;
        appendMeasurementRecord(s_.activeMeasurement, s_.resultString, s_.resultStringPosition);
        break;
    case kThreePointAngle:
    case kTwoLineAngle: {
        // tmpPath already holds the first stroke; the second one and the arc complete the record.
        s_.tmpPath.addPath(s_.activeMeasurement);
        s_.tmpPath.addPath(s_.arcPath);
        s_.angleHasStarted = false;
        const bool committed =
            appendMeasurementRecord(s_.tmpPath, s_.resultString, s_.resultStringPosition);
        if (committed && s_.measurementMode == kTwoLineAngle) {
            const StyledText empty = makeText({}, s_.measurementFontSettings);
            // The lines to the intersection are pushed directly so that they share the number of
            // the angle; appendMeasurementRecord would give each a new one. Their line width is
            // negated, which sets them apart from the angle's own record.
            for (const QPainterPath* line : {&s_.tmpAngleLine1Path, &s_.tmpAngleLine2Path}) {
                if (!line->isEmpty())
                    s_.measurementArray.push_back({s_.measurementNumber, -s_.measurementLineWidth,
                                                   s_.measurementColor, *line, empty, QPointF()});
            }
        }
        break;
    }
    case kPolygon:
        s_.polygonHasStarted = false;
        // The whole outline is in tmpPath, whereas activeMeasurement has just the side dragged
        // last.
        appendMeasurementRecord(s_.tmpPath, s_.resultString, s_.resultStringPosition);
        break;
    default:
        appendMeasurementRecord(s_.activeMeasurement, s_.resultString, s_.resultStringPosition);
        break;
    }
}

void MeasurementModel::finalizeContinuousLine() {
    s_.ignoreMouseEvent = false;
    s_.activelyMeasuring = false;
    // The segment dragged last, also when it is the line's first.
    if (s_.continuousLineSegmentPending) {
        s_.continuousLinePolygonTotal += s_.continuousLinePolygonLength;
        if (s_.continuousLinePolygonCount > 0)
            ++s_.continuousLineSegmentAddedCount;
        s_.continuousLineSegmentPending = false;
        appendMeasurementRecord(s_.activeMeasurement, s_.resultString, s_.resultStringPosition);
    }
    // A total only for a line of two or more segments, made from what was committed.
    if (s_.continuousLineSegmentAddedCount > 0) {
        if (const auto total =
                runningTotalText(s_.continuousLinePolygonTotal, s_.measurementUnits)) {
            // One text height above the last segment's own value, so that the two don't cover each
            // other.
            const QPointF position(s_.resultStringPosition.x(),
                                   s_.resultStringPosition.y() - s_.resultStringRect.height());
            // The last segment's path is stored again to carry the total, because a record with an
            // empty path would be refused.
            appendMeasurementRecord(s_.activeMeasurement,
                                    makeText(*total, s_.measurementFontSettings), position);
        }
    }
    if (s_.moveResultString) {
        s_.moveResultString = false;
        cursorRectsChanged();
    }
    // The total itself is left as it is; the first press of the next line resets it.
    s_.continuousLineHasStarted = false;
    s_.continuousLineInComplete = false;
    s_.continuousLinePolygonCount = 0;
    s_.continuousLineSegmentAddedCount = 0;
    s_.continousLineResultString.reset();
}

void MeasurementModel::closePolygon(const QPointF& p) {
    // The closing side completes the perimeter before the text is made: with sides of 3 and 4 at a
    // right angle, the closing 5 brings it to 12.
    s_.continuousLinePolygonTotal = static_cast<float>(
        s_.continuousLinePolygonTotal +
        sideLengthInUnits(s_.lastMouseUpLocation, s_.polygonStartPoint, s_.scaleFactors()));
    s_.ignoreMouseEvent = false;
    s_.tmpPath.closeSubpath();
    s_.lassoPolygonPathClosed = true;
    // Needs the closed tmpPath and the full perimeter from above. The result rectangle is sized
    // afterwards because its size comes from the text made here.
    updateMeasurementValues(p);
    s_.moveResultString = true;
    setResultsTextInitialPosition();
    cursorRectsChanged();
    redraw();
}

void MeasurementModel::drawGuideLines() {
    const QPointF start = s_.guidelineStartPoint;
    const QPointF end = s_.guidelineEndPoint;
    const float h = s_.lineMeasurementSideGuidelineHeight;
    const double direction = directionDegrees(start, end);
    s_.startGuidelinePath = crossBar(start, h, direction);
    s_.endGuidelinePath = crossBar(end, h, direction);
}

// ---- Values and result texts ----

void MeasurementModel::updateMeasurementValues(const QPointF& p) {
    // Reset first, so that each early exit leaves no text rather than the one from an earlier
    // event.
    s_.resultString.reset();
    const int mode = s_.measurementMode;
    if (mode < kLine || mode > kFreehandArea)
        return;
    const QPointF d = s_.lastMouseDownLocation;
    const ScaleFactors factors = s_.scaleFactors();
    // Without a usable scale the lengths and areas get no text; angles don't depend on this check.
    const bool usable = factors.usable();
    const int units = s_.measurementUnits;
    std::optional<QString> text;

    switch (mode) {
    case kLine: {
        const float pixels = pixelDistance(d, p);
        s_.numberOfMeasuredPixels = pixels;
        s_.lineEndPoint = p;
        if (s_.calibratingDistance) {
            // An empty text, unlike none, still produces a result with a position while
            // calibrating.
            text = QString();
            break;
        }
        if (usable)
            text = lengthText(lengthInUnits(pixels, factors), units);
        break;
    }
    case kContinuousLine: {
        const float length = lengthInUnits(pixelDistance(s_.lastMouseUpLocation, p), factors);
        s_.continuousLinePolygonLength = length;
        if (usable)
            text = lengthText(length, units);
        if (s_.continuousLinePolygonCount >= 1) {
            // The stored total covers the committed segments, and the dragged one is added just
            // for display: 30 committed and 12 being dragged show 42.
            const float total = s_.continuousLinePolygonTotal + length;
            const auto totalText = usable ? runningTotalText(total, units) : std::nullopt;
            if (totalText)
                s_.continousLineResultString = makeText(*totalText, s_.measurementFontSettings);
            else
                s_.continousLineResultString.reset();
        }
        break;
    }
    case kThreePointAngle: {
        const AngleArc arc =
            threePointAngle(s_.angleResultsPoint, s_.angleStartPoint, p, s_.angleArcMaxRadius);
        s_.angleArcRadius = arc.arcRadius;
        s_.arcPath = QPainterPath();
        appendArc(s_.arcPath, arc.centre, arc.arcRadius, arc.arcStart, arc.arcEnd);
        text = angleText(arc.angle);
        break;
    }
    case kTwoLineAngle: {
        const TwoLineAngle angle =
            twoLineAngle(s_.angleStartPoint, s_.angleResultsPoint, d, p, s_.angleArcMaxRadius);
        s_.angleLine1Slope = angle.angleLine1Slope;
        s_.angleLine2Slope = angle.angleLine2Slope;
        // Without an intersection the lines of an earlier drag event are no longer true.
        s_.arcPath = QPainterPath();
        s_.tmpAngleLine1Path = QPainterPath();
        s_.tmpAngleLine2Path = QPainterPath();
        // The angle then has no text, but its two strokes can still be committed.
        if (!angle.arc)
            break;
        const AngleArc& arc = *angle.arc;
        s_.fourPointAngleIntersectPoint = arc.centre;
        // Joins the start of the first line and the pointer to the intersection, which may lie
        // beyond the drawn strokes.
        s_.tmpAngleLine1Path = linePath(s_.angleStartPoint, arc.centre);
        s_.tmpAngleLine2Path = linePath(p, arc.centre);
        s_.angleArcRadius = arc.arcRadius;
        appendArc(s_.arcPath, arc.centre, arc.arcRadius, arc.arcStart, arc.arcEnd);
        text = angleText(arc.angle);
        break;
    }
    case kRadiusCircle:
    case kThreePointCircle:
        if (usable)
            text = circleRadiusText(circleByRadius(s_.circleRadius, factors), units);
        break;
    case kDiameterCircle:
        if (usable)
            text = circleDiameterText(circleByDiameter(s_.circleDiameter, factors), units);
        break;
    case kPolygon:
    case kFreehandArea: {
        const QPainterPath& outline = mode == kPolygon ? s_.tmpPath : s_.activeMeasurement;
        // Written as a negated comparison so that a width that is not a number is turned away too.
        if (outline.isEmpty() || !(outline.boundingRect().width() > 0))
            break;
        QPainterPath winding = outline;
        // With the winding rule the middle of a five-pointed star drawn in one stroke counts as
        // inside; the default odd-even rule would leave it out. The copy keeps the rule away from
        // the stored outline.
        winding.setFillRule(Qt::WindingFill);
        const auto count = latticePointCount(winding);
        if (count == 0 || !usable)
            break;
        // The number of lattice points inside serves as the area in pixels before it is scaled.
        const float area = areaInUnits(static_cast<float>(count), factors);
        text = mode == kPolygon ? polygonAreaText(area, s_.continuousLinePolygonTotal, units)
                                : freehandAreaText(area, units);
        break;
    }
    default:
        break;
    }

    if (!text)
        return;
    s_.resultString = makeText(*text, s_.measurementFontSettings);
    // The text is made first because its size is needed to choose the position.
    const QPointF position =
        resultTextPosition(p, s_.resultString->size, s_.currentImageWidth, s_.currentImageHeight);
    s_.resultStringPosition = position;
    // Just the corner moves here; the size follows when the result is parked.
    s_.resultStringRect.moveTopLeft(position);
}

void MeasurementModel::setResultsTextInitialPosition() {
    // Gives the hit area the size of the final text. Without a text the size is invalid, so the
    // next press can't grab the result and commits it.
    s_.resultStringRect.setSize(s_.resultString ? s_.resultString->size : QSizeF());
}

void MeasurementModel::setResultstPosition(const QPointF& delta) {
    // Both move together: the record takes the position, while the press is tested against the
    // rectangle.
    s_.resultStringPosition += delta;
    s_.resultStringRect.translate(delta);
}

} // namespace kelvarion

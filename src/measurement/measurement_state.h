#pragma once

#include "measurement/measurement_records.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <optional>
#include <vector>

namespace kelvarion {

// Everything a measurement view holds besides the picture itself. Points, rectangles and paths are
// picture coordinates: pixels, origin at the picture's bottom-left corner, y up.
struct MeasurementState {
    // Picture
    QRectF currentImageRect{0, 0, 640, 480};
    QSizeF currentViewSize{640, 480};
    float currentImageWidth = 640;
    float currentImageHeight = 480;
    bool liveViewMode = false;
    bool markImageAsChanged = false;
    bool measurementViewOpaque = false;

    // Pointer
    int currentToolMode = 0; // 0 none, 1 drawing, 2 measuring
    QPointF lastMouseDownLocation;
    QPointF lastMouseUpLocation;
    QPointF previousMouseDragPosition;
    // View points to picture points (before the flip from the widget's top-left origin).
    QTransform transformFreehandPath;

    // Text attributes
    TextAttributes textFontSettings;
    TextAttributes timeStampFontSettings;
    TextAttributes measurementFontSettings;
    TextAttributes gridLineFontSettings;

    // Time stamp, labels, comment
    StyledText timestampString;
    QPointF timestampPosition;
    QRectF timestampStringRect;
    bool drawTimeStamp = false;
    bool addTimestampCursor = false;
    bool enableTimestampStringDrag = false;

    StyledText textLabelString;
    StyledText textLabelSecondString;
    QRectF textLabelStringRect;
    QRectF textLabelSecondStringRect;
    bool drawTextLabel = false;
    bool drawTextSecondLabel = false;
    bool drawTextLabelCursor = false;
    bool drawTextLabelSecondCursor = false;
    bool enableTextStringDrag = false;
    bool enableTextSecondStringDrag = false;
    QPointF textLabelPosition;
    QPointF textLabelSecondPosition;

    StyledText textCommentString;
    QRectF textCommentStringRect;
    bool drawTextComment = false;
    bool drawTextCommentCursor = false;
    bool enableTextCommentStringDrag = false;
    QPointF textCommentPosition;

    // Scale bar
    std::optional<StyledText> measurementScaleString;
    QPainterPath measurementScalePath;
    QPointF magnificationScalePosition;
    bool drawMeasurementScale = false;

    // Drawing tools
    bool drawingPermitted = false;
    bool activelyDrawingPath = false;
    bool clearAllDrawingPaths = false;
    bool clearPreviousDrawingPath = false;
    // The current press has shaped a stroke; only such a stroke becomes a record.
    bool drawingStrokeShaped = false;
    float drawingLineWidth = 3.0f;
    int drawingMode = 0; // 1 freehand, 2 line, 3 oval, 4 rectangle
    int drawingPathNumber = 0;
    std::vector<DrawingRecord> drawingPathArray;
    QPainterPath activeDrawingPath;
    QColor drawingColor{Qt::blue};

    // Measuring tool
    bool validMeasurementStarted = false;
    bool measurementPermitted = false;
    bool activelyMeasuring = false;
    bool clearAllMeasurements = false;
    bool clearPreviousMeasurement = false;
    bool moveResultString = false;
    bool enableResultStringDrag = false;
    bool continuousLineHasStarted = false;
    bool ignoreMouseEvent = false;
    bool angleHasStarted = false;
    bool lassoPolygonPathClosed = true;
    bool polygonHasStarted = false;
    bool calibratingDistance = false;
    bool activateGuidelines = false;
    bool drawing3PointCircle = false;
    bool continuousLineInComplete = false;
    // A continuous-line segment has been dragged and not yet committed.
    bool continuousLineSegmentPending = false;
    // The press was a control-click; its release ends a chain (chainEnd) or nothing.
    bool controlClickInProgress = false;
    bool controlClickEndsChain = false;
    float measurementLineWidth = 3.0f;
    float numberOfMeasuredPixels = 0;
    float calibrationFactor = 0;
    // The default scale of the camera and picture in pixels per millimetre; 0 until a unit is set.
    float calibrationFactorMillimetres = 0;
    float magnificationLevel = 1.0f;
    float digitalZoomValue = 1.0f;
    float angleArcRadius = 20.0f;
    float angleArcMaxRadius = 40.0f;
    float circleRadius = 1.0f;
    float circleDiameter = 1.0f;
    float continuousLinePolygonLength = 0;
    float continuousLinePolygonTotal = 0;
    float lineMeasurementSidebarHeight = 8.0f;
    float lineMeasurementSideGuidelineHeight = 0;
    double guidelineDashPattern[2] = {6.0, 4.0};
    float angleLine1Slope = 0;
    float angleLine2Slope = 0;
    int continuousLinePolygonCount = 0;
    int continuousLineSegmentAddedCount = 0;
    int measurementMode = 0;
    int measurementNumber = 0;
    int measurementUnits = 0;
    int orvaKestProductID = 0;
    int whichThreePointCirclePoint = 1;
    QRectF resultStringRect;
    std::vector<MeasurementRecord> measurementArray;
    QPainterPath activeMeasurement;
    QPainterPath tmpPath;
    QPainterPath arcPath;
    QPainterPath startGuidelinePath;
    QPainterPath endGuidelinePath;
    QPainterPath tmpAngleLine1Path;
    QPainterPath tmpAngleLine2Path;
    QColor measurementColor{Qt::red};
    std::optional<StyledText> resultString;
    std::optional<StyledText> continousLineResultString;
    QPointF resultStringPosition;
    QPointF startRadiusPoint;
    QPointF endRadiusPoint;
    QPointF angleResultsPoint;
    QPointF angleStartPoint;
    QPointF polygonStartPoint;
    QPointF lineStartPoint;
    QPointF lineEndPoint;
    QPointF guidelineStartPoint;
    QPointF guidelineEndPoint;
    QPointF threePointCirclePoint1;
    QPointF threePointCirclePoint2;
    QPointF fourPointAngleIntersectPoint;

    // Grid
    QPainterPath gridPath;
    int gridLineDisplayMode = 2; // 0 horizontal, 1 vertical, 2 both
    int gridLineUnit = 0;
    bool gridLinesEnabled = false;
    bool alreadyAddedOverlayWindow = false;
    float gridLinePitch = 1.0f;
    QPointF gridPitchStringPosition{10, 20};
    std::optional<StyledText> gridPitchString;
    QColor gridLineColor{Qt::darkGray};

    // Full-screen Esc hint
    bool showFullScreenEscMessage = false;
    TextAttributes escFullScreenFontSettings;
    StyledText escFullScreenMessage;
    QPainterPath escFullScreenPath;
    QPointF escFullScreenMessagePosition;
    float fadeOpacity = 0.8f;

    bool displayTextCommentEntryField = true;

    ScaleFactors scaleFactors() const {
        return {calibrationFactor, magnificationLevel, digitalZoomValue};
    }
};

} // namespace kelvarion

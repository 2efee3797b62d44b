#pragma once

#include "measurement/measurement_host.h"
#include "measurement/measurement_state.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace kelvarion {

// The size a text takes in picture pixels with the font.
using TextMeasurer = std::function<QSizeF(const QString& text, const QFont& font)>;
TextMeasurer fontMetricsMeasurer();

// Which attribute setFontAttributes changes.
enum class TextAttributeKey { Font, ForegroundColor };

// The model behind a measurement view: the picture's size, the drawing and measuring tools, their
// records, the texts, scale bar and grid, and the pointer gestures that make them. It knows no
// widget; its host is told what to repaint and which cursor to show.
// Thread: main.
class MeasurementModel {
public:
    explicit MeasurementModel(MeasurementHost* host = nullptr,
                              TextMeasurer measurer = fontMetricsMeasurer());
    MeasurementModel(const MeasurementModel&) = delete;
    MeasurementModel& operator=(const MeasurementModel&) = delete;

    const MeasurementState& state() const { return s_; }
    void setHost(MeasurementHost* host) { host_ = host; }

    // Picture
    void setLiveViewMode(bool live);
    // The picture's size; chooses line widths and mark sizes by its width.
    void setMeasurementImageSize(const QSizeF& size);
    bool markImageAsChanged() const { return s_.markImageAsChanged; }
    void clearMarkImageAsChanged() { s_.markImageAsChanged = false; }

    // Pointer input, in picture coordinates.
    void mouseMoved(const QPointF& p);
    void mouseDown(const QPointF& p, bool controlKey);
    void mouseDragged(const QPointF& p);
    void mouseUp(const QPointF& p);
    // View points to picture points: x times sx, y times sy.
    void scaleMeasurementViewPath(float sx, float sy);

    // Drawing tools
    void setDrawingMode(int mode);
    void setDrawingLineWidth(float width);
    void clearPreviousDrawingPath();
    void clearAllDrawingPaths();

    // Measuring tool
    void setMeasurementMode(int mode);
    void setMeasurementLineWidth(float width);
    float measurementLineWidth() const { return s_.measurementLineWidth; }
    void clearPreviousMeasurement();
    void clearAllMeasurements();
    // Ends the current measurement: the first call places its result, the second commits it.
    void finializeMeasurePath(const QPointF& p);
    void finalizeContinuousLine();
    void closePolygon(const QPointF& p);
    void drawGuideLines();
    // Values and result text of the current shape for the pointer p.
    void updateMeasurementValues(const QPointF& p);
    void setResultsTextInitialPosition();
    void setResultstPosition(const QPointF& delta);
    // Commits a result that waits for placement, so that a burned-in copy holds it.
    void commitPendingResult();

    // Units and scales
    void setOrvaKestProuctID(int productId) { s_.orvaKestProductID = productId; }
    void setMeasurementUnits(int unitsCode);
    void setCalibrationFactor();
    void setMagnificationLevel(float magnification);
    void setDigitalZoomValue(float zoom);
    float currentCalibrationFactor() const { return s_.calibrationFactor; }
    int measurementUnits() const { return s_.measurementUnits; }
    float numberOfMeasuredPixels() const { return s_.numberOfMeasuredPixels; }
    void setCalibratingDistance(bool calibrating);

    // Texts. A missing string re-makes the current text with the current attributes.
    void addTimeStamp(const std::optional<QString>& name);
    void setTextLabelString(const std::optional<QString>& text);
    void setTextLabelSecondString(const std::optional<QString>& text);
    void setTextCommentString(const std::optional<QString>& text);
    void setDrawTimestamp(bool show);
    void setDrawTextLabelString(bool show);
    void setDrawTextLabelSecondString(bool show);
    void setDrawTextCommentString(bool show);
    // Offsets, added to the positions.
    void setTimestampPosition(const QPointF& offset);
    void setTextLabelPosition(const QPointF& offset);
    void setTextLabelSecondPosition(const QPointF& offset);
    void setTextCommentPosition(const QPointF& offset);

    // Fonts and colours
    void setFontAttributes(const QVariant& value, TextAttributeKey key);
    void setTextColor(const QColor& color);
    void setTimeStampColor(const QColor& color);
    void setDrawingToolsColor(const QColor& color) { s_.drawingColor = color; }
    void setMeasurementToolsColor(const QColor& color) { s_.measurementColor = color; }
    void setMeasurementTextColor(const QColor& color);
    void setGridLineColor(const QColor& color);
    void updateDisplayedColors() { redraw(); }

    // Scale bar
    void setDrawMeasurementScale(bool show);
    void setMeasurementScalePath();

    // Grid
    void toggleGridLines();
    float calculateGridLineSpacing() const;
    void setGridLineDisplayMode(int mode);
    void setGridLinePitch(float pitch);
    void setGridLineUnit(int unitsCode);
    void updateMeasurementOverlay(bool shown);

    // Full-screen Esc hint (the view runs its timer).
    void setFullScreenMode(bool on);
    void removeEscFullScreenMode();

private:
    StyledText makeText(const QString& text, const TextAttributes& attributes) const;
    void redraw();
    void redrawGrid();
    void cursorRectsChanged();
    bool anyTextDragFlag() const;

    // Gestures
    void controlClick();
    void endControlClick(const QPointF& p);
    void startMeasurement(const QPointF& p);
    void shapeDrawing(const QPointF& p);
    void shapeMeasurement(const QPointF& p);
    void endMeasuringStep(const QPointF& p);
    void shapeRadiusLine(const QPointF& centre, float radius, const QPointF& pointer);
    void shapeThreePointCircle(const QPointF& p);
    void addPolygonSide(const QPointF& p);
    void commitMeasurement();
    bool appendMeasurementRecord(const QPainterPath& path, const std::optional<StyledText>& text,
                                 const QPointF& position);
    void dropChainsOfOtherModes(int mode);
    void resetMeasurementChains();
    void resetTransformFromFrame();
    void safeToClearPreviousDrawingPath();
    void safeToClearAllDrawingPaths();
    void safeToClearPreviousMeasurement();
    void safeToClearAllMeasurements();

    // Grid
    void buildGrid();
    void rebuildGridIfShown();

    MeasurementHost* host_;
    TextMeasurer measurer_;
    MeasurementState s_;
};

} // namespace kelvarion

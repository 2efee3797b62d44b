/*
 * Holds the state behind a measurement view: setters change one shared state object, rebuild the
 * texts, scale bar or grid that depend on the change, and mostly end by asking the host to
 * repaint. Derived sizes flow from picture width to calibration, and from there to the scale bar
 * and grid, so the picture size has to be set before units, and calibration has to be current
 * before bar or grid is built. Undo and clear first commit a result still waiting for placement,
 * then drop records and reset half-finished shapes. A null host is allowed; the state still
 * changes, but nobody is told.
 */
#include "measurement/measurement_model.h"

#include "measurement/default_scales.h"
#include "measurement/path_geometry.h"
#include "measurement/result_texts.h"
#include "platform/font_resolver.h"
#include "platform/strings_table.h"

#include <QFontMetricsF>

#include <cmath>

namespace kelvarion {

namespace {

// Lines closer than this are no grid but a grey fill, and a tiny pitch would make millions.
constexpr float kMinimumGridSpacing = 2.0f;
// Used for the initial styles, and for fonts that carry neither a pixel size nor a positive point
// size.
constexpr int kDefaultTextPixels = 12;

// One point of a picture's text is one picture pixel.
QFont pixelSized(QFont font) {
    // Qt reports a pixel size of -1 for a font set in points, so such a font gets its rounded
    // point size as pixels: 13.5 points become 14 pixels. A font that already has a pixel size
    // passes unchanged.
    if (font.pixelSize() <= 0) {
        const qreal points = font.pointSizeF();
        font.setPixelSize(points > 0 ? qRound(points) : kDefaultTextPixels);
    }
    return font;
}

// Mark and line sizes for pictures at least minimumWidth pixels wide.
struct SizeTier {
    float minimumWidth;
    float arcMaxRadius;
    float lineWidth;
    float sidebarHeight;
};

// Rows must stay in descending order of width, because the lookup takes the first one that fits.
// The last row starts at 0 and catches small pictures.
constexpr SizeTier kSizeTiers[] = {
    {2592, 100, 5, 18}, {2048, 90, 4, 16}, {1600, 80, 3, 14}, {1280, 70, 3, 12},
    {1024, 60, 2, 10},  {800, 50, 2, 8},   {640, 40, 1, 8},   {0, 30, 1, 4},
};

} // namespace

// With flags 0, Qt breaks the text at newline characters, so a comment of several lines gets the
// height of all its lines. Font metrics need a running QGuiApplication; a caller without one has
// to pass its own measurer.
TextMeasurer fontMetricsMeasurer() {
    return [](const QString& text, const QFont& font) {
        return QFontMetricsF(font).size(0, text);
    };
}

// The host is kept as a plain pointer and not owned, so it must outlive the model or be replaced
// through setHost. Fonts are set before the texts are made, since makeText takes the style as it
// is at that moment.
MeasurementModel::MeasurementModel(MeasurementHost* host, TextMeasurer measurer)
    : host_(host)
    , measurer_(std::move(measurer)) {
    QFont font;
    font.setPixelSize(kDefaultTextPixels);
    for (TextAttributes* a : {&s_.textFontSettings, &s_.timeStampFontSettings,
                              &s_.measurementFontSettings, &s_.gridLineFontSettings})
        a->font = font;
    s_.escFullScreenFontSettings.font = font;
    s_.timestampString = makeText({}, s_.timeStampFontSettings);
    s_.textLabelString = makeText({}, s_.textFontSettings);
    s_.textLabelSecondString = makeText({}, s_.textFontSettings);
    s_.textCommentString = makeText({}, s_.textFontSettings);
}

// Measures at creation, so a StyledText goes stale when its font changes and has to be made again.
// Empty text, or a model without a measurer, keeps the value-initialised size and skips the
// measuring call.
StyledText MeasurementModel::makeText(const QString& text, const TextAttributes& attributes) const {
    StyledText styled{text, attributes, {}};
    if (!text.isEmpty() && measurer_)
        styled.size = measurer_(text, attributes.font);
    return styled;
}

void MeasurementModel::redraw() {
    if (host_)
        host_->setNeedsDisplay();
}

void MeasurementModel::cursorRectsChanged() {
    if (host_)
        host_->cursorRectsChanged();
}

// ---- Picture ----

void MeasurementModel::setLiveViewMode(bool live) {
    s_.liveViewMode = live;
}

// setLiveViewMode has to come first, because the opaque flag is derived from it here and not
// updated there. This also overwrites line widths chosen earlier through setDrawingLineWidth and
// setMeasurementLineWidth.
void MeasurementModel::setMeasurementImageSize(const QSizeF& size) {
    const float w = static_cast<float>(size.width());
    const float h = static_cast<float>(size.height());
    s_.currentImageRect = QRectF(0, 0, w, h);
    s_.currentViewSize = size;
    s_.currentImageWidth = w;
    s_.currentImageHeight = h;
    s_.measurementViewOpaque = !s_.liveViewMode;
    // A width of 1920 skips the 2592 and 2048 rows and stops at 1600: arc radius 80, line width 3,
    // sidebar height 14. A negative width fits no row and leaves the previous sizes in place.
    for (const SizeTier& tier : kSizeTiers) {
        if (w >= tier.minimumWidth) {
            s_.angleArcMaxRadius = tier.arcMaxRadius;
            s_.drawingLineWidth = tier.lineWidth;
            s_.measurementLineWidth = tier.lineWidth;
            s_.lineMeasurementSidebarHeight = tier.sidebarHeight;
            break;
        }
    }
    s_.lineMeasurementSideGuidelineHeight = 160.0f;
    redraw();
}

// Replaces the transform instead of multiplying into it, so repeated calls do not accumulate.
void MeasurementModel::scaleMeasurementViewPath(float sx, float sy) {
    s_.transformFreehandPath = QTransform::fromScale(sx, sy);
}

void MeasurementModel::resetTransformFromFrame() {
    if (!host_)
        return;
    const QSizeF frame = host_->viewFrameSize();
    // A view without extent has no mapping; the next layout sets one.
    if (!(frame.width() > 0) || !(frame.height() > 0))
        return;
    // Picture pixels per view point: a picture 1600 wide in a view 800 wide gives sx = 2, so view
    // x 100 becomes picture x 200. The axes are scaled separately, so a view with another aspect
    // ratio still maps edge to edge.
    const double sx = static_cast<double>(s_.currentImageWidth) / frame.width();
    const double sy = static_cast<double>(s_.currentImageHeight) / frame.height();
    scaleMeasurementViewPath(static_cast<float>(sx), static_cast<float>(sy));
}

// ---- Drawing tools ----

void MeasurementModel::setDrawingMode(int mode) {
    s_.drawingMode = mode;
    // Mode 0 is the windows' "no tool".
    s_.currentToolMode = mode >= 1 && mode <= 4 ? 1 : 0;
}

void MeasurementModel::setDrawingLineWidth(float width) {
    s_.drawingLineWidth = width;
}

// With no records it returns before the changed mark is set, so an undo without effect does not
// make the picture count as edited.
void MeasurementModel::clearPreviousDrawingPath() {
    if (s_.drawingPathArray.empty())
        return;
    s_.markImageAsChanged = true;
    s_.clearPreviousDrawingPath = true;
    safeToClearPreviousDrawingPath();
}

// Searches from the newest record backwards and removes just one with the current number. The
// number then counts down even if no record matched, so the next undo looks for the one before.
void MeasurementModel::safeToClearPreviousDrawingPath() {
    if (s_.drawingPathNumber > 0) {
        auto& records = s_.drawingPathArray;
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            if (it->pathNumber == s_.drawingPathNumber) {
                // base() of a reverse iterator points one element past it, so the iterator is
                // advanced first to erase the element it refers to. The loop has to end here
                // because the erase invalidates it.
                records.erase(std::next(it).base());
                break;
            }
        }
        --s_.drawingPathNumber;
        s_.activeDrawingPath = QPainterPath();
    }
    s_.clearPreviousDrawingPath = false;
    redraw();
}

void MeasurementModel::clearAllDrawingPaths() {
    if (s_.drawingPathArray.empty())
        return;
    s_.markImageAsChanged = true;
    s_.clearAllDrawingPaths = true;
    // Brings the view-to-picture mapping up to date with the host's present size; without a host,
    // or with an empty view, the old mapping stays.
    resetTransformFromFrame();
    safeToClearAllDrawingPaths();
}

void MeasurementModel::safeToClearAllDrawingPaths() {
    s_.activeDrawingPath = QPainterPath();
    s_.drawingPathArray.clear();
    s_.clearAllDrawingPaths = false;
    redraw();
}

// ---- Undo and clear of measurements ----

void MeasurementModel::setMeasurementLineWidth(float width) {
    s_.measurementLineWidth = width;
}

// The pending result is committed first, so that it can be removed like any finished measurement.
// The emptiness test must follow, since that commit may be what fills the list.
void MeasurementModel::clearPreviousMeasurement() {
    commitPendingResult();
    // A path that was never made counts as empty: a fresh view has nothing to undo.
    if (s_.measurementArray.empty() && s_.activeMeasurement.isEmpty() && s_.tmpPath.isEmpty())
        return;
    s_.markImageAsChanged = true;
    s_.clearPreviousMeasurement = true;
    s_.continuousLineHasStarted = false;
    s_.polygonHasStarted = false;
    // With this flag off, the helper below takes its record branch and removes the measurement
    // with the current number.
    s_.moveResultString = false;
    safeToClearPreviousMeasurement();
}

void MeasurementModel::safeToClearPreviousMeasurement() {
    s_.validMeasurementStarted = false;
    s_.activelyMeasuring = false;
    if (s_.moveResultString) {
        s_.moveResultString = false;
        cursorRectsChanged();
        s_.activeMeasurement = QPainterPath();
        s_.tmpPath = QPainterPath();
    } else if (s_.measurementNumber >= 1) {
        // Unlike the undo of drawings, this removes all records that carry the number, so a
        // measurement stored as several records disappears in one step.
        const int number = s_.measurementNumber;
        std::erase_if(s_.measurementArray, [number](const MeasurementRecord& r) {
            return r.measurementNumber == number;
        });
        --s_.measurementNumber;
        s_.activeMeasurement = QPainterPath();
        s_.tmpPath = QPainterPath();
        s_.tmpAngleLine1Path = QPainterPath();
        s_.tmpAngleLine2Path = QPainterPath();
    }
    resetMeasurementChains();
    s_.clearPreviousMeasurement = false;
    redraw();
}

void MeasurementModel::clearAllMeasurements() {
    commitPendingResult();
    if (s_.measurementArray.empty() && s_.activeMeasurement.isEmpty() && s_.tmpPath.isEmpty())
        return;
    s_.markImageAsChanged = true;
    s_.clearAllMeasurements = true;
    s_.continuousLineHasStarted = false;
    s_.polygonHasStarted = false;
    s_.moveResultString = false;
    // Same refresh of the mapping as when all drawings are cleared; the undo of a single
    // measurement leaves the mapping alone.
    resetTransformFromFrame();
    safeToClearAllMeasurements();
}

void MeasurementModel::safeToClearAllMeasurements() {
    s_.validMeasurementStarted = false;
    s_.activelyMeasuring = false;
    s_.activeMeasurement = QPainterPath();
    s_.tmpPath = QPainterPath();
    s_.tmpAngleLine1Path = QPainterPath();
    s_.tmpAngleLine2Path = QPainterPath();
    s_.measurementArray.clear();
    resetMeasurementChains();
    s_.clearAllMeasurements = false;
    redraw();
}

// The shapes a chain was collecting are gone: its points must not be continued.
void MeasurementModel::resetMeasurementChains() {
    // Back to the starting values: the next circle click counts as point 1 and no polygon is open.
    // continuousLineHasStarted and polygonHasStarted are not touched here; the two clear methods
    // reset them before they get this far.
    s_.angleHasStarted = false;
    s_.whichThreePointCirclePoint = 1;
    s_.drawing3PointCircle = false;
    s_.lassoPolygonPathClosed = true;
    s_.ignoreMouseEvent = false;
    s_.continuousLineInComplete = false;
    s_.continuousLineSegmentPending = false;
    s_.continousLineResultString.reset();
    s_.arcPath = QPainterPath();
}

// Finishes the placement as if the pointer were still where the button was last released. Does
// nothing when no result is waiting, so it can be called before any step that needs complete
// records.
void MeasurementModel::commitPendingResult() {
    if (s_.moveResultString)
        finializeMeasurePath(s_.lastMouseUpLocation);
}

// ---- Units and scales ----

void MeasurementModel::setMeasurementUnits(int unitsCode) {
    s_.measurementUnits = unitsCode;
    // Has to run before the bar and grid are rebuilt, as both read the factors it stores.
    setCalibrationFactor();
    if (s_.drawMeasurementScale)
        setMeasurementScalePath();
    rebuildGridIfShown();
}

// Depends on the product and the picture width, but neither setOrvaKestProuctID nor
// setMeasurementImageSize calls it, so a caller that changes those has to run it afterwards. An
// unknown unit leaves both factors as they were.
void MeasurementModel::setCalibrationFactor() {
    if (!isKnownUnit(s_.measurementUnits))
        return;
    const float perMillimetre =
        defaultPixelsPerMillimetre(s_.orvaKestProductID, s_.currentImageWidth);
    // Kept apart from the factor in the measuring unit, because the grid may use a unit of its own
    // and converts from millimetres.
    s_.calibrationFactorMillimetres = perMillimetre;
    s_.calibrationFactor = pixelsPerUnit(perMillimetre, s_.measurementUnits);
}

// Magnification multiplies both the bar length and the grid spacing, so whichever of them is shown
// is built again.
void MeasurementModel::setMagnificationLevel(float magnification) {
    s_.magnificationLevel = magnification;
    if (s_.drawMeasurementScale)
        setMeasurementScalePath();
    rebuildGridIfShown();
}

void MeasurementModel::setDigitalZoomValue(float zoom) {
    s_.digitalZoomValue = zoom;
    rebuildGridIfShown();
}

void MeasurementModel::setCalibratingDistance(bool calibrating) {
    s_.calibratingDistance = calibrating;
}

// ---- Texts ----

void MeasurementModel::addTimeStamp(const std::optional<QString>& name) {
    QString text = s_.timestampString.text;
    if (name) {
        if (const auto stamp = timeStampText(*name))
            text = *stamp;
    }
    s_.timestampString = makeText(text, s_.timeStampFontSettings);
    s_.timestampStringRect = QRectF(s_.timestampPosition, s_.timestampString.size);
}

void MeasurementModel::setTextLabelString(const std::optional<QString>& text) {
    // Only a missing value keeps the current text; an empty string is a value and clears the
    // label.
    s_.textLabelString = makeText(text.value_or(s_.textLabelString.text), s_.textFontSettings);
    s_.textLabelStringRect = QRectF(s_.textLabelPosition, s_.textLabelString.size);
    // A hidden label has no hand cursor.
    if (s_.drawTextLabel)
        s_.drawTextLabelCursor = true;
}

void MeasurementModel::setTextLabelSecondString(const std::optional<QString>& text) {
    s_.textLabelSecondString =
        makeText(text.value_or(s_.textLabelSecondString.text), s_.textFontSettings);
    s_.textLabelSecondStringRect =
        QRectF(s_.textLabelSecondPosition, s_.textLabelSecondString.size);
    if (s_.drawTextSecondLabel)
        s_.drawTextLabelSecondCursor = true;
}

void MeasurementModel::setTextCommentString(const std::optional<QString>& text) {
    s_.textCommentString = makeText(text.value_or(s_.textCommentString.text), s_.textFontSettings);
    s_.textCommentStringRect = QRectF(s_.textCommentPosition, s_.textCommentString.size);
    if (s_.drawTextComment)
        s_.drawTextCommentCursor = true;
}

namespace {

// Showing reports a picture change and a cursor change even if the text was already visible.
// Hiding does not mark the picture as changed, and reports a cursor change only if the text had a
// hand cursor.
void showText(bool show, bool& painted, bool& cursor, bool& changed, bool& cursorsChanged) {
    if (show) {
        painted = true;
        changed = true;
        cursor = true;
        cursorsChanged = true;
    } else {
        painted = false;
        if (cursor)
            cursorsChanged = true;
        cursor = false;
    }
}

} // namespace

void MeasurementModel::setDrawTimestamp(bool show) {
    bool cursorsChanged = false;
    showText(show, s_.drawTimeStamp, s_.addTimestampCursor, s_.markImageAsChanged, cursorsChanged);
    // The host is told after the flags are stored, so if it reads the state during the call it
    // finds the new values.
    if (cursorsChanged)
        cursorRectsChanged();
    redraw();
}

void MeasurementModel::setDrawTextLabelString(bool show) {
    bool cursorsChanged = false;
    showText(show, s_.drawTextLabel, s_.drawTextLabelCursor, s_.markImageAsChanged, cursorsChanged);
    if (cursorsChanged)
        cursorRectsChanged();
    redraw();
}

void MeasurementModel::setDrawTextLabelSecondString(bool show) {
    bool cursorsChanged = false;
    showText(show, s_.drawTextSecondLabel, s_.drawTextLabelSecondCursor, s_.markImageAsChanged,
             cursorsChanged);
    if (cursorsChanged)
        cursorRectsChanged();
    redraw();
}

void MeasurementModel::setDrawTextCommentString(bool show) {
    bool cursorsChanged = false;
    showText(show, s_.drawTextComment, s_.drawTextCommentCursor, s_.markImageAsChanged,
             cursorsChanged);
    if (cursorsChanged)
        cursorRectsChanged();
    redraw();
}

// Position and rectangle move together: an offset of (5, -3) takes (10, 20) to (15, 17) in both.
// If only the rectangle moved, the next addTimeStamp would put it back at the old place. No
// repaint is requested here.
void MeasurementModel::setTimestampPosition(const QPointF& offset) {
    s_.timestampPosition += offset;
    s_.timestampStringRect.translate(offset);
}

void MeasurementModel::setTextLabelPosition(const QPointF& offset) {
    s_.textLabelPosition += offset;
    s_.textLabelStringRect.translate(offset);
}

void MeasurementModel::setTextLabelSecondPosition(const QPointF& offset) {
    s_.textLabelSecondPosition += offset;
    s_.textLabelSecondStringRect.translate(offset);
}

void MeasurementModel::setTextCommentPosition(const QPointF& offset) {
    s_.textCommentPosition += offset;
    s_.textCommentStringRect.translate(offset);
}

// ---- Fonts and colours ----

void MeasurementModel::setFontAttributes(const QVariant& value, TextAttributeKey key) {
    for (TextAttributes* a : {&s_.textFontSettings, &s_.timeStampFontSettings,
                              &s_.measurementFontSettings, &s_.gridLineFontSettings}) {
        if (key == TextAttributeKey::Font && value.canConvert<QFont>())
            a->font = pixelSized(value.value<QFont>());
        else if (key == TextAttributeKey::ForegroundColor && value.canConvert<QColor>())
            a->foreground = value.value<QColor>();
    }
    // Text sizes were measured with the old font, so the texts are made again with their present
    // wording. This includes hidden ones, which then have the right size when shown.
    addTimeStamp(std::nullopt);
    setTextLabelString(std::nullopt);
    setTextLabelSecondString(std::nullopt);
    setTextCommentString(std::nullopt);
    setMeasurementScalePath();
    rebuildGridIfShown();
    redraw();
}

void MeasurementModel::setTextColor(const QColor& color) {
    s_.textFontSettings.foreground = color;
    if (s_.drawTextLabel)
        setTextLabelString(std::nullopt);
    if (s_.drawTextSecondLabel)
        setTextLabelSecondString(std::nullopt);
    if (s_.drawTextComment)
        setTextCommentString(std::nullopt);
}

void MeasurementModel::setTimeStampColor(const QColor& color) {
    s_.timeStampFontSettings.foreground = color;
    if (s_.drawTimeStamp)
        addTimeStamp(std::nullopt);
}

void MeasurementModel::setMeasurementTextColor(const QColor& color) {
    s_.measurementFontSettings.foreground = color;
    if (s_.drawMeasurementScale)
        setMeasurementScalePath();
}

// Lines and pitch text share the colour; the rebuild makes the pitch text again so that it takes
// the new one.
void MeasurementModel::setGridLineColor(const QColor& color) {
    s_.gridLineColor = color;
    s_.gridLineFontSettings.foreground = color;
    rebuildGridIfShown();
}

// ---- Scale bar ----

void MeasurementModel::setDrawMeasurementScale(bool show) {
    s_.drawMeasurementScale = show;
    if (show) {
        s_.markImageAsChanged = true;
        // Unit and magnification changes skip the bar while it is hidden, so its path has to be
        // worked out afresh when it appears.
        setMeasurementScalePath();
    }
    redraw();
}

void MeasurementModel::setMeasurementScalePath() {
    s_.measurementScalePath = QPainterPath();
    const float k = scaleBarUnitLength(s_.measurementUnits);
    // Pixels per unit times the bar's length in units, scaled by magnification and zoom.
    const float length = s_.calibrationFactor * k * s_.magnificationLevel * s_.digitalZoomValue;
    if (std::isfinite(length)) {
        // An L with its corner at (20, 20), one arm down and one to the right. A length of 100.5
        // runs from (20, 120.5) over the corner to (120.5, 20), and the text goes to x =
        // ceil(130.5) = 131. A length that is not finite leaves the path empty and the text
        // position unchanged.
        s_.measurementScalePath.moveTo(20, 20 + length);
        s_.measurementScalePath.lineTo(20, 20);
        s_.measurementScalePath.lineTo(20 + length, 20);
        s_.magnificationScalePosition = QPointF(std::ceil(length + 30.0f), 12);
    }
    s_.measurementScaleString =
        makeText(scaleBarText(s_.measurementUnits), s_.measurementFontSettings);
    if (s_.drawMeasurementScale)
        redraw();
}

// ---- Grid ----

float MeasurementModel::calculateGridLineSpacing() const {
    // The pitch is given in the grid's own unit, which the pitch text names.
    const float perGridUnit = isKnownUnit(s_.gridLineUnit)
                                  ? pixelsPerUnit(s_.calibrationFactorMillimetres, s_.gridLineUnit)
                                  : s_.calibrationFactor;
    return s_.gridLinePitch * perGridUnit * s_.magnificationLevel * s_.digitalZoomValue;
}

void MeasurementModel::buildGrid() {
    s_.gridPath = QPainterPath();
    const float spacing = calculateGridLineSpacing();
    const float w = s_.currentImageWidth;
    const float h = s_.currentImageHeight;
    // This test also keeps the loops finite: with a spacing of 0 the coordinate would never reach
    // the edge. When it fails, the path stays empty but the pitch text is still made.
    if (std::isfinite(spacing) && spacing >= kMinimumGridSpacing) {
        // Mode 0 draws horizontal lines, 1 vertical lines and 2 both; another value draws none.
        if (s_.gridLineDisplayMode == 0 || s_.gridLineDisplayMode == 2) {
            for (int k = 0;; ++k) {
                // Multiplying by the index avoids the rounding error that repeated addition would
                // build up over many lines. The first line lies on the edge at 0 and one at the
                // far edge is left out: height 300 with spacing 100 gives 0, 100 and 200.
                const float y = static_cast<float>(k) * spacing;
                if (!(y < h))
                    break;
                s_.gridPath.moveTo(0, y);
                s_.gridPath.lineTo(w, y);
            }
        }
        if (s_.gridLineDisplayMode == 1 || s_.gridLineDisplayMode == 2) {
            for (int k = 0;; ++k) {
                const float x = static_cast<float>(k) * spacing;
                if (!(x < w))
                    break;
                s_.gridPath.moveTo(x, 0);
                s_.gridPath.lineTo(x, h);
            }
        }
    }
    s_.gridPitchString =
        makeText(gridPitchText(s_.gridLinePitch, s_.gridLineUnit), s_.gridLineFontSettings);
}

// In live view the grid is repainted only while the overlay is present; a still picture is always
// repainted.
void MeasurementModel::redrawGrid() {
    if (!s_.liveViewMode || s_.alreadyAddedOverlayWindow)
        redraw();
}

// The path exists only while the grid is on, so changes made while it is off cost nothing and are
// picked up by buildGrid when it is switched on.
void MeasurementModel::toggleGridLines() {
    if (s_.gridLinesEnabled) {
        s_.gridLinesEnabled = false;
        s_.gridPath = QPainterPath();
    } else {
        buildGrid();
        s_.gridLinesEnabled = true;
    }
    redrawGrid();
}

void MeasurementModel::rebuildGridIfShown() {
    if (!s_.gridLinesEnabled)
        return;
    // The first call drops the old path and the second builds a new one from the current state,
    // which leaves the grid switched on. A hidden grid never gets here, or a mere change of units
    // would make it appear.
    toggleGridLines();
    toggleGridLines();
}

// Choosing a mode always ends with the grid on: a visible grid is toggled twice and so rebuilt, a
// hidden one once and so shown. The pitch and unit setters, in contrast, leave a hidden grid
// hidden.
void MeasurementModel::setGridLineDisplayMode(int mode) {
    s_.gridLineDisplayMode = mode;
    if (s_.gridLinesEnabled)
        toggleGridLines();
    toggleGridLines();
}

void MeasurementModel::setGridLinePitch(float pitch) {
    s_.gridLinePitch = pitch;
    rebuildGridIfShown();
}

void MeasurementModel::setGridLineUnit(int unitsCode) {
    s_.gridLineUnit = unitsCode;
    // The unit changes the spacing as well as the text.
    rebuildGridIfShown();
}

// Repaints directly and not through redrawGrid, which in live view would skip the repaint just
// when the overlay goes away.
void MeasurementModel::updateMeasurementOverlay(bool shown) {
    s_.alreadyAddedOverlayWindow = shown;
    redraw();
}

// ---- Esc hint ----

void MeasurementModel::setFullScreenMode(bool on) {
    if (!on) {
        s_.showFullScreenEscMessage = false;
        return;
    }
    const float w = s_.currentImageWidth;
    const float h = s_.currentImageHeight;
    s_.fadeOpacity = 0.8f;
    // Text height follows the picture width: 640 keeps 16 pixels, 641 gets 20, and 1920 gets 28
    // because the largest step starts at 1980.
    int pixels = 16;
    if (w >= 1980)
        pixels = 32;
    else if (w >= 1280)
        pixels = 28;
    else if (w >= 960)
        pixels = 24;
    else if (w > 640)
        pixels = 20;
    TextAttributes attributes;
    attributes.font = FontResolver::font(localizedString(QStringLiteral("Monaco")), pixels);
    attributes.foreground = Qt::black;
    s_.escFullScreenFontSettings = attributes;
    // Made before the position, since centring needs the measured width.
    s_.escFullScreenMessage = makeText(localizedString(QStringLiteral("ESC to Exit")), attributes);
    const double tw = s_.escFullScreenMessage.size.width();
    const double th = s_.escFullScreenMessage.size.height();
    // Centred across, with its top at 65 % of the height: a text of 200 by 20 in a picture of 1000
    // by 500 lands at (400, 325).
    const double x = w / 2.0 - tw / 2.0;
    const double y = 0.65 * h;
    s_.escFullScreenMessagePosition = QPointF(x, y);
    // A capsule 2 th high around the text: half discs of radius th at both ends.
    QPainterPath capsule;
    // Starts at the bottom left, goes round the left end to the top, along the top and round the
    // right end; closing the path draws the bottom edge. With the text above, it spans x 380 to
    // 620 and y 315 to 355. The arcs' angles must match these joints, with 90 pointing down and
    // 270 up.
    capsule.moveTo(x, y + 1.5 * th);
    appendArc(capsule, QPointF(x, y + th / 2), th, 90, 270);
    capsule.lineTo(x + tw, y - th / 2);
    appendArc(capsule, QPointF(x + tw, y + th / 2), th, 270, 90);
    capsule.closeSubpath();
    capsule.setFillRule(Qt::WindingFill);
    s_.escFullScreenPath = capsule;
    s_.showFullScreenEscMessage = true;
    redraw();
}

// Only the flag is dropped; message and capsule stay stored until setFullScreenMode(true) makes
// them again.
void MeasurementModel::removeEscFullScreenMode() {
    s_.showFullScreenEscMessage = false;
    redraw();
}

} // namespace kelvarion

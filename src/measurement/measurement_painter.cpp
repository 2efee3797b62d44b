/*
 * Paints the measurement picture in layers chosen by a bit mask, and works out the rectangle its
 * changing layers can touch. paintMeasurementLayers decides from the state what to show and hands
 * each path and text to a LayerPainter, which turns the picture's upward y axis into the canvas's
 * downward one. transientLayersBounds repeats the conditions of the two transient layers without
 * painting. A condition changed in one function has to change in the other too, or a view that
 * repaints by those bounds misses what was drawn.
 */
#include "measurement/measurement_painter.h"

#include <QPainter>
#include <QPen>

namespace kelvarion {

namespace {

// Paths are painted through the flipped transform and texts through the base one, since flipped
// glyphs would stand upside down. Each call sets the transform it needs, so strokes, fills and
// texts can come in any order.
class LayerPainter {
public:
    // The flip applies first and the caller's transform after it, so a zoom or offset already on
    // the painter still holds. With canvasHeight 100, a point at y = 30 becomes 100 - 30 = 70
    // before the caller's transform.
    LayerPainter(QPainter& painter, const MeasurementState& state, double canvasHeight)
        : p_(painter)
        , s_(state)
        , height_(canvasHeight)
        , base_(painter.worldTransform())
        , flipped_(QTransform(1, 0, 0, -1, 0, canvasHeight) * base_) {}

    void stroke(const QPainterPath& path, const QColor& color, double width, bool dashed = false) {
        if (path.isEmpty())
            return;
        QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        // The default miter limit of the other toolkits: a miter ten line widths long.
        pen.setMiterLimit(5);
        if (dashed) {
            // QPen measures dashes in line widths; the pattern is in picture pixels.
            const double unit = width > 0 ? width : 1.0;
            // A pattern entry of 6 pixels at a width of 2 is passed as 3, which the pen multiplies
            // back to 6. The fallback divisor of 1 keeps a zero width from dividing by zero.
            pen.setDashPattern(
                {s_.guidelineDashPattern[0] / unit, s_.guidelineDashPattern[1] / unit});
            pen.setDashOffset(0);
        }
        p_.setWorldTransform(flipped_);
        p_.strokePath(path, pen);
    }

    void fill(const QPainterPath& path, const QColor& color) {
        if (path.isEmpty())
            return;
        p_.setWorldTransform(flipped_);
        p_.fillPath(path, color);
    }

    void text(const StyledText& text, const QPointF& at, const QColor* color = nullptr) {
        if (text.text.isEmpty())
            return;
        p_.setWorldTransform(base_);
        p_.setFont(text.attributes.font);
        p_.setPen(color ? *color : text.attributes.foreground);
        // The base transform has y down, so the box needs its top edge: with height 100, a text 20
        // high at y = 10 starts at 100 - 10 - 20 = 70 and ends at 90, which is picture y = 10.
        const QRectF box(at.x(), height_ - at.y() - text.size.height(), text.size.width(),
                         text.size.height());
        p_.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text.text);
    }

    void text(const std::optional<StyledText>& text, const QPointF& at) {
        if (text)
            this->text(*text, at);
    }

    void finish() { p_.setWorldTransform(base_); }

private:
    QPainter& p_;
    const MeasurementState& s_;
    double height_;
    // Must stay declared before flipped_, whose initializer reads it: members are initialized in
    // order of declaration.
    QTransform base_;
    QTransform flipped_;
};

// The running total of a continuous line stands one result line below the result.
QPointF continuousTotalPosition(const MeasurementState& s) {
    // Picture y grows upward, so subtracting moves down: a result at y = 50 with a height of 14
    // puts the total at y = 36.
    return {s.resultStringPosition.x(), s.resultStringPosition.y() - s.resultStringRect.height()};
}

} // namespace

void paintMeasurementLayers(QPainter& painter, const MeasurementState& s, PaintScope scope,
                            double canvasHeight, unsigned layers) {
    const bool onScreen = scope == PaintScope::OnScreen;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setBrush(Qt::NoBrush);
    LayerPainter layer(painter, s, canvasHeight);

    if (layers & StaticBelowLayers) {
        if (s.gridLinesEnabled) {
            layer.stroke(s.gridPath, s.gridLineColor, s.measurementLineWidth);
            layer.text(s.gridPitchString, s.gridPitchStringPosition);
        }
        if (s.drawTimeStamp)
            layer.text(s.timestampString, s.timestampPosition);
        if (s.drawTextLabel)
            layer.text(s.textLabelString, s.textLabelPosition);
        if (s.drawTextSecondLabel)
            layer.text(s.textLabelSecondString, s.textLabelSecondPosition);
        if (s.drawTextComment)
            layer.text(s.textCommentString, s.textCommentPosition);
        if (s.drawMeasurementScale) {
            layer.stroke(s.measurementScalePath, s.measurementColor, 2.0);
            layer.text(s.measurementScaleString, s.magnificationScalePosition);
        }
        for (const MeasurementRecord& r : s.measurementArray) {
            if (r.measurementLineWidth > 0) {
                layer.stroke(r.measurement, r.measurementLineColor, r.measurementLineWidth);
                layer.text(r.resultsText, r.resultsPosition);
            } else {
                // A width of -3 is stroked dashed and 3 wide. A width of 0 takes this branch as
                // well, and the record's text is left out.
                layer.stroke(r.measurement, r.measurementLineColor, -r.measurementLineWidth, true);
            }
        }
    }
    if (onScreen && (layers & TransientLayers)) {
        if (s.moveResultString)
            layer.text(s.resultString, s.resultStringPosition);
        if (s.activelyMeasuring) {
            const double w = s.measurementLineWidth;
            layer.stroke(s.activeMeasurement, s.measurementColor, w);
            if (!s.polygonHasStarted && !s.calibratingDistance)
                layer.text(s.resultString, s.resultStringPosition);
            const int mode = s.measurementMode;
            // tmpPath gates all four strokes: while it is empty, the arc and the angle lines stay
            // hidden even if they hold something.
            if ((mode == 3 || mode == 4 || mode == 8) && !s.tmpPath.isEmpty()) {
                layer.stroke(s.tmpPath, s.measurementColor, w);
                layer.stroke(s.arcPath, s.measurementColor, w);
                layer.stroke(s.tmpAngleLine1Path, s.measurementColor, w, true);
                layer.stroke(s.tmpAngleLine2Path, s.measurementColor, w, true);
            }
            if (mode == 7 && s.drawing3PointCircle)
                layer.stroke(s.tmpPath, s.measurementColor, w);
        }
        if (s.activateGuidelines) {
            layer.stroke(s.startGuidelinePath, s.measurementColor, s.measurementLineWidth, true);
            layer.stroke(s.endGuidelinePath, s.measurementColor, s.measurementLineWidth, true);
        }
        if (s.measurementMode == 2 && s.continuousLinePolygonCount > 0 &&
            s.continuousLineHasStarted)
            layer.text(s.continousLineResultString, continuousTotalPosition(s));
    }
    if (layers & StaticAboveLayers) {
        for (const DrawingRecord& d : s.drawingPathArray)
            layer.stroke(d.drawingPath, d.drawingLineColor, d.drawingLineWidth);
    }
    if (onScreen && (layers & TransientTopLayers)) {
        if (s.activelyDrawingPath)
            layer.stroke(s.activeDrawingPath, s.drawingColor, s.drawingLineWidth);
        if (s.showFullScreenEscMessage) {
            QColor white(Qt::white);
            white.setAlphaF(s.fadeOpacity);
            layer.fill(s.escFullScreenPath, white);
            QColor black(Qt::black);
            black.setAlphaF(s.fadeOpacity);
            layer.text(s.escFullScreenMessage, s.escFullScreenMessagePosition, &black);
        }
    }
    layer.finish();
    painter.restore();
}

// Starts from a null rectangle, which a union ignores, so the first shape alone sets the bounds.
// Both transient layers are counted whatever layers or scope the caller paints with.
QRectF transientLayersBounds(const MeasurementState& s) {
    QRectF bounds;
    const auto addPath = [&](const QPainterPath& path, double width) {
        if (path.isEmpty())
            return;
        // Mitred corners reach out up to the miter limit (5) times half the width.
        const double reach = 2.5 * width + 2;
        // The control points enclose a curve, so this rectangle can be larger than the path but
        // not smaller, and it is cheaper than exact bounds. A width of 2 adds 2.5 * 2 + 2 = 7 on
        // each side.
        bounds |= path.controlPointRect().adjusted(-reach, -reach, reach, reach);
    };
    const auto addText = [&](const std::optional<StyledText>& text, const QPointF& at) {
        if (!text || text->text.isEmpty())
            return;
        // Glyphs may overhang their measured box a little.
        const double reach = 0.25 * text->size.height() + 2;
        bounds |= QRectF(at, text->size).adjusted(-reach, -reach, reach, reach);
    };
    // What the transient layers paint, under the conditions they paint it.
    const double w = s.measurementLineWidth;
    if (s.moveResultString)
        addText(s.resultString, s.resultStringPosition);
    if (s.activelyMeasuring) {
        addPath(s.activeMeasurement, w);
        if (!s.polygonHasStarted && !s.calibratingDistance)
            addText(s.resultString, s.resultStringPosition);
        const int mode = s.measurementMode;
        if ((mode == 3 || mode == 4 || mode == 8) && !s.tmpPath.isEmpty()) {
            for (const QPainterPath* path :
                 {&s.tmpPath, &s.arcPath, &s.tmpAngleLine1Path, &s.tmpAngleLine2Path})
                addPath(*path, w);
        }
        if (mode == 7 && s.drawing3PointCircle)
            addPath(s.tmpPath, w);
    }
    if (s.activateGuidelines) {
        addPath(s.startGuidelinePath, w);
        addPath(s.endGuidelinePath, w);
    }
    if (s.measurementMode == 2 && s.continuousLinePolygonCount > 0 && s.continuousLineHasStarted)
        addText(s.continousLineResultString, continuousTotalPosition(s));
    if (s.activelyDrawingPath)
        addPath(s.activeDrawingPath, s.drawingLineWidth);
    if (s.showFullScreenEscMessage) {
        // The panel is filled, not stroked, so the width of 1 only yields a margin of 2.5 + 2 =
        // 4.5 pixels around it.
        addPath(s.escFullScreenPath, 1.0);
        addText(s.escFullScreenMessage, s.escFullScreenMessagePosition);
    }
    return bounds;
}

} // namespace kelvarion

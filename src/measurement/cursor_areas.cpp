/*
 * Maps points and rectangles between widget and picture coordinates, and builds the cursor regions
 * on top of that. cursorAreas lists the text areas first and the whole view last; cursorShapeAt
 * takes the first hit, so this order lets the hand win over a text.
 */
#include "measurement/cursor_areas.h"

namespace kelvarion {

QPointF pictureFromWidgetPoint(const QPointF& widgetPoint, double widgetHeight,
                               const QTransform& transformFreehandPath) {
    // The flip comes before the transform: at height 400 and scale 2, (100, 50) becomes (100,
    // 350), then (200, 700).
    return transformFreehandPath.map(QPointF(widgetPoint.x(), widgetHeight - widgetPoint.y()));
}

QRectF widgetFromPictureRect(const QRectF& pictureRect, double widgetHeight,
                             const QTransform& transformFreehandPath) {
    bool invertible = false;
    const QTransform toView = transformFreehandPath.inverted(&invertible);
    if (!invertible)
        return {};
    const QRectF view = toView.mapRect(pictureRect);
    // The height is subtracted too because a widget rectangle starts at its top edge: view y 300,
    // height 20 in a 400 high widget gives 80.
    return {view.x(), widgetHeight - view.y() - view.height(), view.width(), view.height()};
}

std::vector<CursorArea> cursorAreas(const MeasurementState& s, const QSizeF& widgetSize) {
    std::vector<CursorArea> areas;
    const double h = widgetSize.height();
    const auto hand = [&](bool on, const QRectF& pictureRect) {
        if (!on)
            return;
        const QRectF rect = widgetFromPictureRect(pictureRect, h, s.transformFreehandPath);
        // Also drops texts whose rectangle could not be mapped back.
        if (!rect.isEmpty())
            areas.push_back({rect, MeasurementCursorShape::OpenHand});
    };
    hand(s.moveResultString, s.resultStringRect);
    hand(s.addTimestampCursor, s.timestampStringRect);
    hand(s.drawTextLabelCursor, s.textLabelStringRect);
    hand(s.drawTextLabelSecondCursor, s.textLabelSecondStringRect);
    hand(s.drawTextCommentCursor, s.textCommentStringRect);
    areas.push_back({QRectF(QPointF(0, 0), widgetSize), MeasurementCursorShape::Measurement});
    return areas;
}

MeasurementCursorShape cursorShapeAt(const std::vector<CursorArea>& areas,
                                     const QPointF& widgetPoint) {
    for (const CursorArea& area : areas)
        if (area.widgetRect.contains(widgetPoint))
            return area.shape;
    // Reached for points outside the view.
    return MeasurementCursorShape::Measurement;
}

} // namespace kelvarion

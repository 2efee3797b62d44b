#pragma once

#include "measurement/measurement_state.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <vector>

namespace kelvarion {

// The one mapping between a view's widget coordinates (origin top left, y down) and picture
// coordinates (origin bottom left, y up), through the view-to-picture scale.

// A widget point as a picture point.
QPointF pictureFromWidgetPoint(const QPointF& widgetPoint, double widgetHeight,
                               const QTransform& transformFreehandPath);

// A picture rectangle as a widget rectangle; empty when the scale cannot be inverted.
QRectF widgetFromPictureRect(const QRectF& pictureRect, double widgetHeight,
                             const QTransform& transformFreehandPath);

enum class MeasurementCursorShape { OpenHand, Measurement };

struct CursorArea {
    QRectF widgetRect;
    MeasurementCursorShape shape;
};

// The open-hand areas over the draggable texts, then the measurement cursor over the whole view.
std::vector<CursorArea> cursorAreas(const MeasurementState& state, const QSizeF& widgetSize);

// The cursor for a widget point: the first area that holds it.
MeasurementCursorShape cursorShapeAt(const std::vector<CursorArea>& areas,
                                     const QPointF& widgetPoint);

} // namespace kelvarion

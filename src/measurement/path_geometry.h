#pragma once

#include <QPainterPath>
#include <QPointF>

#include <cstdint>

namespace kelvarion {

// Path building in picture coordinates (origin bottom left, y up). Angles are degrees measured
// counter-clockwise from the positive x axis, as seen with y up.

QPainterPath linePath(const QPointF& from, const QPointF& to);

// Appends a counter-clockwise arc from startDegrees to endDegrees. The arc is joined to the path's
// current point by a line, or starts the path when it is empty. An end equal to the start plus a
// whole number of turns draws full circles.
void appendArc(QPainterPath& path, const QPointF& centre, double radius, double startDegrees,
               double endDegrees);

// A full circle of the radius around the centre, as a path of its own.
QPainterPath circlePath(const QPointF& centre, double radius);

// The point rotated counter-clockwise about the centre.
QPointF rotatedAbout(const QPointF& point, const QPointF& centre, double degrees);

// atan2 of to - from in degrees, in single precision, in [0, 360).
float directionDegrees(const QPointF& from, const QPointF& to);

// A bar through the point, halfLength to each side, perpendicular to the direction.
QPainterPath crossBar(const QPointF& at, float halfLength, double directionInDegrees);

// The mark of a collected three-point-circle point: a move to the point and a full circle of
// radius 5 around it, which joins the point to the circle by a short line.
QPainterPath threePointCircleMark(const QPointF& point);

// Lattice points (bx + i, by + j), i < width, j < height, of the path's bounding box that the path
// contains under the non-zero winding rule; each subpath counts as closed. Points on a left or
// lower edge are inside, points on a right or upper edge outside, so a whole-pixel rectangle counts
// exactly its area.
std::int64_t latticePointCount(const QPainterPath& path);

} // namespace kelvarion

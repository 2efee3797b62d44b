/*
 * Builds the outlines of measuring marks as QPainterPaths and counts the unit-spaced points that
 * such an outline encloses. Circles and point marks go through appendArc, which reverses the sign
 * of its angles for QPainterPath, and crossBar goes through rotatedAbout. latticePointCount
 * flattens a finished path to polygons and scans it row by row. The functions keep no state
 * between calls.
 */
#include "measurement/path_geometry.h"

#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kelvarion {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 1.0 / kDegreesPerRadian;

// The counter-clockwise sweep between two angles: 0 when they are equal, otherwise above 0 and up
// to 360. From 350 to 10 the difference is -340, fmod leaves it, and adding 360 gives 20.
double sweepOf(double startDegrees, double endDegrees) {
    const double difference = endDegrees - startDegrees;
    if (difference == 0)
        return 0;
    double sweep = std::fmod(difference, 360.0);
    if (sweep < 0)
        sweep += 360.0;
    // Different angles a whole number of turns apart, such as 0 and 360, leave no remainder; they
    // mean a full circle, because equal angles have already returned.
    if (sweep == 0)
        sweep = 360.0;
    return sweep;
}

} // namespace

QPainterPath linePath(const QPointF& from, const QPointF& to) {
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

void appendArc(QPainterPath& path, const QPointF& centre, double radius, double startDegrees,
               double endDegrees) {
    const double start = startDegrees * kRadiansPerDegree;
    const QPointF first(centre.x() + radius * std::cos(start),
                        centre.y() + radius * std::sin(start));
    // Without the move, an empty path would begin at (0, 0) and gain a line from there to the arc.
    if (path.elementCount() == 0)
        path.moveTo(first);
    else if (path.currentPosition() != first)
        path.lineTo(first);
    // QPainterPath measures angles with y down; negated angles turn the same way with y up.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // From 0 to 90 this passes a sweep of -90, which ends at (centre.x, centre.y + radius), a
    // quarter turn counter-clockwise with y up.
    path.arcTo(box, -startDegrees, -sweepOf(startDegrees, endDegrees));
}

QPainterPath circlePath(const QPointF& centre, double radius) {
    QPainterPath path;
    appendArc(path, centre, radius, 0, 360);
    return path;
}

QPointF rotatedAbout(const QPointF& point, const QPointF& centre, double degrees) {
    const double angle = degrees * kRadiansPerDegree;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double dx = point.x() - centre.x();
    const double dy = point.y() - centre.y();
    return {centre.x() + dx * c - dy * s, centre.y() + dx * s + dy * c};
}

float directionDegrees(const QPointF& from, const QPointF& to) {
    const float dy = static_cast<float>(to.y() - from.y());
    const float dx = static_cast<float>(to.x() - from.x());
    float degrees = static_cast<float>(std::atan2(dy, dx) * kDegreesPerRadian);
    // atan2 gives -180 to 180, so the lower half plane is shifted: straight down is -90 and
    // becomes 270.
    if (degrees < 0)
        degrees += 360.0f;
    return degrees;
}

// The half bars start out along the y axis, perpendicular to direction 0, and turning them by the
// direction keeps them perpendicular to it. With halfLength 5 and direction 90 the offset (0, 5)
// becomes (-5, 0).
QPainterPath crossBar(const QPointF& at, float halfLength, double directionInDegrees) {
    QPainterPath path;
    path.moveTo(at);
    path.lineTo(rotatedAbout(QPointF(at.x(), at.y() + halfLength), at, directionInDegrees));
    path.moveTo(at);
    path.lineTo(rotatedAbout(QPointF(at.x(), at.y() - halfLength), at, directionInDegrees));
    return path;
}

QPainterPath threePointCircleMark(const QPointF& point) {
    QPainterPath path(point);
    appendArc(path, point, 5.0, 0, 360);
    return path;
}

std::int64_t latticePointCount(const QPainterPath& path) {
    if (path.isEmpty())
        return 0;
    const QRectF box = path.boundingRect();
    const double bx = box.x();
    const double by = box.y();
    const double width = box.width();
    const double height = box.height();
    // Written as negated comparisons so that a NaN extent also returns 0.
    if (!(width > 0) || !(height > 0))
        return 0;

    struct Edge {
        double x0, y0, x1, y1;
    };
    std::vector<Edge> edges;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        const qsizetype n = polygon.size();
        for (qsizetype k = 0; k < n; ++k) {
            const QPointF& a = polygon.at(k);
            const QPointF& b = polygon.at((k + 1) % n);
            // Horizontal edges are left out: they cross no row under the test below, and their
            // zero height would be the divisor in the interpolation.
            if (a.y() != b.y())
                edges.push_back({a.x(), a.y(), b.x(), b.y()});
        }
    }

    std::int64_t count = 0;
    std::vector<std::pair<double, int>> crossings;
    for (float j = 0; j < height; j += 1.0f) {
        const double y = by + j;
        crossings.clear();
        for (const Edge& e : edges) {
            int direction = 0;
            // An edge owns its lower end but not its upper one, so a vertex shared by two rising
            // edges counts once. Rising edges add 1 and falling ones subtract 1.
            if (e.y0 <= y && y < e.y1)
                direction = 1;
            else if (e.y1 <= y && y < e.y0)
                direction = -1;
            if (direction == 0)
                continue;
            const double x = e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
            crossings.emplace_back(x, direction);
        }
        if (crossings.empty())
            continue;
        std::sort(crossings.begin(), crossings.end());
        // The winding number of a point is the sum over the crossings to its right; the crossings
        // of a closed outline sum to 0, so it is minus the sum of those at or left of it.
        std::size_t next = 0;
        int windingLeft = 0;
        for (float i = 0; i < width; i += 1.0f) {
            const double x = bx + i;
            // Taking crossings at x itself puts a left edge inside and a right edge outside. A
            // rectangle 3 wide and 2 high from (0, 0) has crossings at 0 and 3, so i = 0, 1, 2
            // count in both rows, 6 in all.
            while (next < crossings.size() && crossings[next].first <= x)
                windingLeft += crossings[next++].second;
            if (windingLeft != 0)
                ++count;
            // With the crossings used up and the winding back at 0, nothing further right in this
            // row can be inside.
            if (next == crossings.size() && windingLeft == 0)
                break;
        }
    }
    return count;
}

} // namespace kelvarion

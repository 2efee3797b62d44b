/*
 * Turns picture points into measured values: lengths, areas, circle values, angles with their
 * arcs, a circle's centre and the place for a result text. The functions share no state. The
 * conversions divide by the scale factors without checking them, so usable() has to hold first.
 * Both angle functions reduce their arms to directions and leave the choice of the smaller angle
 * to one helper. Where the geometry has no answer, the optional result stays empty.
 */
#include "measurement/measurement_values.h"

#include <cmath>
#include <numbers>

namespace kelvarion {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// A scale is a positive number: zero, a negative value or no number gives no length.
bool positiveFinite(float value) {
    return std::isfinite(value) && value > 0.0f;
}

// atan2 answers from -180 to 180 degrees; adding a full circle to the negative half gives one
// scale from 0 to 360. A dy of -5 with a dx of 5 gives -45 and so 315.
float degreesOf(float dy, float dx) {
    float degrees = static_cast<float>(std::atan2(dy, dx) * kDegreesPerRadian);
    if (degrees < 0)
        degrees += 360.0f;
    return degrees;
}

// a1 and a2 are the directions of the two arms seen from the far ends towards the centre.
AngleArc angleFromDirections(float a1, float a2, const QPointF& centre, float radius) {
    AngleArc arc;
    arc.centre = centre;
    arc.arcRadius = radius;
    // d is the counter-clockwise turn from a2 to a1. Equal directions take the second branch and
    // give 360, which ends as an angle of 0.
    const float d = a2 < a1 ? a1 - a2 : a1 - a2 + 360.0f;
    // Beyond half a circle the smaller angle lies on the other side, so start and end swap. Taking
    // off 180 turns the inward directions outward. With a1 180 and a2 270, d is 270, the angle 90
    // and the arc runs from 0 to 90.
    if (d > 180.0f) {
        arc.angle = 360.0f - d;
        arc.arcStart = a1 - 180.0;
        arc.arcEnd = a2 - 180.0;
    } else {
        arc.angle = d;
        arc.arcStart = a2 - 180.0;
        arc.arcEnd = a1 - 180.0;
    }
    return arc;
}

} // namespace

bool ScaleFactors::usable() const {
    return positiveFinite(calibrationFactor) && positiveFinite(magnificationLevel) &&
           positiveFinite(digitalZoomValue);
}

float pixelDistance(const QPointF& a, const QPointF& b) {
    const float dx = static_cast<float>(a.x() - b.x());
    const float dy = static_cast<float>(a.y() - b.y());
    return std::sqrt(dx * dx + dy * dy);
}

// With a calibration factor of 100, magnification 2 and zoom 1, 300 pixels come out as 1.5 units.
float lengthInUnits(float pixels, const ScaleFactors& f) {
    return pixels / f.calibrationFactor / f.magnificationLevel / f.digitalZoomValue;
}

float areaInUnits(float squarePixels, const ScaleFactors& f) {
    return squarePixels / (f.calibrationFactor * f.calibrationFactor) /
           (f.magnificationLevel * f.magnificationLevel) /
           (f.digitalZoomValue * f.digitalZoomValue);
}

double sideLengthInUnits(const QPointF& a, const QPointF& b, const ScaleFactors& f) {
    const float dx = static_cast<float>(b.x() - a.x());
    const float dy = static_cast<float>(b.y() - a.y());
    const double pixels = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    return pixels / f.calibrationFactor / f.magnificationLevel / f.digitalZoomValue;
}

// Here size holds the radius, in circleByDiameter() the diameter. A radius of 50 and a diameter of
// 100 describe the same circle and give the same area.
CircleValues circleByRadius(float r, const ScaleFactors& f) {
    CircleValues v;
    v.size = r / f.calibrationFactor / f.magnificationLevel / f.digitalZoomValue;
    v.circumference = 2.0 * std::numbers::pi * r / f.calibrationFactor / f.magnificationLevel /
                      f.digitalZoomValue;
    const float cf2 = f.calibrationFactor * f.calibrationFactor;
    const float mag2 = f.magnificationLevel * f.magnificationLevel;
    const double zoom = f.digitalZoomValue;
    v.area = std::numbers::pi * r * r / cf2 / mag2 / (zoom * zoom);
    return v;
}

CircleValues circleByDiameter(float d, const ScaleFactors& f) {
    CircleValues v;
    v.size = d / f.calibrationFactor / f.magnificationLevel / f.digitalZoomValue;
    v.circumference =
        std::numbers::pi * d / f.calibrationFactor / f.magnificationLevel / f.digitalZoomValue;
    const float cf2 = f.calibrationFactor * f.calibrationFactor;
    const float mag2 = f.magnificationLevel * f.magnificationLevel;
    const double zoom = f.digitalZoomValue;
    const double half = d / 2.0;
    v.area = std::numbers::pi * half * half / cf2 / mag2 / (zoom * zoom);
    return v;
}

AngleArc threePointAngle(const QPointF& c, const QPointF& a, const QPointF& p, float maxArcRadius) {
    const float toFirst = pixelDistance(c, a);
    const float toPointer = pixelDistance(c, p);
    // The arc stays within the shorter arm, so it shrinks as the pointer nears the vertex.
    const float radius = std::fmin(std::fmin(toFirst, toPointer), maxArcRadius);
    const float a1 =
        degreesOf(static_cast<float>(c.y() - a.y()), static_cast<float>(c.x() - a.x()));
    const float a2 =
        degreesOf(static_cast<float>(c.y() - p.y()), static_cast<float>(c.x() - p.x()));
    return angleFromDirections(a1, a2, c, radius);
}

TwoLineAngle twoLineAngle(const QPointF& s, const QPointF& r, const QPointF& d, const QPointF& p,
                          float maxArcRadius) {
    TwoLineAngle result;
    const float run1 = static_cast<float>(r.x() - s.x());
    const float run2 = static_cast<float>(d.x() - p.x());
    // A vertical line gets slope 0 to avoid dividing by zero, so it leaves below without an arc
    // just as a horizontal one does.
    const float s1 =
        run1 == 0.0f ? 0.0f : static_cast<float>(s.y() - r.y()) / static_cast<float>(s.x() - r.x());
    const float s2 =
        run2 == 0.0f ? 0.0f : static_cast<float>(d.y() - p.y()) / static_cast<float>(d.x() - p.x());
    result.angleLine1Slope = s1;
    result.angleLine2Slope = s2;
    // Parallel lines never meet.
    if (s1 == 0.0f || s2 == 0.0f || s1 == s2)
        return result;
    const float b1 = static_cast<float>(s.y()) - static_cast<float>(s.x()) * s1;
    const float b2 = static_cast<float>(d.y()) - static_cast<float>(d.x()) * s2;
    // Sets s1 * x + b1 equal to s2 * x + b2. Slopes 1 and -1 with b1 0 and b2 10 meet at x 5, y 5.
    const float ix = -(b1 - b2) / (s1 - s2);
    const float iy = s1 * ix + b1;
    if (!std::isfinite(ix) || !std::isfinite(iy))
        return result;
    const QPointF i(ix, iy);
    const float radius = std::fmin(pixelDistance(p, d), maxArcRadius);
    // The directions start at s and d, so these two ends decide whether the angle or its
    // supplement is measured.
    const float e1 =
        degreesOf(static_cast<float>(i.y() - s.y()), static_cast<float>(i.x() - s.x()));
    const float e2 =
        degreesOf(static_cast<float>(i.y() - d.y()), static_cast<float>(i.x() - d.x()));
    result.arc = angleFromDirections(e1, e2, i, radius);
    return result;
}

std::optional<QPointF> circleCentreThrough(const QPointF& p1, const QPointF& p2,
                                           const QPointF& p3) {
    const float x1 = static_cast<float>(p1.x()), y1 = static_cast<float>(p1.y());
    const float x2 = static_cast<float>(p2.x()), y2 = static_cast<float>(p2.y());
    const float x3 = static_cast<float>(p3.x()), y3 = static_cast<float>(p3.y());
    const float s1 = x1 * x1 + y1 * y1;
    const float s2 = x2 * x2 + y2 * y2;
    const float s3 = x3 * x3 + y3 * y3;
    // For (0, 0), (2, 0) and (0, 2) the denominators are -8 and 8, and the centre comes out as (1,
    // 1).
    const float denominatorX = 2.0f * (x1 * (y3 - y2) + x2 * (y1 - y3) + x3 * (y2 - y1));
    const float denominatorY = 2.0f * (y1 * (x3 - x2) + y2 * (x1 - x3) + y3 * (x2 - x1));
    // Three points on one line have no circle.
    if (denominatorX == 0.0f || denominatorY == 0.0f)
        return std::nullopt;
    const float cx = (s1 * (y3 - y2) + s2 * (y1 - y3) + s3 * (y2 - y1)) / denominatorX;
    const float cy = (s1 * (x3 - x2) + s2 * (x1 - x3) + s3 * (x2 - x1)) / denominatorY;
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return std::nullopt;
    return QPointF(cx, cy);
}

QPointF resultTextPosition(const QPointF& p, const QSizeF& size, float w, float h) {
    // The border rule starts 10 pixels before the edge: with w 640 and a text 50 wide, p.x() 635
    // gives 590, while 300 gives 303.
    double x = p.x() + 3;
    if (p.x() > w - 10)
        x = w - size.width();
    else if (p.x() < 0)
        x = 0;
    double y = p.y() + 3;
    if (p.y() > h - 10)
        y = h - size.height();
    else if (p.y() < 0)
        y = 0;
    return {x, y};
}

} // namespace kelvarion

#pragma once

#include "measurement/measurement_records.h"

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace kelvarion {

// The arithmetic of measured values, in the precision the stored numbers were made with: 32-bit
// float where a value is kept as float, double elsewhere. Points are picture coordinates.

// sqrt(dx² + dy²) with the differences and the root in single precision.
float pixelDistance(const QPointF& a, const QPointF& b);

// pixels / calibrationFactor / magnificationLevel / digitalZoomValue, in single precision.
float lengthInUnits(float pixels, const ScaleFactors& factors);

// squarePixels / calibrationFactor² / magnificationLevel² / digitalZoomValue², single precision.
float areaInUnits(float squarePixels, const ScaleFactors& factors);

// A polygon side: single-precision differences, the root and the divisions in double.
double sideLengthInUnits(const QPointF& a, const QPointF& b, const ScaleFactors& factors);

// Radius (or diameter), circumference and area of a circle, in units.
struct CircleValues {
    float size = 0;
    double circumference = 0;
    double area = 0;
};
CircleValues circleByRadius(float radiusPixels, const ScaleFactors& factors);
CircleValues circleByDiameter(float diameterPixels, const ScaleFactors& factors);

// An angle of 0 to 180 degrees and its arc, counter-clockwise from arcStart to arcEnd.
struct AngleArc {
    float angle = 0;
    float arcRadius = 0;
    QPointF centre;
    double arcStart = 0;
    double arcEnd = 0;
};

// The angle at the vertex between the rays towards first and towards pointer.
AngleArc threePointAngle(const QPointF& vertex, const QPointF& first, const QPointF& pointer,
                         float maxArcRadius);

// The angle between the line s-r and the line d-p at their intersection.
struct TwoLineAngle {
    float angleLine1Slope = 0;
    float angleLine2Slope = 0;
    // Absent for a horizontal or vertical line (slope 0) and for parallel lines.
    std::optional<AngleArc> arc;
};
TwoLineAngle twoLineAngle(const QPointF& s, const QPointF& r, const QPointF& d, const QPointF& p,
                          float maxArcRadius);

// The centre of the circle through three points, in single precision; absent when the points lie
// on one line.
std::optional<QPointF> circleCentreThrough(const QPointF& p1, const QPointF& p2, const QPointF& p3);

// Where a result text of the size goes for the pointer p: 3 pixels up and right of it, kept inside
// the picture near its right and top borders and at 0 left of or below it.
QPointF resultTextPosition(const QPointF& p, const QSizeF& size, float pictureWidth,
                           float pictureHeight);

} // namespace kelvarion

#pragma once

namespace kelvarion {

// Built-in scales of the supported cameras: pixels per millimetre of a picture taken at
// magnification 1, by USB product ID and picture width.

// Pixels per millimetre for the camera and picture width; every unknown product ID has a scale.
float defaultPixelsPerMillimetre(int productId, float pictureWidth);

// How many millimetres one unit of the Units code is (1, 0.001, 25.4, 0.0254); 0 for a code that
// names no unit.
float unitMillimetres(int unitsCode);

// Whether the Units code names a unit.
bool isKnownUnit(int unitsCode);

// Pixels per unit: the millimetre scale times the unit's millimetres, in single precision.
float pixelsPerUnit(float pixelsPerMillimetre, int unitsCode);

} // namespace kelvarion

#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kelvarion {

// The arithmetic that turns the calibration stored in the camera's microcontroller into a
// polynomial of the lens position, and a lens position into a magnification. Works on the
// mirrored registers (indexed by register number). Single precision as the camera's tools
// compute it. Pure; thread: any.
class MagnificationFit {
public:
    using Registers = std::array<int, 256>;
    using Matrix = std::array<float, 16>;       // 4 x 4, row-major
    using Coefficients = std::array<float, 16>; // c0..c3 used: c0 + c1 x + c2 x^2 + c3 x^3
    struct Quadratic {                          // a x^2 + b x + c
        float a = 0;
        float b = 0;
        float c = 0;
    };

    // One value of the current calibration layout: kind 0 a lens position (quarter steps),
    // any other kind a magnification (14-bit mantissa, 2-bit decimal exponent).
    static float getZoq4PointsRawData(const Registers& n89x, char kind, std::uint8_t reg);

    // Fits of the current layout through two, three or four points; a degenerate linear or
    // cubic fit leaves the coefficients as they are.
    static void countZoq_ab(const Registers& n89x, Coefficients& fabc);
    static void countZoq_abc(const Registers& n89x, Coefficients& fabc);
    static void countZoq_abcd(const Registers& n89x, Coefficients& fabc, Matrix& fArrIn,
                              Matrix& fArrOut);

    // Fits of the older layout in registers 0x40-0x4B.
    static Quadratic get890abc(const Registers& n89x);
    static Quadratic count890L2Uabc(const Registers& n89x);
    static Quadratic count890abc(const Registers& n89x);

    static float determinant4x4(const Matrix& m);
    // The transposed cofactor matrix: m x adjugate4x4(m) = det(m) x I.
    static Matrix adjugate4x4(const Matrix& m);

    // The lens position from registers 0x01 (whole steps) and 0x02 (fraction code).
    static float lensPosition(int whole, int fractionCode);

    // The reported magnification of a polynomial value m: at least 1.0, and above 250x
    // rounded to the half by its hundredths. None when m is not a number.
    struct Reading {
        float rate = 0; // m before rounding (1.0 for m <= 1.0)
        float reported = 0;
    };
    static std::optional<Reading> reading(float m);
};

} // namespace kelvarion

/*
 * Fits polynomials through the calibration points held in a camera's mirrored registers, and
 * converts lens position codes and polynomial values. getZoq4PointsRawData decodes registers 0x60
 * to 0x6F for the linear, quadratic and cubic fits, which write their coefficients lowest power
 * first. The three fits that read from 0x40 on return a Quadratic instead. Nothing is kept between
 * calls.
 */
#include "camera/magnification_fit.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelvarion {

namespace {

struct Point {
    float x;
    float y;
};

// i must stay within 0 to 3: point 3 uses 0x6E and 0x66, while 4 would ask for position register
// 0x70, which decodes as 0.
Point currentLayoutPoint(const MagnificationFit::Registers& n89x, int i) {
    return {MagnificationFit::getZoq4PointsRawData(n89x, 0, std::uint8_t(0x68 + 2 * i)),
            MagnificationFit::getZoq4PointsRawData(n89x, 1, std::uint8_t(0x60 + 2 * i))};
}

float singleFromRegisters(const MagnificationFit::Registers& n89x, int first) {
    std::uint8_t raw[4];
    bool blank = true;
    for (int i = 0; i < 4; ++i) {
        raw[i] = std::uint8_t(n89x[first + i]);
        blank = blank && raw[i] == 0xFF;
    }
    // Four 0xFF bytes would form a NaN, so a blank value becomes -1 before the bits are assembled.
    if (blank)
        return -1.0f;
    // Least significant byte first.
    const std::uint32_t bits = std::uint32_t(raw[0]) | std::uint32_t(raw[1]) << 8 |
                               std::uint32_t(raw[2]) << 16 | std::uint32_t(raw[3]) << 24;
    float value;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules; registers 00 00
    // 80 3F become 1.0.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float minor3(const MagnificationFit::Matrix& m, int row, int col) {
    float s[9];
    int k = 0;
    for (int r = 0; r < 4; ++r) {
        if (r == row)
            continue;
        for (int c = 0; c < 4; ++c)
            if (c != col)
                s[k++] = m[4 * r + c];
    }
    return s[0] * (s[4] * s[8] - s[5] * s[7]) - s[1] * (s[3] * s[8] - s[5] * s[6]) +
           s[2] * (s[3] * s[7] - s[4] * s[6]);
}

} // namespace

float MagnificationFit::getZoq4PointsRawData(const Registers& n89x, char kind, std::uint8_t reg) {
    int lo = 0;
    int hi = 0;
    // Only even registers from 0x60 to 0x6E start a pair; for others both bytes stay 0 and so does
    // the result.
    if (reg >= 0x60 && reg <= 0x6E && (reg % 2) == 0) {
        lo = n89x[reg];
        hi = n89x[reg + 1];
    }
    // Quarter steps, low byte first: lo 0x02 and hi 0x01 give 258 * 0.25 = 64.5.
    if (kind == 0)
        return float(((hi * 256) & 0xFFFF) | lo) * 0.25f;
    // The top two bits of hi count decimal places: lo 0xF4 and hi 0x41 give mantissa 500 and
    // exponent 1, so 50.0.
    const double mantissa = double(((hi & 63) * 256) | lo);
    return float(mantissa / std::pow(10.0, (hi >> 6) & 3));
}

void MagnificationFit::countZoq_ab(const Registers& n89x, Coefficients& fabc) {
    const Point p0 = currentLayoutPoint(n89x, 0);
    const Point p1 = currentLayoutPoint(n89x, 1);
    if (p1.x - p0.x == 0.0f)
        return;
    // Clearing the higher terms lets fabc be evaluated as a cubic whichever fit filled it.
    fabc[3] = 0;
    fabc[2] = 0;
    fabc[1] = (p1.y - p0.y) / (p1.x - p0.x);
    fabc[0] = p0.y - p0.x * fabc[1];
}

void MagnificationFit::countZoq_abc(const Registers& n89x, Coefficients& fabc) {
    const Point p0 = currentLayoutPoint(n89x, 0);
    const Point p1 = currentLayoutPoint(n89x, 1);
    const Point p2 = currentLayoutPoint(n89x, 2);
    const float x0 = p0.x, x1 = p1.x, x2 = p2.x;
    const float y0 = p0.y, y1 = p1.y, y2 = p2.y;
    // Expands (x0 - x1)(x0 - x2)(x1 - x2), which is 0 when two positions coincide; the divisor is
    // then 1 and the bare numerators are stored. Points (0,1), (1,2), (2,5) give d = -2 and x^2 +
    // 1.
    const float d = (x1 - x2) * x0 * x0 - (x1 * x1 - x2 * x2) * x0 + (x1 * x1 * x2 - x1 * x2 * x2);
    const float dd = d == 0.0f ? 1.0f : d;
    fabc[3] = 0;
    fabc[2] = ((x1 - x2) * y0 - (x0 - x2) * y1 + (x0 - x1) * y2) / dd;
    fabc[1] = ((x0 * x0 - x2 * x2) * y1 - (x1 * x1 - x2 * x2) * y0 - (x0 * x0 - x1 * x1) * y2) / dd;
    fabc[0] = ((x1 * x1 * x2 - x1 * x2 * x2) * y0 - (x0 * x0 * x2 - x0 * x2 * x2) * y1 +
               (x0 * x0 * x1 - x0 * x1 * x1) * y2) /
              dd;
}

void MagnificationFit::countZoq_abcd(const Registers& n89x, Coefficients& fabc, Matrix& fArrIn,
                                     Matrix& fArrOut) {
    float y[4];
    for (int i = 0; i < 4; ++i) {
        const Point p = currentLayoutPoint(n89x, i);
        fArrIn[4 * i + 0] = p.x * p.x * p.x;
        fArrIn[4 * i + 1] = p.x * p.x;
        fArrIn[4 * i + 2] = p.x;
        fArrIn[4 * i + 3] = 1.0f;
        y[i] = p.y;
    }
    // The adjugate divided by the determinant is the inverse, which solves for the coefficients.
    // Both matrices are filled even when a zero determinant leaves fabc alone.
    const float det = determinant4x4(fArrIn);
    fArrOut = adjugate4x4(fArrIn);
    if (det == 0.0f)
        return;
    float r[4];
    for (int k = 0; k < 4; ++k) {
        float sum = 0;
        for (int j = 0; j < 4; ++j)
            sum += fArrOut[4 * k + j] * y[j];
        r[k] = sum / det;
    }
    // The matrix columns run from x^3 down to 1, so the solution is reversed into fabc.
    fabc[3] = r[0];
    fabc[2] = r[1];
    fabc[1] = r[2];
    fabc[0] = r[3];
}

// Here the coefficients themselves are stored, as three singles in a, b, c order; a blank one
// reads as -1 without affecting the others.
MagnificationFit::Quadratic MagnificationFit::get890abc(const Registers& n89x) {
    return {singleFromRegisters(n89x, 0x40), singleFromRegisters(n89x, 0x44),
            singleFromRegisters(n89x, 0x48)};
}

MagnificationFit::Quadratic MagnificationFit::count890L2Uabc(const Registers& n89x) {
    auto point = [&](int first) {
        const float y = float(n89x[first] * 255 + n89x[first + 1]) + float(n89x[first + 2]) / 100;
        return Point{float(n89x[first + 3]), y};
    };
    const Point p1 = point(0x40), p2 = point(0x44), p3 = point(0x48);
    const float x1 = p1.x, x2 = p2.x, x3 = p3.x;
    const float y1 = p1.y, y2 = p2.y, y3 = p3.y;
    const float d = (x2 - x3) * x1 * x1 - (x2 * x2 - x3 * x3) * x1 + (x2 * x2 * x3 - x2 * x3 * x3);
    const float dd = d == 0.0f ? 1.0f : d;
    Quadratic q;
    q.a = ((x1 - x2) * y3 + (x2 - x3) * y1 - (x1 - x3) * y2) / dd;
    q.b = ((x1 * x1 - x3 * x3) * y2 - (x2 * x2 - x3 * x3) * y1 - (x1 * x1 - x2 * x2) * y3) / dd;
    q.c = ((x1 * x1 * x2 - x1 * x2 * x2) * y3 + (x2 * x2 * x3 - x2 * x3 * x3) * y1 -
           (x1 * x1 * x3 - x1 * x3 * x3) * y2) /
          dd;
    return q;
}

MagnificationFit::Quadratic MagnificationFit::count890abc(const Registers& n89x) {
    // Points (y, x) of two bytes each.
    const std::int64_t y1 = n89x[0x40], x1 = n89x[0x41];
    const std::int64_t y2 = n89x[0x42], x2 = n89x[0x43];
    const std::int64_t y3 = n89x[0x44], x3 = n89x[0x45];
    // With byte-sized registers the integers keep d exact, so it is 0 only for a repeated
    // position. Positions 10, 20 and 30 give -2000.
    const std::int64_t d =
        (x2 - x3) * x1 * x1 - (x2 * x2 - x3 * x3) * x1 + (x2 * x2 * x3 - x2 * x3 * x3);
    const float dd = d == 0 ? 1.0f : float(d);
    auto f = [](std::int64_t v) {
        return float(v);
    };
    // Each numerator in single precision from its integer factors, truncated before dividing;
    // 64 bits hold the truncated values of any register contents.
    const float na = f(x1 - x2) * f(y3) + f(x2 - x3) * f(y1) - f(x1 - x3) * f(y2);
    const float nb =
        f(x1 * x1 - x3 * x3) * f(y2) - f(x2 * x2 - x3 * x3) * f(y1) - f(x1 * x1 - x2 * x2) * f(y3);
    const float nc = f(x1 * x1 * x2 - x1 * x2 * x2) * f(y3) +
                     f(x2 * x2 * x3 - x2 * x3 * x3) * f(y1) -
                     f(x1 * x1 * x3 - x1 * x3 * x3) * f(y2);
    Quadratic q;
    q.a = f(std::int64_t(na)) / dd;
    q.b = f(std::int64_t(nb)) / dd;
    q.c = f(std::int64_t(nc)) / dd;
    return q;
}

float MagnificationFit::determinant4x4(const Matrix& m) {
    float det = 0;
    for (int c = 0; c < 4; ++c) {
        const float term = m[c] * minor3(m, 0, c);
        det += (c % 2 == 0) ? term : -term;
    }
    return det;
}

MagnificationFit::Matrix MagnificationFit::adjugate4x4(const Matrix& m) {
    Matrix out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const float cofactor = ((r + c) % 2 == 0 ? 1.0f : -1.0f) * minor3(m, r, c);
            // Row and column swap here, so countZoq_abcd can multiply each row directly with the y
            // values.
            out[4 * c + r] = cofactor;
        }
    return out;
}

// The code counts 256ths, but only three values are recognised: 12 with 0xC0 gives 12.75, 12 with
// 0x20 stays 12.
float MagnificationFit::lensPosition(int whole, int fractionCode) {
    float x = float(whole);
    if (fractionCode == 0x80)
        x += 0.5f;
    else if (fractionCode == 0xC0)
        x += 0.75f;
    else if (fractionCode == 0x40)
        x += 0.25f;
    return x;
}

std::optional<MagnificationFit::Reading> MagnificationFit::reading(float m) {
    if (!std::isfinite(m))
        return std::nullopt;
    Reading r;
    r.rate = m;
    if (m <= 1.0f) {
        m = 1.0f;
        r.rate = 1.0f;
    }
    r.reported = m;
    // 250.30 ends in 30 and reports 250.5, 250.80 reports 251; below 25 hundredths the value stays
    // as it is. Reading the last two characters avoids depending on the decimal separator.
    if (r.rate > 250.0f) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", double(m));
        const std::size_t length = std::strlen(text);
        const int hundredths = std::atoi(text + (length >= 2 ? length - 2 : 0));
        if (hundredths >= 75)
            r.reported = std::floor(m) + 1.0f; // the next whole value
        else if (hundredths >= 25)
            r.reported = std::trunc(m) + 0.5f;
    }
    return r;
}

} // namespace kelvarion

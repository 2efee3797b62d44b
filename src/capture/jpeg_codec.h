#pragma once

#include <QByteArray>
#include <QImage>

namespace kelvarion {

// JPEG helpers of the still pictures: Motion-JPEG frames as stand-alone JPEG files, YUV frames and
// pictures encoded with TurboJPEG. Thread: any (no shared state).

// Where a JPEG's scan starts and whether Huffman tables come before it; valid is false when the
// bytes do not parse as JPEG markers up to the scan.
struct JpegLayout {
    bool valid = false;
    bool hasHuffmanTables = false;
    qsizetype scanOffset = -1; // offset of the SOS marker
};
JpegLayout jpegLayout(const QByteArray& jpeg);

// Motion-JPEG cameras often leave out the Huffman tables and rely on the standard ones; a JPEG
// file must carry them. Returns the frame with the standard tables inserted before the scan when
// it has none, otherwise unchanged (also when it does not parse).
QByteArray jpegWithStandardHuffmanTables(const QByteArray& jpeg);

// The standard tables (luminance and chrominance, DC and AC) as one DHT segment.
const QByteArray& standardHuffmanTableSegment();

// YUYV (packed 4:2:2, two bytes a pixel) as a 4:2:2 JPEG; empty on failure (odd width, too few
// bytes).
QByteArray encodeYuyvAsJpeg(const QByteArray& yuyv, int width, int height, int quality = 90);

// A picture as a 4:2:0 JPEG; empty on failure.
QByteArray encodeImageAsJpeg(const QImage& image, int quality = 90);

} // namespace kelvarion

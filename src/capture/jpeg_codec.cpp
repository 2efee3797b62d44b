/*
 * Makes stand-alone JPEG data from camera frames and images. For frames that are already JPEG, a
 * marker walk finds the start of the scan and notes any Huffman tables before it; when there are
 * none, a prebuilt segment is spliced in at that offset without re-encoding. YUYV frames are split
 * into planes with their range expanded and then compressed, while images are compressed from RGB.
 * Both encoders hand the library's buffer to one helper, which copies and frees it.
 */
#include "capture/jpeg_codec.h"

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace kelvarion {

namespace {

// The typical Huffman tables of the JPEG standard (ITU T.81 Annex K.3).
constexpr std::array<std::uint8_t, 16> kDcLuminanceBits{0, 1, 5, 1, 1, 1, 1, 1,
                                                        1, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 16> kDcChrominanceBits{0, 3, 1, 1, 1, 1, 1, 1,
                                                          1, 1, 1, 0, 0, 0, 0, 0};
// Shared by the luminance and chrominance DC tables, which differ only in their code length
// counts.
constexpr std::array<std::uint8_t, 12> kDcValues{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::array<std::uint8_t, 16> kAcLuminanceBits{0, 2, 1, 3, 3, 2, 4, 3,
                                                        5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr std::array<std::uint8_t, 162> kAcLuminanceValues{
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr std::array<std::uint8_t, 16> kAcChrominanceBits{0, 2, 1, 2, 4, 4, 3, 4,
                                                          7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr std::array<std::uint8_t, 162> kAcChrominanceValues{
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Writes one table as a DHT segment stores it: a byte with the class (0 DC, 1 AC) in the high half
// and the table id in the low half, sixteen counts of codes by length, then the values. The counts
// must add up to M, or a reader would lose its place in the segment.
template <std::size_t N, std::size_t M>
void appendTable(QByteArray& out, std::uint8_t classAndId, const std::array<std::uint8_t, N>& bits,
                 const std::array<std::uint8_t, M>& values) {
    out.append(char(classAndId));
    for (std::uint8_t b : bits)
        out.append(char(b));
    for (std::uint8_t v : values)
        out.append(char(v));
}

// Destroys the TurboJPEG handle on every return path and accepts a null one, so callers can test
// the handle after wrapping it. Copying is disabled, as two owners would destroy it twice.
struct TurboHandle {
    explicit TurboHandle(tjhandle h)
        : handle(h) {}
    ~TurboHandle() {
        if (handle)
            tjDestroy(handle);
    }
    TurboHandle(const TurboHandle&) = delete;
    TurboHandle& operator=(const TurboHandle&) = delete;
    tjhandle handle;
};

// Takes over the buffer TurboJPEG allocated: it is freed here even when compression failed, and
// the caller must not touch it afterwards. A nonzero result gives an empty array.
QByteArray takeJpeg(unsigned char* buffer, unsigned long size, int result) {
    QByteArray out;
    if (result == 0 && buffer)
        out = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    if (buffer)
        tjFree(buffer);
    return out;
}

} // namespace

// Steps from marker to marker using the segment lengths, without looking into the segments. Every
// early return leaves valid false, though hasHuffmanTables may already be set by then, so callers
// must check valid first.
JpegLayout jpegLayout(const QByteArray& jpeg) {
    JpegLayout layout;
    const auto* data = reinterpret_cast<const std::uint8_t*>(jpeg.constData());
    const qsizetype size = jpeg.size();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return layout;
    qsizetype pos = 2;
    while (pos + 1 < size) {
        if (data[pos] != 0xFF)
            return layout;
        const std::uint8_t marker = data[pos + 1];
        // Any number of 0xFF bytes may precede a marker code; moving on by one lets the last of
        // them pair with the code.
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        // TEM, the restart markers and SOI stand alone, so the next two bytes must not be read as
        // a length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length field
            pos += 2;
            continue;
        }
        // Compressed data follows the scan header and cannot be walked by lengths, so the search
        // ends here. Tables that come only after this point are not seen.
        if (marker == 0xDA) {
            layout.valid = true;
            layout.scanOffset = pos;
            return layout;
        }
        // An end marker before any scan means there is no picture; the second test keeps the two
        // length bytes within the data.
        if (marker == 0xD9 || pos + 3 >= size)
            return layout;
        // The length is big-endian and counts its own two bytes but not the marker: bytes 00 10
        // mean 16, so the next marker is 18 bytes on.
        const qsizetype length = (qsizetype(data[pos + 2]) << 8) | data[pos + 3];
        if (length < 2 || pos + 2 + length > size)
            return layout;
        if (marker == 0xC4)
            layout.hasHuffmanTables = true;
        pos += 2 + length;
    }
    return layout;
}

// Built on the first call and then shared; C++ makes the initialisation of a local static
// thread-safe. The reference stays valid until the program ends.
const QByteArray& standardHuffmanTableSegment() {
    static const QByteArray segment = [] {
        QByteArray body;
        appendTable(body, 0x00, kDcLuminanceBits, kDcValues);
        appendTable(body, 0x10, kAcLuminanceBits, kAcLuminanceValues);
        appendTable(body, 0x01, kDcChrominanceBits, kDcValues);
        appendTable(body, 0x11, kAcChrominanceBits, kAcChrominanceValues);
        // Four tables of 17 header bytes plus 12, 162, 12 and 162 values make 416 bytes. With the
        // length field itself that is 418, written as 01 A2, and the marker brings the segment to
        // 420 bytes.
        const qsizetype length = body.size() + 2;
        QByteArray out;
        out.append(char(0xFF)).append(char(0xC4));
        out.append(char((length >> 8) & 0xFF)).append(char(length & 0xFF));
        out.append(body);
        return out;
    }();
    return segment;
}

QByteArray jpegWithStandardHuffmanTables(const QByteArray& jpeg) {
    const JpegLayout layout = jpegLayout(jpeg);
    if (!layout.valid || layout.hasHuffmanTables)
        return jpeg;
    QByteArray out;
    out.reserve(jpeg.size() + standardHuffmanTableSegment().size());
    // The tables must come before the scan that uses them, so they go right in front of the SOS
    // marker; the bytes on both sides are copied unchanged.
    out.append(jpeg.constData(), layout.scanOffset);
    out.append(standardHuffmanTableSegment());
    out.append(jpeg.constData() + layout.scanOffset, jpeg.size() - layout.scanOffset);
    return out;
}

QByteArray encodeYuyvAsJpeg(const QByteArray& yuyv, int width, int height, int quality) {
    if (width <= 0 || height <= 0 || width % 2 != 0 || yuyv.size() < qsizetype(width) * height * 2)
        return {};
    const int chromaWidth = width / 2;
    const qsizetype pixels = qsizetype(width) * height;
    // Each chroma plane has half the width but the full height: 640 x 480 needs 307200 luma bytes
    // and 153600 for each of u and v.
    std::vector<unsigned char> y(pixels), u(pixels / 2), v(pixels / 2);
    // Cameras send studio-range YUV (luma 16-235); a JPEG file holds full-range YCbCr.
    static const auto ranges = [] {
        // Lookup tables save the arithmetic for each sample. Luma 16 becomes 0 and 235 becomes
        // 255; chroma stays centred, so 128 remains 128 and 240 becomes 255. The added half rounds
        // to nearest, and clamping comes before the cast because a double outside the target range
        // must not be converted.
        std::array<std::array<unsigned char, 256>, 2> tables{};
        for (int i = 0; i < 256; ++i) {
            tables[0][std::size_t(i)] =
                static_cast<unsigned char>(std::clamp((i - 16) * 255.0 / 219.0 + 0.5, 0.0, 255.0));
            tables[1][std::size_t(i)] = static_cast<unsigned char>(
                std::clamp((i - 128) * 255.0 / 224.0 + 128.5, 0.0, 255.0));
        }
        return tables;
    }();
    const auto& luma = ranges[0];
    const auto& chroma = ranges[1];
    const auto* in = reinterpret_cast<const unsigned char*>(yuyv.constData());
    // Each four bytes hold Y, U, Y, V for two pixels: both lumas are kept and the pair shares one
    // U and one V sample.
    for (qsizetype i = 0, pair = 0; pair < pixels / 2; ++pair, i += 4) {
        y[2 * pair] = luma[in[i]];
        u[pair] = chroma[in[i + 1]];
        y[2 * pair + 1] = luma[in[i + 2]];
        v[pair] = chroma[in[i + 3]];
    }
    TurboHandle compressor(tjInitCompress());
    if (!compressor.handle)
        return {};
    const unsigned char* planes[3] = {y.data(), u.data(), v.data()};
    const int strides[3] = {width, chromaWidth, chromaWidth};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The planes already have the 4:2:2 layout, so no colour conversion or resampling takes place.
    // With a null buffer and no flags, TurboJPEG allocates the output itself.
    const int result = tjCompressFromYUVPlanes(compressor.handle, planes, width, strides, height,
                                               TJSAMP_422, &buffer, &size, quality, 0);
    return takeJpeg(buffer, size, result);
}

QByteArray encodeImageAsJpeg(const QImage& image, int quality) {
    if (image.isNull())
        return {};
    // TJPF_RGB needs three bytes a pixel in R, G, B order, so other formats are converted first,
    // which drops any alpha channel.
    const QImage rgb = image.format() == QImage::Format_RGB888
                           ? image
                           : image.convertToFormat(QImage::Format_RGB888);
    TurboHandle compressor(tjInitCompress());
    if (!compressor.handle)
        return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int result =
        tjCompress2(compressor.handle, rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()),
                    rgb.height(), TJPF_RGB, &buffer, &size, TJSAMP_420, quality, 0);
    return takeJpeg(buffer, size, result);
}

} // namespace kelvarion

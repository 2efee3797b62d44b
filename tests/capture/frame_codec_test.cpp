/*
 * Holds the JPEG helpers and the frame decoder to synthetic pictures generated in memory, so no
 * camera or image file is needed. JPEG and YUYV frames go in, and the results are compared with
 * TurboJPEG's own decode, with a second route to the same picture, or with known bar colours.
 * Comparisons are exact where both routes must give identical pixels, and carry a tolerance where
 * lossy coding, rounding or another way of scaling comes between. Unusable input must give an
 * empty result or come back unchanged. The tests share no state, so their order does not matter.
 */
#include "capture/color_filter_chain.h"
#include "capture/frame_decoder.h"
#include "capture/jpeg_codec.h"
#include "sim/synthetic_video.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>

namespace kelvarion {
namespace {

// Copies the bytes, so the result stays valid after the vector, here mostly a temporary, is gone.
QByteArray bytesOf(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// The JPEG without its DHT segments, as Motion-JPEG cameras send their frames.
QByteArray withoutHuffmanTables(const QByteArray& jpeg) {
    // The start-of-image marker is two bytes without a length field, so it is copied before the
    // walk over the segments begins.
    QByteArray out = jpeg.left(2);
    qsizetype pos = 2;
    while (pos + 4 <= jpeg.size()) {
        const auto marker = std::uint8_t(jpeg[pos + 1]);
        // Entropy-coded data follows the start-of-scan segment and cannot be walked by segment
        // lengths, so the walk ends here and the rest is copied whole below.
        if (marker == 0xDA)
            break;
        // The length is big-endian and counts its own two bytes but not the marker's two: 00 43
        // means 67, so the whole segment takes 69 bytes.
        const qsizetype length =
            (qsizetype(std::uint8_t(jpeg[pos + 2])) << 8) | std::uint8_t(jpeg[pos + 3]);
        if (marker != 0xC4)
            out.append(jpeg.mid(pos, 2 + length));
        pos += 2 + length;
    }
    out.append(jpeg.mid(pos));
    return out;
}

TEST(JpegCodecTest, StandardHuffmanTablesMakeAMotionJpegFrameAJpegFile) {
    // TurboJPEG encodes with the standard tables, so the tables put back must give the same
    // picture.
    const QByteArray original = bytesOf(sim::syntheticFrameJpeg(7, 320, 240));
    ASSERT_TRUE(jpegLayout(original).hasHuffmanTables);
    const QByteArray stripped = withoutHuffmanTables(original);
    const JpegLayout layout = jpegLayout(stripped);
    ASSERT_TRUE(layout.valid);
    EXPECT_FALSE(layout.hasHuffmanTables);

    const QByteArray repaired = jpegWithStandardHuffmanTables(stripped);
    EXPECT_TRUE(jpegLayout(repaired).hasHuffmanTables);
    EXPECT_EQ(repaired.size(), stripped.size() + standardHuffmanTableSegment().size());
    // Marker 2, length 2, then four tables with one class-and-id byte and 16 code counts each, 12
    // symbols for each of the two DC tables and 162 for each of the two AC tables: 420 bytes.
    EXPECT_EQ(standardHuffmanTableSegment().size(), 2 + 2 + 4 * 17 + 12 + 12 + 162 + 162);

    FrameDecoder decoder;
    const QImage expected = decoder.decodeJpeg(original);
    ASSERT_FALSE(expected.isNull());
    // Huffman coding is lossless, so the right tables bring back the same coefficients and the
    // pictures must match without a tolerance.
    EXPECT_EQ(decoder.decodeJpeg(repaired), expected);
    // Qt's own reader, which has no fallback tables, reads the repaired file too.
    QImage viaQt;
    ASSERT_TRUE(viaQt.loadFromData(repaired, "JPEG"));
    EXPECT_EQ(viaQt.size(), QSize(320, 240));
    // A frame that has its tables is left as it is.
    EXPECT_EQ(jpegWithStandardHuffmanTables(original), original);
}

TEST(JpegCodecTest, DamagedOrForeignBytesAreLeftAlone) {
    const QByteArray good = withoutHuffmanTables(bytesOf(sim::syntheticFrameJpeg(1, 64, 48)));
    // A quantization table segment that claims 0xffff = 65535 bytes while only two bytes follow
    // its length field.
    QByteArray lengthPastEnd = good.left(2) + QByteArray::fromHex("ffdbffff0000");
    const std::vector<QByteArray> cases{
        QByteArray(),
        QByteArray::fromHex("ffd8"),
        QByteArray("not a jpeg at all"),
        good.left(good.indexOf(QByteArray::fromHex("ffda"))), // cut before the scan
        lengthPastEnd,
        good.left(2) + QByteArray::fromHex("ffe00001"), // length below 2
    };
    FrameDecoder decoder;
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().left(40).toStdString());
        // The three calls must agree on each case: no valid layout, the input handed back byte for
        // byte, and a null image instead of a partial picture.
        EXPECT_FALSE(jpegLayout(bytes).valid);
        EXPECT_EQ(jpegWithStandardHuffmanTables(bytes), bytes);
        EXPECT_TRUE(decoder.decodeJpeg(bytes).isNull());
    }
}

TEST(JpegCodecTest, YuvFramesAndPicturesEncode) {
    const auto yuyv = bytesOf(sim::syntheticFrameYuyv(3, 320, 240));
    FrameDecoder decoder;
    const QImage direct = decoder.decodeYuyv(yuyv, 320, 240);
    ASSERT_EQ(direct.size(), QSize(320, 240));
    const QImage viaJpeg = decoder.decodeJpeg(encodeYuyvAsJpeg(yuyv, 320, 240, 95));
    ASSERT_EQ(viaJpeg.size(), QSize(320, 240));
    // The points lie left, middle and right in one row. The margin of 6 code values per channel
    // leaves room for what JPEG coding at quality 95 loses.
    for (QPoint p : {QPoint(10, 120), QPoint(170, 120), QPoint(300, 120)}) {
        EXPECT_NEAR(qRed(viaJpeg.pixel(p)), qRed(direct.pixel(p)), 6);
        EXPECT_NEAR(qGreen(viaJpeg.pixel(p)), qGreen(direct.pixel(p)), 6);
        EXPECT_NEAR(qBlue(viaJpeg.pixel(p)), qBlue(direct.pixel(p)), 6);
    }
    // YUYV stores two pixels in four bytes with one U and one V between them, so a row of 321
    // pixels would end in half a pair.
    EXPECT_TRUE(encodeYuyvAsJpeg(yuyv, 321, 240).isEmpty());           // odd width
    // A 320 x 240 frame needs 320 * 240 * 2 = 153600 bytes.
    EXPECT_TRUE(encodeYuyvAsJpeg(yuyv.left(100), 320, 240).isEmpty()); // too few bytes
    EXPECT_EQ(decoder.decodeJpeg(encodeImageAsJpeg(direct)).size(), QSize(320, 240));
    EXPECT_TRUE(encodeImageAsJpeg(QImage()).isEmpty());
}

TEST(FrameDecoderTest, DecodesBothKindsAndRefusesWhatDoesNotFit) {
    FrameDecoder decoder;
    RawFrame frame;
    frame.kind = PixelKind::Yuyv;
    frame.width = 640;
    frame.height = 480;
    frame.bytes = bytesOf(sim::syntheticFrameYuyv(0, 640, 480));
    const QImage yuv = decoder.decode(frame);
    ASSERT_EQ(yuv.size(), QSize(640, 480));
    EXPECT_EQ(yuv.format(), QImage::Format_RGB32);
    // Bar 0 is 75 % white, bar 5 red (the square and the time code lie elsewhere).
    const QRgb white = yuv.pixel(30, 240);
    // 75 % of 255 is 191.25; the margin of 3 covers the rounding on the way through YUV and back.
    EXPECT_NEAR(qRed(white), 191, 3);
    EXPECT_NEAR(qGreen(white), 191, 3);
    EXPECT_NEAR(qBlue(white), 191, 3);
    EXPECT_EQ(qAlpha(white), 255);
    // Bars are 80 pixels wide in a 640-pixel row, so x = 5 * 80 + 40 = 440 is the middle of bar 5.
    const QRgb red = yuv.pixel(5 * 80 + 40, 240);
    EXPECT_GT(qRed(red), 170);
    EXPECT_LT(qGreen(red), 20);

    frame.kind = PixelKind::Mjpeg;
    frame.bytes = bytesOf(sim::syntheticFrameJpeg(0, 640, 480, 95));
    const QImage jpeg = decoder.decode(frame);
    ASSERT_EQ(jpeg.size(), QSize(640, 480));
    // Both frames are synthetic frame 0, so the JPEG path must show the same white as the YUYV
    // path, give or take the coding loss.
    EXPECT_NEAR(qRed(jpeg.pixel(30, 240)), qRed(white), 4);
    EXPECT_EQ(qAlpha(jpeg.pixel(30, 240)), 255);
    EXPECT_EQ(decoder.decodeJpeg(frame.bytes, 4).size(), QSize(160, 120));

    struct Bad {
        const char* name;
        RawFrame frame;
    };
    RawFrame shortYuv = frame;
    shortYuv.kind = PixelKind::Yuyv;
    // One row short: 640 * 479 * 2 = 613120 bytes, where 480 rows need 614400.
    shortYuv.bytes = QByteArray(640 * 479 * 2, 0);
    RawFrame oddYuv = shortYuv;
    oddYuv.width = 639;
    // The buffer fits 639 x 480 exactly, which leaves the odd width as the only reason to refuse
    // the frame.
    oddYuv.bytes = QByteArray(639 * 480 * 2, 0);
    RawFrame hugeYuv = shortYuv;
    // These sides ask for 100000 * 100000 * 2 = 20000000000 bytes, more than a 32-bit int holds,
    // so a size check must use a wider type to refuse the frame.
    hugeYuv.width = 100000;
    hugeYuv.height = 100000;
    RawFrame other = frame;
    // The bytes are still the good JPEG, so the refusal must come from the kind alone.
    other.kind = PixelKind::OtherUncompressed;
    RawFrame damaged = frame;
    damaged.bytes = frame.bytes.left(40);
    for (const Bad& bad : std::vector<Bad>{{"short YUYV", shortYuv},
                                           {"odd width", oddYuv},
                                           {"huge", hugeYuv},
                                           {"no decoder", other},
                                           {"damaged JPEG header", damaged}}) {
        SCOPED_TRACE(bad.name);
        EXPECT_TRUE(decoder.decode(bad.frame).isNull());
    }
}

// TurboJPEG's own decode, the picture every path is held to.
QImage turboDecode(const QByteArray& jpeg) {
    tjhandle handle = tjInitDecompress();
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    tjDecompressHeader3(handle, data, (unsigned long)jpeg.size(), &width, &height, &subsampling,
                        &colorspace);
    QImage image(width, height, QImage::Format_RGB32);
    // On a little-endian machine TJPF_BGRA is the memory layout of Format_RGB32, so the rows are
    // written straight into the image, spaced by its own line length.
    tjDecompress2(handle, data, (unsigned long)jpeg.size(), image.bits(), width,
                  int(image.bytesPerLine()), height, TJPF_BGRA, 0);
    tjDestroy(handle);
    return image;
}

// Returns the largest red, green or blue difference at any pixel, leaving alpha out. The loops run
// over the size of a, so b must be at least as large; callers check the sizes first.
int worstChannelDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Sets several adjustments together, so a chain made from them has to combine them in the same way
// on every path compared.
ColorSettings warmAndTurned() {
    ColorSettings s;
    s.saturation = 1.3f;
    s.contrast = 1.2f;
    s.gamma = 0.8f;
    s.hue = 0.4f;
    return s;
}

TEST(FrameDecoderTest, TheChainOnTheWayGivesTheChainedPicture) {
    // 4:2:2 and 4:2:0, a width that leaves a short tail per row, and a Motion-JPEG frame
    // without its Huffman tables.
    const QByteArray yuyv422 =
        encodeYuyvAsJpeg(bytesOf(sim::syntheticFrameYuyv(9, 322, 240)), 322, 240, 90);
    // Decoding and encoding again makes this JPEG come from encodeImageAsJpeg, while the one above
    // comes from encodeYuyvAsJpeg, so both encoders feed the decoder.
    const QByteArray rgb420 =
        encodeImageAsJpeg(turboDecode(bytesOf(sim::syntheticFrameJpeg(4, 640, 480))), 85);
    const QByteArray stripped = withoutHuffmanTables(bytesOf(sim::syntheticFrameJpeg(2, 320, 240)));
    const auto chain = ColorFilterChain::make(warmAndTurned());
    FrameDecoder decoder;
    for (const QByteArray& jpeg : {yuyv422, rgb420, stripped}) {
        const QImage plain = decoder.decodeJpeg(jpeg);
        ASSERT_FALSE(plain.isNull());
        // The decoder gets the stripped frame as it is, while the reference needs its tables put
        // back first. For a frame that has its tables the repair changes nothing.
        EXPECT_EQ(plain, turboDecode(jpegWithStandardHuffmanTables(jpeg)));
        const QImage adjusted = decoder.decodeJpeg(jpeg, 1, chain.get());
        ASSERT_EQ(adjusted.size(), plain.size());
        // Filtering during the decode may round differently from filtering the finished picture,
        // so one code value per channel is allowed.
        EXPECT_LE(worstChannelDifference(adjusted, chain->applied(plain)), 1);
        // An identity chain changes nothing.
        EXPECT_EQ(decoder.decodeJpeg(jpeg, 1, ColorFilterChain::neutral().get()), plain);
    }
    RawFrame frame;
    frame.kind = PixelKind::Yuyv;
    frame.width = 64;
    frame.height = 48;
    frame.bytes = bytesOf(sim::syntheticFrameYuyv(1, 64, 48));
    // For YUYV the two orders must agree exactly; no rounding margin is given here.
    EXPECT_EQ(decoder.decode(frame, chain.get()), chain->applied(decoder.decode(frame)));
}

// The view size keeps the frame's shape, and the denominator is the largest of 1, 2, 4 and 8 whose
// scaled frame still covers it. For 696 x 522 out of 2592 x 1944, a half gives 1296 x 972, which
// covers it, and a quarter gives 648 x 486, which does not, so the answer is 2. In the last case
// 1281 / 8 and 961 / 8 round up to 161 x 121, just enough for 8.
TEST(FrameDecoderTest, TheViewsScaleIsTheSmallestThatCoversTheView) {
    struct Case {
        QSize frame, wanted, view;
        int denominator;
    };
    const Case cases[] = {
        {{2592, 1944}, {696, 522}, {696, 522}, 2},
        {{2592, 1944}, {1296, 972}, {1296, 972}, 2},
        {{2592, 1944}, {1297, 973}, {1297, 973}, 1},
        {{2592, 1944}, {648, 486}, {648, 486}, 4},
        {{2592, 1944}, {2000, 500}, {666, 500}, 2}, // fitted by the height
        {{2592, 1944}, {100, 75}, {100, 75}, 8},
        {{1280, 960}, {696, 522}, {696, 522}, 1},
        {{1280, 960}, {4000, 3000}, {1280, 960}, 1}, // never larger than the frame
        {{1280, 960}, {0, 0}, {1280, 960}, 1},
        {{1281, 961}, {161, 121}, {161, 121}, 8}, // sizes round up when scaled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 in %3x%4")
                         .arg(c.frame.width())
                         .arg(c.frame.height())
                         .arg(c.wanted.width())
                         .arg(c.wanted.height())
                         .toStdString());
        EXPECT_EQ(FrameDecoder::viewSizeFor(c.frame, c.wanted), c.view);
        EXPECT_EQ(FrameDecoder::scaleDenominatorFor(c.frame, c.wanted), c.denominator);
    }
}

TEST(FrameDecoderTest, TheViewGetsTheChainedFrameAtItsSize) {
    const auto chain = ColorFilterChain::make(warmAndTurned());
    FrameDecoder decoder;
    RawFrame jpeg;
    jpeg.kind = PixelKind::Mjpeg;
    jpeg.bytes = bytesOf(sim::syntheticFrameJpeg(5, 1280, 960, 95));
    RawFrame yuyv;
    yuyv.kind = PixelKind::Yuyv;
    yuyv.width = 640;
    yuyv.height = 480;
    yuyv.bytes = bytesOf(sim::syntheticFrameYuyv(5, 640, 480));
    // The 4:3 frames fit a 300 x 300 view as 300 x 225, so the shape must survive a square view.
    // The default QSize() is invalid and stands for a view without a size yet.
    for (const RawFrame& frame : {jpeg, yuyv})
        for (const QSize wanted : {QSize(300, 300), QSize(160, 120), QSize()}) {
            const QImage full = decoder.decode(frame, chain.get());
            const QSize view = FrameDecoder::viewSizeFor(full.size(), wanted);
            const QImage shown = decoder.decodeForView(frame, wanted, chain.get());
            ASSERT_EQ(shown.size(), view);
            EXPECT_EQ(shown.format(), QImage::Format_RGB32);
            // The same picture as the full frame scaled down, up to the blur of the two ways.
            const QImage expected =
                full.scaled(view, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // The mean grey difference is bounded, not the worst pixel: at sharp bar edges two
            // ways of scaling may differ a lot at single pixels while the pictures look alike.
            double total = 0;
            for (int y = 0; y < view.height(); ++y)
                for (int x = 0; x < view.width(); ++x)
                    total += std::abs(qGray(shown.pixel(x, y)) - qGray(expected.pixel(x, y)));
            EXPECT_LT(total / (view.width() * view.height()), 4.0);
        }
    RawFrame damaged = jpeg;
    damaged.bytes = jpeg.bytes.left(60);
    EXPECT_TRUE(decoder.decodeForView(damaged, QSize(100, 100)).isNull());
    RawFrame cut = jpeg;
    cut.bytes = jpeg.bytes.left(jpeg.bytes.size() / 2); // a frame cut short mid-scan
    // The intact header still gives the frame size, so a cut scan must yield a picture of the full
    // view size, unlike the 60-byte frame above, which gives none.
    EXPECT_EQ(decoder.decodeForView(cut, QSize(320, 240)).size(), QSize(320, 240));
}

} // namespace
} // namespace kelvarion

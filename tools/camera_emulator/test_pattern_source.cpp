/*
 * Makes numbered test pictures: a colour gradient below a band of black and white cells that spell
 * the frame number in binary. Only the band changes between frames, so cached() keeps the rest per
 * frame size, and frame() renders a new band and joins it on. For YUYV that is a copy over the
 * first rows; for JPEG it is a splice at restart markers, which needs the restart setting made in
 * the constructor. readStamp() recovers the number from a decoded picture and has to agree with
 * rgb() on the band's layout.
 */
#include "test_pattern_source.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace kelvarion::emu {

namespace {

constexpr int kBlockRows = 8; // rows of one MCU with 4:2:2 subsampling
constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kRst0 = 0xD0;

// A multiple of the block rows, so that the band is whole rows of blocks.
int stampBandHeight(int height) {
    // A twentieth of the height, but at least 16 rows, rounded up to whole blocks: 480 gives 24,
    // and 720 gives 36, then 40.
    const int band = std::max(16, height / 20);
    return (band + kBlockRows - 1) / kBlockRows * kBlockRows;
}

std::uint8_t clampByte(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

bool isRestart(std::uint8_t m) {
    return m >= kRst0 && m <= kRst0 + 7;
}

// Where the entropy-coded data starts: just after the SOS segment; 0 when there is none.
std::size_t scanStart(const std::vector<std::uint8_t>& jpeg) {
    std::size_t at = 2; // after SOI
    while (at + 4 <= jpeg.size() && jpeg[at] == kMarker) {
        const std::uint8_t marker = jpeg[at + 1];
        // The length is big-endian and counts its own two bytes but not the marker's, hence the
        // extra 2. A segment at 2 with length 16 puts the next one at 20.
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        at += 2 + length;
        if (marker == kSos) {
            return at;
        }
    }
    return 0;
}

// Positions of the restart markers in the entropy-coded data (0xFF is always followed by a
// stuffed 0x00 or a marker there, so the scan cannot be fooled).
std::vector<std::size_t> restartMarkers(const std::vector<std::uint8_t>& jpeg, std::size_t from) {
    std::vector<std::size_t> at;
    for (std::size_t i = from; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == kMarker && isRestart(jpeg[i + 1])) {
            at.push_back(i);
        }
    }
    return at;
}

} // namespace

TestPatternSource::TestPatternSource()
    : jpeg_(tjInitCompress()) {
    if (jpeg_ == nullptr) {
        throw std::runtime_error("TurboJPEG compressor unavailable");
    }
    // TurboJPEG takes its restart interval from the environment: a marker after every row of
    // blocks. Set here, before the emulator starts its threads.
    ::setenv("TJ_RESTART", "1", 1);
}

TestPatternSource::~TestPatternSource() {
    tjDestroy(static_cast<tjhandle>(jpeg_));
}

// Draws the first `rows` rows of a picture that is `height` high. The band and the gradient depend
// on the full height, so a band drawn alone matches the same rows of the whole picture.
std::vector<std::uint8_t> TestPatternSource::rgb(std::uint16_t width, int rows,
                                                 std::uint16_t height, std::uint16_t stamp) const {
    std::vector<std::uint8_t> px(std::size_t{width} * static_cast<std::size_t>(rows) * 3);
    const int band = stampBandHeight(height);
    const int cell = width / kStampBits;
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = px.data() + std::size_t{width} * 3 * static_cast<std::size_t>(y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = row + 3 * x;
            if (y < band) {
                // Columns left over when the width does not divide evenly go to the last cell. The
                // leftmost cell holds the highest bit.
                const int bit = std::min(x / cell, kStampBits - 1);
                const bool on = ((stamp >> (kStampBits - 1 - bit)) & 1) != 0;
                p[0] = p[1] = p[2] = on ? 255 : 0;
            } else {
                p[0] = static_cast<std::uint8_t>(x * 255 / width);
                p[1] = static_cast<std::uint8_t>(y * 255 / height);
                p[2] = 160;
            }
        }
    }
    return px;
}

std::vector<std::uint8_t> TestPatternSource::encode(const std::vector<std::uint8_t>& px,
                                                    std::uint16_t width, int rows) {
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The whole picture and the band must be encoded with the same quality and subsampling, or the
    // spliced rows would not fit the cached header's tables. TurboJPEG allocates the output, so it
    // is freed with tjFree on both paths.
    if (tjCompress2(static_cast<tjhandle>(jpeg_), px.data(), width, 0, rows, TJPF_RGB, &out, &size,
                    TJSAMP_422, 85, TJFLAG_FASTDCT) != 0) {
        tjFree(out);
        throw std::runtime_error(std::string("JPEG encoding failed: ") +
                                 tjGetErrorStr2(static_cast<tjhandle>(jpeg_)));
    }
    std::vector<std::uint8_t> jpeg(out, out + size);
    tjFree(out);
    return jpeg;
}

std::vector<std::uint8_t> TestPatternSource::yuyv(const std::vector<std::uint8_t>& px) const {
    // BT.601 studio range, chroma from the left pixel of each pair.
    std::vector<std::uint8_t> out(px.size() / 3 * 2);
    const auto luma = [](const std::uint8_t* p) {
        // White gives (220 * 255 + 128 >> 8) + 16 = 235 and black gives 16, well clear of the
        // middle range that readStamp() refuses.
        return clampByte(((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8) + 16);
    };
    // Two RGB pixels, 6 bytes, become 4 bytes: luma, U, luma, V.
    for (std::size_t i = 0, o = 0; i + 5 < px.size(); i += 6, o += 4) {
        const std::uint8_t* a = &px[i];
        out[o] = luma(a);
        out[o + 1] = clampByte(((-38 * a[0] - 74 * a[1] + 112 * a[2] + 128) >> 8) + 128);
        out[o + 2] = luma(a + 3);
        out[o + 3] = clampByte(((112 * a[0] - 94 * a[1] - 18 * a[2] + 128) >> 8) + 128);
    }
    return out;
}

const TestPatternSource::Cached& TestPatternSource::cached(std::uint16_t width,
                                                           std::uint16_t height) {
    const auto key = std::make_pair(width, height);
    if (auto it = cache_.find(key); it != cache_.end()) {
        return it->second;
    }
    Cached c;
    // Stamp 0 is a placeholder, since frame() replaces the band every time.
    const std::vector<std::uint8_t> px = rgb(width, height, height, 0);
    c.yuyv = yuyv(px);
    const std::vector<std::uint8_t> jpeg = encode(px, width, height);
    const std::size_t start = scanStart(jpeg);
    const std::vector<std::size_t> markers = restartMarkers(jpeg, start);
    const int bandBlockRows = stampBandHeight(height) / kBlockRows;
    const std::size_t blockRows = (height + kBlockRows - 1) / kBlockRows;
    // Splicing needs one marker between each two block rows. At height 720 there are 90 block
    // rows, so 89 markers are expected; any other count leaves spliceable unset, and frame()
    // encodes whole pictures.
    if (start != 0 && markers.size() + 1 == blockRows &&
        markers.size() >= static_cast<std::size_t>(bandBlockRows)) {
        c.header.assign(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(start));
        // With a 40-row band, 5 block rows, the kept part starts at markers[4], the marker that
        // ends the fifth row, and runs through the final EOI.
        c.rows.assign(jpeg.begin() + static_cast<std::ptrdiff_t>(markers[bandBlockRows - 1]),
                      jpeg.end());
        c.spliceable = true;
    }
    // A std::map does not move its elements, so the returned reference stays valid when other
    // sizes are added.
    return cache_.emplace(key, std::move(c)).first->second;
}

std::vector<std::uint8_t> TestPatternSource::frame(PixelFormat format, std::uint16_t width,
                                                   std::uint16_t height, std::uint64_t n) {
    // The stamp is the frame number modulo 65536: frame 65537 shows 1.
    const auto stamp = static_cast<std::uint16_t>(n);
    const Cached& c = cached(width, height);
    const int band = stampBandHeight(height);
    const std::vector<std::uint8_t> bandPixels = rgb(width, band, height, stamp);
    if (format == PixelFormat::Yuyv) {
        std::vector<std::uint8_t> out = c.yuyv;
        const std::vector<std::uint8_t> top = yuyv(bandPixels);
        // Rows are packed without padding, so the band's bytes cover exactly the picture's first
        // rows.
        std::copy(top.begin(), top.end(), out.begin());
        return out;
    }
    if (!c.spliceable) {
        std::vector<std::uint8_t> px = rgb(width, height, height, stamp);
        return encode(px, width, height);
    }
    // The band alone is a JPEG of its own rows with the same tables; its entropy-coded rows
    // (up to its EOI) take the place of the picture's first rows.
    const std::vector<std::uint8_t> top = encode(bandPixels, width, band);
    const std::size_t start = scanStart(top);
    std::vector<std::uint8_t> out;
    out.reserve(c.header.size() + top.size() + c.rows.size());
    out.insert(out.end(), c.header.begin(), c.header.end());
    // The header is the whole picture's, so it states the full height. Dropping the band's 2-byte
    // EOI lets the scan run on, and the marker numbers, which cycle from 0 to 7, stay in step: a
    // band of 5 block rows uses RST0 to RST3, and the kept rows begin with RST4.
    out.insert(out.end(), top.begin() + static_cast<std::ptrdiff_t>(start), top.end() - 2);
    out.insert(out.end(), c.rows.begin(), c.rows.end());
    return out;
}

// Samples the centre of each cell, away from edges blurred by compression, and shifts the bits in
// from the highest down, so final cells of 1, 0, 1 after zeros give 5. One sample between 97 and
// 159 is neither black nor white and makes the whole result -1.
int TestPatternSource::readStamp(int width, int height,
                                 const std::function<int(int x, int y)>& luma) {
    const int band = stampBandHeight(height);
    const int cell = width / kStampBits;
    int value = 0;
    for (int bit = 0; bit < kStampBits; ++bit) {
        const int l = luma(bit * cell + cell / 2, band / 2);
        if (l > 96 && l < 160) {
            return -1;
        }
        value = (value << 1) | (l >= 160 ? 1 : 0);
    }
    return value;
}

} // namespace kelvarion::emu

#include "snapshot/png_encoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>
#include <zlib.h>

namespace kelvarion {

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
// The zlib stream's header: deflate with a 32 KiB window, the fastest level (a multiple of 31).
constexpr unsigned char kZlibHeader[] = {0x78, 0x01};
constexpr std::size_t kWindow = 32768;
constexpr unsigned char kUpFilter = 2;
// A chunk may hold up to 2^31 - 1 bytes; a strip's deflate data goes in chunks of at most this.
constexpr std::size_t kMaxChunkData = std::size_t(1) << 30;
// Below this many bytes of rows one strip is faster than starting threads.
constexpr qint64 kMinBytesForStrips = qint64(1) << 20;

void putBigEndian(unsigned char* at, std::uint32_t v) {
    at[0] = static_cast<unsigned char>(v >> 24);
    at[1] = static_cast<unsigned char>(v >> 16);
    at[2] = static_cast<unsigned char>(v >> 8);
    at[3] = static_cast<unsigned char>(v);
}

// The picture's rows in the PNG's byte order, one after the other from a first row, each with
// the UP filter: the filter byte, then each byte less the byte above it (0 above the first row).
class UpFilteredRows {
public:
    UpFilteredRows(const QImage& words, int channels, int firstRow)
        : words_(words)
        , channels_(channels)
        , next_(firstRow)
        , above_(std::size_t(words.width()) * std::size_t(channels), 0)
        , current_(above_.size())
        , filtered_(above_.size() + 1) {
        if (firstRow > 0)
            convert(firstRow - 1, above_.data());
    }

    std::size_t rowBytes() const { return filtered_.size(); }

    const unsigned char* next() {
        convert(next_++, current_.data());
        unsigned char* out = filtered_.data();
        out[0] = kUpFilter;
        const unsigned char* a = above_.data();
        const unsigned char* c = current_.data();
        const std::size_t n = current_.size();
        for (std::size_t i = 0; i < n; ++i)
            out[i + 1] = static_cast<unsigned char>(c[i] - a[i]);
        above_.swap(current_);
        return out;
    }

private:
    // Format_RGB32 and Format_ARGB32 words are 0xAARRGGBB whatever the byte order.
    void convert(int y, unsigned char* out) const {
        const auto* line = reinterpret_cast<const std::uint32_t*>(words_.constScanLine(y));
        const int width = words_.width();
        if (channels_ == 3) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = line[x];
                out[3 * x] = static_cast<unsigned char>(p >> 16);
                out[3 * x + 1] = static_cast<unsigned char>(p >> 8);
                out[3 * x + 2] = static_cast<unsigned char>(p);
            }
            return;
        }
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = line[x];
            out[4 * x] = static_cast<unsigned char>(p >> 16);
            out[4 * x + 1] = static_cast<unsigned char>(p >> 8);
            out[4 * x + 2] = static_cast<unsigned char>(p);
            out[4 * x + 3] = static_cast<unsigned char>(p >> 24);
        }
    }

    const QImage& words_;
    const int channels_;
    int next_;
    std::vector<unsigned char> above_, current_, filtered_;
};

// One strip's part of the zlib stream: raw deflate data ending byte-aligned (the last strip's
// ends the stream), the first strip's after the zlib header; the checksum and length of its
// filtered rows for the stream's checksum; the CRC of each of its IDAT chunks.
struct Strip {
    int firstRow = 0;
    int endRow = 0;
    std::vector<unsigned char> data;
    uLong adler = 1;
    uLong length = 0;
    std::vector<uLong> chunkCrcs;
    bool done = false;
};

class DeflateStream {
public:
    DeflateStream() {
        ok_ = deflateInit2(&z_, PngEncoder::kCompressionLevel, Z_DEFLATED, -15, 8,
                           Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~DeflateStream() {
        if (ok_)
            deflateEnd(&z_);
    }
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    bool ok() const { return ok_; }
    z_stream* operator->() { return &z_; }
    z_stream* get() { return &z_; }

private:
    z_stream z_{};
    bool ok_ = false;
};

// Deflates input into out (growing it as needed) with the given flush.
bool deflateInto(z_stream* z, const unsigned char* input, std::size_t size, int flush,
                 std::vector<unsigned char>& out, std::size_t& used) {
    z->next_in = const_cast<unsigned char*>(input);
    z->avail_in = static_cast<uInt>(size);
    for (;;) {
        if (used == out.size())
            out.resize(out.size() + out.size() / 2 + 4096);
        z->next_out = out.data() + used;
        z->avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - used, 1u << 30));
        const int result = deflate(z, flush);
        used = std::size_t(z->next_out - out.data());
        if (result == Z_STREAM_ERROR)
            return false;
        // Done when zlib had room to spare: all input taken and, for the flushes, all written.
        if (z->avail_out != 0 && (flush != Z_FINISH || result == Z_STREAM_END))
            return true;
    }
}

void deflateStrip(const QImage& words, int channels, Strip& strip, bool first, bool last) {
    DeflateStream z;
    if (!z.ok())
        return;
    const std::size_t rowBytes = std::size_t(words.width()) * std::size_t(channels) + 1;
    // The window the stream has at the strip's first row: the filtered rows before it.
    if (strip.firstRow > 0) {
        const int rows = std::min(strip.firstRow, int(kWindow / rowBytes) + 1);
        UpFilteredRows before(words, channels, strip.firstRow - rows);
        std::vector<unsigned char> window;
        window.reserve(std::size_t(rows) * rowBytes);
        for (int i = 0; i < rows; ++i) {
            const unsigned char* row = before.next();
            window.insert(window.end(), row, row + rowBytes);
        }
        const std::size_t keep = std::min(window.size(), kWindow);
        if (deflateSetDictionary(z.get(), window.data() + window.size() - keep, uInt(keep)) != Z_OK)
            return;
    }
    strip.length = uLong(strip.endRow - strip.firstRow) * rowBytes;
    std::size_t used = 0;
    strip.data.resize(deflateBound(z.get(), strip.length) + 64);
    if (first) {
        std::memcpy(strip.data.data(), kZlibHeader, sizeof kZlibHeader);
        used = sizeof kZlibHeader;
    }
    UpFilteredRows rows(words, channels, strip.firstRow);
    for (int y = strip.firstRow; y < strip.endRow; ++y) {
        const unsigned char* row = rows.next();
        strip.adler = adler32_z(strip.adler, row, rowBytes);
        const int flush = y + 1 < strip.endRow ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        if (!deflateInto(z.get(), row, rowBytes, flush, strip.data, used))
            return;
    }
    strip.data.resize(used);
    for (std::size_t at = 0; at < used; at += kMaxChunkData) {
        const std::size_t size = std::min(kMaxChunkData, used - at);
        strip.chunkCrcs.push_back(
            crc32_z(crc32_z(0, reinterpret_cast<const unsigned char*>("IDAT"), 4),
                    strip.data.data() + at, size));
    }
    strip.done = true;
}

void appendChunk(QByteArray& png, const char* type, const unsigned char* data, std::size_t size,
                 uLong crc) {
    unsigned char head[8];
    putBigEndian(head, std::uint32_t(size));
    std::memcpy(head + 4, type, 4);
    png.append(reinterpret_cast<const char*>(head), 8);
    png.append(reinterpret_cast<const char*>(data), qsizetype(size));
    unsigned char tail[4];
    putBigEndian(tail, std::uint32_t(crc));
    png.append(reinterpret_cast<const char*>(tail), 4);
}

void appendChunk(QByteArray& png, const char* type, const unsigned char* data, std::size_t size) {
    uLong crc = crc32_z(0, reinterpret_cast<const unsigned char*>(type), 4);
    if (size > 0) // zlib takes a null buffer for a request of the initial value
        crc = crc32_z(crc, data, size);
    appendChunk(png, type, data, size, crc);
}

} // namespace

int PngEncoder::stripsFor(QSize size) {
    if (qint64(size.width()) * size.height() * 3 < kMinBytesForStrips)
        return 1;
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 2, 1, kMaxStrips);
}

QByteArray PngEncoder::encode(const QImage& picture, int strips) {
    if (picture.isNull())
        return {};
    const bool alpha = picture.hasAlphaChannel();
    const QImage words =
        picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (words.isNull())
        return {};
    const int channels = alpha ? 4 : 3;
    const int height = words.height();

    std::vector<Strip> parts(std::size_t(std::clamp(strips, 1, height)));
    const int count = int(parts.size());
    for (int k = 0; k < count; ++k) {
        parts[std::size_t(k)].firstRow = int(qint64(height) * k / count);
        parts[std::size_t(k)].endRow = int(qint64(height) * (k + 1) / count);
    }
    auto run = [&](int k) {
        try {
            deflateStrip(words, channels, parts[std::size_t(k)], k == 0, k == count - 1);
        } catch (const std::bad_alloc&) {
            // Left not done: the picture is not encoded.
        }
    };
    std::vector<std::thread> helpers;
    std::vector<int> leftOver;
    for (int k = 1; k < count; ++k) {
        try {
            helpers.emplace_back(run, k);
        } catch (const std::system_error&) {
            leftOver.push_back(k); // no thread to be had: this thread does the strip
        }
    }
    run(0);
    for (int k : leftOver)
        run(k);
    for (std::thread& helper : helpers)
        helper.join();

    std::size_t total = 0;
    uLong adler = 1;
    for (const Strip& part : parts) {
        if (!part.done)
            return {};
        total += part.data.size() + part.chunkCrcs.size() * 12;
        adler = adler32_combine(adler, part.adler, z_off_t(part.length));
    }

    QByteArray png;
    try {
        png.reserve(qsizetype(sizeof kSignature - 1 + 25 + total + 16 + 12));
        png.append(kSignature, sizeof kSignature - 1);
        unsigned char header[13] = {};
        putBigEndian(header, std::uint32_t(words.width()));
        putBigEndian(header + 4, std::uint32_t(height));
        header[8] = 8;                                   // bits a channel
        header[9] = alpha ? 6 : 2;                       // RGBA or RGB
        appendChunk(png, "IHDR", header, sizeof header); // deflate, adaptive filters, no interlace
        for (const Strip& part : parts)
            for (std::size_t i = 0; i < part.chunkCrcs.size(); ++i) {
                const std::size_t at = i * kMaxChunkData;
                appendChunk(png, "IDAT", part.data.data() + at,
                            std::min(kMaxChunkData, part.data.size() - at), part.chunkCrcs[i]);
            }
        // The stream's checksum in a chunk of its own: the strips' chunks were done before it was
        // known.
        unsigned char checksum[4];
        putBigEndian(checksum, std::uint32_t(adler));
        appendChunk(png, "IDAT", checksum, sizeof checksum);
        appendChunk(png, "IEND", nullptr, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    return png;
}

} // namespace kelvarion

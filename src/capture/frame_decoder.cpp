/*
 * Decodes camera frames to 32-bit RGB images along two paths chosen by the frame's kind. JPEG data
 * goes through a header step, a choice of scale and a strip-wise pixel step, with library errors
 * turned into a false result by a long jump; YUYV data goes through a scaler context that is kept
 * between calls. Both paths check the size before they allocate an image and can run the pixels
 * through a colour chain. Decoding for a view adds a final smooth scaling to the fitted size.
 */
#include "capture/frame_decoder.h"

#include "capture/color_filter_chain.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace kelvarion {

namespace {
// Format_RGB32 keeps 0xffRRGGBB in native byte order: B, G, R, A in memory here.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kJpegColorSpace = JCS_EXT_BGRA;
// The JPEG and scaler constants must name the same byte order within each branch, as both decoders
// write into Format_RGB32 images.
constexpr AVPixelFormat kScalerPixelFormat = AV_PIX_FMT_BGRA;
#else
constexpr J_COLOR_SPACE kJpegColorSpace = JCS_EXT_ARGB;
constexpr AVPixelFormat kScalerPixelFormat = AV_PIX_FMT_ARGB;
#endif

// Rows decoded before the chain adjusts them: a few hundred kilobytes at 5 megapixels, so they
// are still in the cache.
constexpr JDIMENSION kStripRows = 16;

// The parameters are 64-bit so that the product of two int sizes cannot overflow. The limit is on
// the area, not on a side: 16384 x 4096 is just accepted.
bool acceptableSize(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width * height <= FrameDecoder::kMaxPixels;
}

bool validDenominator(int d) {
    return d == 1 || d == 2 || d == 4 || d == 8;
}

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to the
// step that started the work. Warnings (damaged but decodable data) are neither printed nor
// fatal, as a camera's damaged frame still gives a picture.
struct JumpingErrors {
    // Must stay the first member: libjpeg only knows the address of the manager, and jumpOut casts
    // that address back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOut(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->jump, 1);
}

void printNothing(j_common_ptr) {
}

// Owns one libjpeg decompressor; the destructor releases it whether decoding finished, failed or
// never started. It cannot be copied, because info.err points into this object's own errors
// member.
struct Decompression {
    Decompression() {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = jumpOut;
        errors.manager.output_message = printNothing;
        jpeg_create_decompress(&info);
    }
    ~Decompression() { jpeg_destroy_decompress(&info); }
    Decompression(const Decompression&) = delete;
    Decompression& operator=(const Decompression&) = delete;

    jpeg_decompress_struct info{};
    JumpingErrors errors{};
};

// The two steps that may jump back hold only plain values, so the jump skips no destructor.
bool readHeader(Decompression& d, const QByteArray& jpeg) {
    // setjmp returns 0 when called directly and 1 when jumpOut comes back here. Each step sets its
    // own jump target, since a target is dead once the function that set it has returned.
    if (setjmp(d.errors.jump))
        return false;
    // libjpeg reads from these bytes without copying them, so the array must stay alive and
    // unchanged until readPixels is done.
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    return jpeg_read_header(&d.info, TRUE) == JPEG_HEADER_OK;
}

bool readPixels(Decompression& d, uchar* bits, qsizetype stride, const ColorFilterChain* chain) {
    if (setjmp(d.errors.jump))
        return false;
    jpeg_start_decompress(&d.info);
    const JDIMENSION width = d.info.output_width;
    const JDIMENSION height = d.info.output_height;
    JSAMPROW rows[kStripRows];
    while (d.info.output_scanline < height) {
        const JDIMENSION first = d.info.output_scanline;
        // The last strip may be shorter: 1080 rows make 67 strips of 16 and one of 8.
        const JDIMENSION count = std::min(kStripRows, height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = bits + qsizetype(first + i) * stride;
        for (JDIMENSION done = 0; done < count;) {
            // One call may deliver fewer rows than asked for, so the loop continues from the rows
            // already done until the strip is full.
            const JDIMENSION read = jpeg_read_scanlines(&d.info, rows + done, count - done);
            if (read == 0) // only a suspending source stops short; the memory source does not
                return false;
            done += read;
        }
        if (chain)
            for (JDIMENSION i = 0; i < count; ++i)
                chain->applyToPixels(reinterpret_cast<std::uint32_t*>(rows[i]), width);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

// The whole JPEG, scaled by 1/denominator, or by the denominator that suits `wanted` when that
// is not empty; fullSize gets the JPEG's own size.
QImage decodeJpegWith(const QByteArray& jpeg, int denominator, QSize wanted,
                      const ColorFilterChain* chain, QSize* fullSize = nullptr) {
    if (jpeg.isEmpty())
        return {};
    Decompression d;
    if (!readHeader(d, jpeg) || !acceptableSize(d.info.image_width, d.info.image_height))
        return {};
    const QSize full(int(d.info.image_width), int(d.info.image_height));
    if (fullSize)
        *fullSize = full;
    // The scale can only be chosen here, because it depends on the frame size found in the header.
    if (!wanted.isEmpty())
        denominator = FrameDecoder::scaleDenominatorFor(full, wanted);
    // Reading the header resets these fields to defaults, so they are set after it, and before the
    // output size is calculated from them.
    d.info.out_color_space = kJpegColorSpace;
    d.info.scale_num = 1;
    d.info.scale_denom = static_cast<unsigned int>(validDenominator(denominator) ? denominator : 1);
    d.info.dct_method = JDCT_ISLOW;
    d.info.do_fancy_upsampling = TRUE;
    jpeg_calc_output_dimensions(&d.info);
    // The image takes the size libjpeg will really write, with scaled sides rounded up: 1920 x
    // 1080 at 1/8 gives 240 x 135.
    QImage image(int(d.info.output_width), int(d.info.output_height), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    if (chain && chain->isIdentity())
        chain = nullptr;
    // A failure part way through discards the rows already decoded.
    if (!readPixels(d, image.bits(), image.bytesPerLine(), chain))
        return {};
    return image;
}

// Division rounded up, to match libjpeg's scaled sizes: 1081 at 1/8 gives 136, not 135.
int scaledUp(int size, int denominator) {
    return (size + denominator - 1) / denominator;
}

} // namespace

FrameDecoder::FrameDecoder() = default;

FrameDecoder::~FrameDecoder() {
    sws_freeContext(scaler_);
}

QSize FrameDecoder::viewSizeFor(QSize frame, QSize wanted) {
    if (wanted.isEmpty() || frame.isEmpty())
        return frame;
    // A very flat frame could round to a side of zero: 4000 x 10 within 100 x 100 would give 100 x
    // 0, which becomes 100 x 1.
    const QSize fitted = frame.scaled(wanted, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return fitted.width() > frame.width() || fitted.height() > frame.height() ? frame : fitted;
}

int FrameDecoder::scaleDenominatorFor(QSize frame, QSize wanted) {
    const QSize view = viewSizeFor(frame, wanted);
    // Tried from the smallest picture up. For 1920 x 1080 shown within 800 x 600 the view is 800 x
    // 450: 1/8 and 1/4 give 240 x 135 and 480 x 270, too small, so 1/2 with 960 x 540 is chosen.
    for (int d : {8, 4, 2})
        if (scaledUp(frame.width(), d) >= view.width() &&
            scaledUp(frame.height(), d) >= view.height())
            return d;
    return 1;
}

QImage FrameDecoder::decode(const RawFrame& frame, const ColorFilterChain* chain) {
    switch (frame.kind) {
    case PixelKind::Mjpeg:
        return decodeJpeg(frame.bytes, 1, chain);
    case PixelKind::Yuyv:
        return decodeYuyv(frame.bytes, frame.width, frame.height, chain);
    default:
        return {};
    }
}

QImage FrameDecoder::decodeJpeg(const QByteArray& jpeg, int scaleDenominator,
                                const ColorFilterChain* chain) {
    return decodeJpegWith(jpeg, scaleDenominator, QSize(), chain);
}

QImage FrameDecoder::decodeYuyv(const QByteArray& yuyv, int width, int height,
                                const ColorFilterChain* chain) {
    // Two neighbouring pixels share four bytes, hence the even width. A 640 x 480 frame needs
    // 614400 bytes; extra bytes at the end are ignored.
    if (!acceptableSize(width, height) || width % 2 != 0 ||
        yuyv.size() < qsizetype(width) * height * 2)
        return {};
    // Reuses the context while size and formats stay the same, otherwise frees it and makes a new
    // one. The result must replace scaler_ even when null, or the destructor would free the old
    // context again.
    scaler_ = sws_getCachedContext(scaler_, width, height, AV_PIX_FMT_YUYV422, width, height,
                                   kScalerPixelFormat, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const uint8_t* source[4] = {reinterpret_cast<const uint8_t*>(yuyv.constData()), nullptr,
                                nullptr, nullptr};
    const int sourceStride[4] = {width * 2, 0, 0, 0};
    uint8_t* target[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    // The call returns the number of rows written; fewer than the full height counts as a failure.
    if (sws_scale(scaler_, source, sourceStride, 0, height, target, targetStride) != height)
        return {};
    if (chain)
        chain->apply(image);
    return image;
}

QImage FrameDecoder::decodeForView(const RawFrame& frame, QSize wanted,
                                   const ColorFilterChain* chain) {
    QImage image;
    QSize full;
    switch (frame.kind) {
    case PixelKind::Mjpeg:
        image = decodeJpegWith(frame.bytes, 1, wanted, chain, &full);
        break;
    case PixelKind::Yuyv:
        image = decodeYuyv(frame.bytes, frame.width, frame.height, chain);
        full = image.size();
        break;
    default:
        return {};
    }
    // Fitted from the frame's full size, not the reduced decode, whose rounded sides could shift
    // the aspect ratio. The 960 x 540 decode of a 1920 x 1080 JPEG is thus scaled to 800 x 450 for
    // a view of 800 x 600.
    const QSize view = viewSizeFor(full, wanted);
    if (image.isNull() || image.size() == view)
        return image;
    return image.scaled(view, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace kelvarion

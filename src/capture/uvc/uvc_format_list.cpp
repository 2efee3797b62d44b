/*
 * Flattens libuvc's linked descriptors, formats that each own a list of frame sizes, into one
 * vector and picks the entry to start with. kindOf() and rangesOf() translate the individual
 * fields, and captureFormatsFromUvc() walks both lists, noting the default's position on the way.
 * The fallback search runs only after the walk, when the whole vector is known.
 */
#include "capture/uvc/uvc_format_list.h"

#include <libuvc/libuvc.h>

#include <algorithm>
#include <cstring>

namespace kelvarion {

namespace {

constexpr double kIntervalsPerSecond = 1e7; // frame intervals are in 100 ns units

PixelKind kindOf(const uvc_format_desc_t& format) {
    switch (format.bDescriptorSubtype) {
    case UVC_VS_FORMAT_MJPEG:
        return PixelKind::Mjpeg;
    case UVC_VS_FORMAT_UNCOMPRESSED:
        // Uncompressed formats share one subtype, so the four-character code at the start of the
        // format's GUID tells YUY2 from the rest.
        return std::memcmp(format.fourccFormat, "YUY2", 4) == 0 ? PixelKind::Yuyv
                                                                : PixelKind::OtherUncompressed;
    default:
        return PixelKind::OtherCompressed;
    }
}

std::vector<FrameRateRange> rangesOf(const uvc_frame_desc_t& frame) {
    std::vector<FrameRateRange> ranges;
    if (frame.intervals) {
        // Discrete intervals form a list ended by a zero; each becomes a range whose two ends are
        // equal, so 400000 gives 25 to 25.
        for (const uint32_t* interval = frame.intervals; *interval; ++interval) {
            const double rate = kIntervalsPerSecond / *interval;
            ranges.push_back({rate, rate});
        }
    } else if (frame.dwMinFrameInterval > 0 && frame.dwMaxFrameInterval > 0) {
        // The longest interval gives the lowest rate, hence the crossed order: intervals from
        // 400000 to 2000000 become 5 to 25. The check above keeps zeros out of the division.
        ranges.push_back({kIntervalsPerSecond / frame.dwMaxFrameInterval,
                          kIntervalsPerSecond / frame.dwMinFrameInterval});
    }
    return ranges;
}

} // namespace

std::vector<CaptureDeviceFormat> captureFormatsFromUvc(const uvc_format_desc* first,
                                                       int* defaultIndex) {
    std::vector<CaptureDeviceFormat> formats;
    int defaultPosition = -1;
    for (const uvc_format_desc_t* format = first; format; format = format->next) {
        for (const uvc_frame_desc_t* frame = format->frame_descs; frame; frame = frame->next) {
            CaptureDeviceFormat entry;
            entry.kind = kindOf(*format);
            entry.width = frame->wWidth;
            entry.height = frame->wHeight;
            entry.frameRateRanges = rangesOf(*frame);
            if (frame->dwDefaultFrameInterval > 0)
                entry.defaultFrameRate = kIntervalsPerSecond / frame->dwDefaultFrameInterval;
            // Frame indexes restart within each format, so the match counts only in the first one.
            // The size is read before the entry is appended and is therefore its index.
            if (defaultPosition < 0 && format == first &&
                frame->bFrameIndex == format->bDefaultFrameIndex)
                defaultPosition = int(formats.size());
            formats.push_back(std::move(entry));
        }
    }
    if (defaultPosition >= 0 && !isDecodable(formats[std::size_t(defaultPosition)].kind))
        defaultPosition = -1;
    // If the first format has two sizes and cannot be decoded but the second can, the result is 2,
    // the second format's first entry.
    if (defaultPosition < 0) {
        const auto decodable = std::find_if(formats.begin(), formats.end(),
                                            [](const auto& f) { return isDecodable(f.kind); });
        if (decodable != formats.end())
            defaultPosition = int(decodable - formats.begin());
    }
    // An empty list reports 0 too, so a caller must check for emptiness before using the index, as
    // ensureOpen() does.
    if (defaultIndex)
        *defaultIndex = defaultPosition < 0 ? 0 : defaultPosition;
    return formats;
}

} // namespace kelvarion

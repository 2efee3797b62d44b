/*
 * Derives the compression label and the frame rates of a capture format from its fields.
 */
#include "capture/capture_device_format.h"

#include "platform/notification_names.h"

namespace kelvarion {

QString videoCompression(const CaptureDeviceFormat& format) {
    return QString::fromLatin1(isUncompressed(format.kind) ? names::kCompressionYUV
                                                           : names::kCompressionMJPEG);
}

double highestRateOfFirstRange(const CaptureDeviceFormat& format) {
    // A later range is ignored even if it goes higher: 5-30 followed by 5-60 gives 30.
    return format.frameRateRanges.empty() ? 0.0 : format.frameRateRanges.front().maxFrameRate;
}

double streamingFrameRate(const CaptureDeviceFormat& format) {
    return format.defaultFrameRate > 0 ? format.defaultFrameRate : highestRateOfFirstRange(format);
}

} // namespace kelvarion

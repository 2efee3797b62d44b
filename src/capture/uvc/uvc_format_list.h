#pragma once

#include "capture/capture_device_format.h"

#include <vector>

struct uvc_format_desc;

namespace kelvarion {

// The formats a UVC camera describes, one per frame descriptor, in descriptor order: the kind
// from the format descriptor, the size and frame rates from the frame descriptor. The format to
// start with is reported in *defaultIndex: the camera's default (the first format's default
// frame) when the frame path can decode it, else the first format it can decode (0 when none).
// Thread: any (reads the descriptors only).
std::vector<CaptureDeviceFormat> captureFormatsFromUvc(const uvc_format_desc* first,
                                                       int* defaultIndex = nullptr);

} // namespace kelvarion

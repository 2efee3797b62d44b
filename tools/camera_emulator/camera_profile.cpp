#include "camera_profile.h"

namespace kelvarion::emu {

std::uint32_t FrameSpec::maxFrameBytes(PixelFormat) const {
    // Uncompressed frames are exactly this big; JPEG frames of the test pictures are far
    // smaller, and the same bound keeps the host's buffers generous.
    return std::uint32_t{width} * height * 2;
}

CameraProfile defaultCameraProfile(TransferKind transfer) {
    constexpr std::uint32_t k30fps = 333333;
    constexpr std::uint32_t k15fps = 666666;
    constexpr std::uint32_t k10fps = 1000000;
    CameraProfile p;
    p.vendorId = KELVARION_USB_VENDOR_ID;
    p.productId = 0x09E0;
    p.manufacturer = "OrvaGlim";
    p.productName = "OrvaGlim Tovan Microscope";
    p.serialNumber = "EMU0001";
    p.transfer = transfer;
    p.formats = {
        {PixelFormat::Mjpeg,
         {{640, 480, {k30fps, k15fps}}, {1280, 960, {k15fps}}, {320, 240, {k30fps}}}},
        {PixelFormat::Yuyv, {{320, 240, {k30fps, k15fps}}, {640, 480, {k10fps}}}},
    };
    return p;
}

} // namespace kelvarion::emu

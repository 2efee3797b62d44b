#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvarion::emu {

enum class PixelFormat { Mjpeg, Yuyv };
enum class TransferKind { Bulk, Isochronous };

struct FrameSpec {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint32_t> intervals; // 100 ns units, fastest first; the first is the default

    std::uint32_t maxFrameBytes(PixelFormat format) const;
};

struct FormatSpec {
    PixelFormat pixelFormat = PixelFormat::Mjpeg;
    std::vector<FrameSpec> frames;
};

// What the emulated camera says about itself on the bus and which video it offers.
struct CameraProfile {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t bcdDevice = 0x0100;
    std::string manufacturer;
    std::string productName;
    std::string serialNumber;
    TransferKind transfer = TransferKind::Bulk;
    std::vector<FormatSpec> formats; // UVC format index = position + 1

    // Bytes of one bulk payload transfer, and of one isochronous packet (3 x 1024 per
    // microframe, the most a high-speed endpoint carries).
    std::uint32_t bulkPayloadBytes = 32768;
    std::uint32_t isoPacketBytes = 3072;

    std::uint32_t maxPayloadBytes() const {
        return transfer == TransferKind::Bulk ? bulkPayloadBytes : isoPacketBytes;
    }
};

// The supported camera the rig presents: the build's vendor ID, a Tovan-series product with
// the microcontroller features, MJPEG and YUV formats.
CameraProfile defaultCameraProfile(TransferKind transfer);

} // namespace kelvarion::emu

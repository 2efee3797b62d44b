/*
 * Checks how a linked list of libuvc format and frame descriptors becomes a flat list of capture
 * formats and the index of the one to start with. Descriptors links its own members into such a
 * list, and the tests pass the head of a chain to captureFormatsFromUvc and read the result by
 * position. Because the nodes are members, the object must outlive the call and must not be
 * copied: a copy's pointers would still lead into the original.
 */
#include "capture/uvc/uvc_format_list.h"

#include <gtest/gtest.h>
#include <libuvc/libuvc.h>

#include <cstring>

namespace kelvarion {
namespace {

// Hand-made descriptors as libuvc parses them from a camera.
struct Descriptors {
    uvc_format_desc_t mjpeg{}, yuyv{}, nv12{};
    uvc_frame_desc_t mjpeg640{}, mjpeg1280{}, yuyv640{}, nv12Frame{};
    // Intervals count units of 100 ns, so 333333 is 30 frames a second (1e7 / 333333) and 666666
    // is 15. The zero ends the list.
    uint32_t mjpegIntervals[3] = {333333, 666666, 0};
    uint32_t mjpeg1280Intervals[2] = {1000000, 0};

    Descriptors() {
        mjpeg.bDescriptorSubtype = UVC_VS_FORMAT_MJPEG;
        std::memcpy(mjpeg.fourccFormat, "MJPG", 4);
        // This refers to a frame's bFrameIndex, which counts from 1, so 2 names the 1280x960
        // frame, at position 1 of the resulting list.
        mjpeg.bDefaultFrameIndex = 2;
        mjpeg.frame_descs = &mjpeg640;
        mjpeg.next = &yuyv;
        frame(mjpeg640, 1, 640, 480, 333333);
        mjpeg640.bFrameIntervalType = 2;
        mjpeg640.intervals = mjpegIntervals;
        mjpeg640.next = &mjpeg1280;
        frame(mjpeg1280, 2, 1280, 960, 1000000);
        mjpeg1280.bFrameIntervalType = 1;
        mjpeg1280.intervals = mjpeg1280Intervals;

        yuyv.bDescriptorSubtype = UVC_VS_FORMAT_UNCOMPRESSED;
        std::memcpy(yuyv.guidFormat, "YUY2\0\0\x10\0\x80\0\0\xaa\0\x38\x9b\x71", 16);
        yuyv.frame_descs = &yuyv640;
        yuyv.next = &nv12;
        // A default interval of 0 gives no default rate, so the streaming rate has to come from
        // the range set below.
        frame(yuyv640, 1, 640, 480, 0);
        yuyv640.dwMinFrameInterval = 333333; // continuous: 5 to 30 frames a second
        yuyv640.dwMaxFrameInterval = 2000000;

        nv12.bDescriptorSubtype = UVC_VS_FORMAT_UNCOMPRESSED;
        std::memcpy(nv12.guidFormat, "NV12\0\0\x10\0\x80\0\0\xaa\0\x38\x9b\x71", 16);
        nv12.frame_descs = &nv12Frame;
        frame(nv12Frame, 1, 320, 240, 0);
    }
    static void frame(uvc_frame_desc_t& f, uint8_t index, uint16_t w, uint16_t h,
                      uint32_t defaultInterval) {
        f.bFrameIndex = index;
        f.wWidth = w;
        f.wHeight = h;
        f.dwDefaultFrameInterval = defaultInterval;
    }
};

TEST(UvcFormatListTest, OneFormatPerFrameDescriptorInDescriptorOrder) {
    Descriptors d;
    int defaultIndex = -1;
    const auto formats = captureFormatsFromUvc(&d.mjpeg, &defaultIndex);
    ASSERT_EQ(formats.size(), 4u);
    EXPECT_EQ(defaultIndex, 1); // the first format's default frame

    EXPECT_EQ(formats[0].kind, PixelKind::Mjpeg);
    EXPECT_EQ(formats[0].width, 640);
    ASSERT_EQ(formats[0].frameRateRanges.size(), 2u);
    EXPECT_NEAR(formats[0].frameRateRanges[0].maxFrameRate, 30.0, 1e-3);
    // Each discrete interval becomes a range of its own; 1e7 / 666666 is 15.000015, hence the
    // tolerance.
    EXPECT_NEAR(formats[0].frameRateRanges[1].maxFrameRate, 15.0, 1e-3);
    EXPECT_NEAR(formats[0].defaultFrameRate, 30.0, 1e-3);
    EXPECT_EQ(videoCompression(formats[0]), QStringLiteral("MJPEG"));

    EXPECT_EQ(formats[1].height, 960);
    EXPECT_NEAR(highestRateOfFirstRange(formats[1]), 10.0, 1e-9);

    EXPECT_EQ(formats[2].kind, PixelKind::Yuyv);
    ASSERT_EQ(formats[2].frameRateRanges.size(), 1u);
    // The longest interval gives the lowest rate: 1e7 / 2000000 = 5.
    EXPECT_NEAR(formats[2].frameRateRanges[0].minFrameRate, 5.0, 1e-9);
    EXPECT_NEAR(formats[2].frameRateRanges[0].maxFrameRate, 30.0, 1e-3);
    EXPECT_NEAR(streamingFrameRate(formats[2]), 30.0, 1e-3); // no default: the range's highest
    EXPECT_EQ(videoCompression(formats[2]), QStringLiteral("YUV"));

    EXPECT_EQ(formats[3].kind, PixelKind::OtherUncompressed);
    EXPECT_EQ(videoCompression(formats[3]), QStringLiteral("YUV"));
    EXPECT_TRUE(formats[3].frameRateRanges.empty()); // no intervals at all
    EXPECT_EQ(highestRateOfFirstRange(formats[3]), 0.0);

    EXPECT_TRUE(captureFormatsFromUvc(nullptr, &defaultIndex).empty());
    // A null list resets the index instead of leaving the 1 from the first call.
    EXPECT_EQ(defaultIndex, 0);
}

// A camera whose first format (its default) is one the frame path cannot decode starts in the
// first format it can decode.
TEST(UvcFormatListTest, AnUndecodableDefaultGivesWayToTheFirstDecodableFormat) {
    Descriptors d;
    uvc_format_desc_t h264{};
    uvc_frame_desc_t h264Frame{};
    h264.bDescriptorSubtype = UVC_VS_FORMAT_FRAME_BASED;
    std::memcpy(h264.guidFormat, "H264\0\0\x10\0\x80\0\0\xaa\0\x38\x9b\x71", 16);
    h264.bDefaultFrameIndex = 1;
    h264.frame_descs = &h264Frame;
    h264.next = &d.nv12;
    Descriptors::frame(h264Frame, 1, 1920, 1080, 333333);
    d.nv12.next = &d.yuyv;
    d.yuyv.next = &d.mjpeg;
    // This link still leads to YUYV and would make the new chain circular. The order is now H.264,
    // NV12, YUYV and the two MJPEG frames, five formats in all.
    d.mjpeg.next = nullptr;
    d.nv12.bDefaultFrameIndex = 1;

    int defaultIndex = -1;
    const auto formats = captureFormatsFromUvc(&h264, &defaultIndex);
    ASSERT_EQ(formats.size(), 5u);
    EXPECT_EQ(formats[0].kind, PixelKind::OtherCompressed);
    EXPECT_EQ(formats[1].kind, PixelKind::OtherUncompressed);
    EXPECT_EQ(defaultIndex, 2); // the YUYV format, first of those that decode
    EXPECT_EQ(formats[2].kind, PixelKind::Yuyv);

    // Starting at NV12 leaves out the H.264 entry, so YUYV moves from position 2 to 1.
    EXPECT_EQ(captureFormatsFromUvc(&d.nv12, &defaultIndex).size(), 4u);
    EXPECT_EQ(defaultIndex, 1);
}

} // namespace
} // namespace kelvarion

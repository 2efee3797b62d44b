/*
 * Tests the synthetic camera that stands behind the other capture tests. SyntheticPattern draws
 * numbered frames with a time code and a moving square, and SyntheticCaptureDevice streams them to
 * a callback, either when deliverFrames asks for them or from a pacer. The tests check the
 * pictures, the rules for changing formats, the numbering of frames and how streaming ends.
 */
#include "capture/frame_decoder.h"
#include "sim/synthetic_capture_device.h"
#include "sim/synthetic_video.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace kelvarion::sim {
namespace {

TEST(SyntheticVideoTest, TimeCodeOfAFrame) {
    struct Case {
        std::uint64_t frame;
        const char* code;
    };
    // The code counts 30 frames a second: 30 * 3661 + 5 is 3661 seconds, or 1:01:01, and 5 frames.
    // At 100 hours the two-digit hour field wraps to zero.
    for (const Case& c : std::vector<Case>{{0, "00:00:00:00"},
                                           {29, "00:00:00:29"},
                                           {30, "00:00:01:00"},
                                           {30 * 3661 + 5, "01:01:01:05"},
                                           {30ull * 3600 * 100, "00:00:00:00"}}) {
        EXPECT_EQ(SyntheticPattern::timeCode(c.frame), c.code) << c.frame;
    }
}

TEST(SyntheticVideoTest, FramesInEveryStandardSizeMoveAndShowTheTimeCode) {
    FrameDecoder decoder;
    for (const CaptureDeviceFormat& format : SyntheticVideoOptions::standardFormats()) {
        SCOPED_TRACE(std::to_string(format.width) + "x" + std::to_string(format.height));
        SyntheticPattern pattern(format.width, format.height);
        const auto yuyv = pattern.yuyv(12);
        // YUYV takes two bytes for each pixel. The size is checked for the formats of both kinds,
        // the decoding only for MJPEG.
        ASSERT_EQ(yuyv.size(), std::size_t(format.width) * std::size_t(format.height) * 2);
        if (format.kind != PixelKind::Mjpeg)
            continue;
        const auto jpeg = pattern.jpeg(12);
        const QImage picture = decoder.decodeJpeg(
            QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size())));
        ASSERT_EQ(picture.size(), QSize(format.width, format.height));
        // The time code box is black with white digits.
        const auto box = pattern.timeCodeBox();
        int bright = 0, dark = 0;
        for (int y = box.y; y < box.y + box.height; y += 2)
            for (int x = box.x; x < box.x + box.width; x += 2)
                (qGray(picture.pixel(x, y)) > 200 ? bright : dark) += 1;
        // With the next check this puts the white digits between about a tenth and half of the
        // samples, so a blank or an inverted box fails.
        EXPECT_GT(bright, dark / 10);
        EXPECT_GT(dark, bright);
        // The square moves from one frame to the next.
        EXPECT_NE(pattern.squareBox(12).x, pattern.squareBox(13).x);
    }
    EXPECT_NE(syntheticFrameYuyv(1, 64, 48), syntheticFrameYuyv(2, 64, 48));
    // YUYV stores pixels in pairs that share their colour, so an odd width gives no frame.
    EXPECT_TRUE(syntheticFrameYuyv(1, 63, 48).empty());
    EXPECT_TRUE(syntheticFrameJpeg(1, 0, 48).empty());
}

TEST(SyntheticVideoTest, DeviceStreamsItsActiveFormatAndScriptedFailures) {
    SyntheticVideoOptions options;
    options.activeFormat = 5; // YUV 640 x 480
    SyntheticCaptureDevice device(QStringLiteral("id"), QStringLiteral("name"), options);
    std::vector<RawFramePtr> frames;
    EXPECT_EQ(device.deliverFrames(1), 0); // not streaming
    ASSERT_TRUE(device.startStreaming([&](RawFramePtr f) { frames.push_back(std::move(f)); }));
    EXPECT_EQ(device.deliverFrames(2), 2);
    // The format may change while streaming, but only under the lock. The refused 42 leaves format
    // 0 in force, and after unlocking even the valid index 1 is refused.
    ASSERT_TRUE(device.lockForConfiguration());
    EXPECT_TRUE(device.setActiveFormat(0));
    EXPECT_FALSE(device.setActiveFormat(42));
    device.unlockForConfiguration();
    EXPECT_FALSE(device.setActiveFormat(1)); // not locked
    EXPECT_EQ(device.deliverFrames(1), 1);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0]->kind, PixelKind::Yuyv);
    EXPECT_EQ(frames[0]->bytes.size(), 640 * 480 * 2);
    EXPECT_EQ(frames[2]->kind, PixelKind::Mjpeg);
    // The numbering runs on through the format change: 0 and 1 are YUV, 2 is MJPEG.
    EXPECT_EQ(frames[2]->sequence, 2u);
    // Ends the stream without a call to stopStreaming.
    device.unplug();
    EXPECT_FALSE(device.isConnected());
    EXPECT_FALSE(device.isStreaming());
    EXPECT_FALSE(device.openForCapture());
    EXPECT_FALSE(device.lockForConfiguration());
}

// The pacer cannot keep up with 400 frames a second at 1280 x 960; a stop still waits for at most
// the frame being encoded, and the frames delivered are numbered without a gap.
TEST(SyntheticVideoTest, StopIsPromptWhileThePacerEncodes) {
    SyntheticVideoOptions options;
    options.activeFormat = 1; // MJPEG 1280 x 960
    options.formats[1].defaultFrameRate = 400;
    options.paced = true;
    SyntheticCaptureDevice device(QStringLiteral("id"), QStringLiteral("name"), options);
    std::mutex mutex;
    std::vector<std::uint64_t> sequences;
    ASSERT_TRUE(device.startStreaming([&](RawFramePtr f) {
        // The pacer calls back from its own thread, so the vector needs the mutex.
        std::lock_guard lock(mutex);
        sequences.push_back(f->sequence);
    }));
    // The deadline makes a stream that never delivers fail the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (device.framesDelivered() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(device.framesDelivered(), 3u);
    const auto start = std::chrono::steady_clock::now();
    device.stopStreaming();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_FALSE(device.isStreaming());
    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < sequences.size(); ++i)
        EXPECT_EQ(sequences[i], i);
}

} // namespace
} // namespace kelvarion::sim

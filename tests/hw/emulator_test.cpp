// The camera emulator's own parts, without a kernel: wire format, descriptors, payloads.
#include "button_file_responder.h"
#include "camera_model.h"
#include "camera_profile.h"
#include "capture/frame_decoder.h"
#include "emulated_camera.h"
#include "faulty_responder.h"
#include "silent_responder.h"
#include "synthetic_frame_source.h"
#include "time_code_reader.h"
#include "usbip_protocol.h"
#include "uvc_descriptors.h"
#include "uvc_streamer.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kelvarion::emu {
namespace {

using namespace std::chrono_literals;

// Gathers the URBs that a streamer or camera completes, from whichever thread. complete() appends
// and wakes waitFor() under one mutex, and urbs() hands out a copy so that the caller can examine
// it without the lock.
class CollectingSink final : public UrbSink {
public:
    void complete(const usbip::Urb& urb) override {
        std::lock_guard lock(mutex_);
        urbs_.push_back(urb);
        changed_.notify_all();
    }
    // Returns false if fewer than count URBs arrive within ten seconds. More than count also
    // satisfies it, so a test that needs an exact number has to check the size itself.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return urbs_.size() >= count; });
    }
    std::vector<usbip::Urb> urbs() {
        std::lock_guard lock(mutex_);
        return urbs_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<usbip::Urb> urbs_;
};

// A source with predictable content: byte i of frame n is n * 31 + i modulo 256, so successive
// frames differ and a test can produce the expected frame again. It ignores the format and the
// dimensions; the size is fixed at construction.
class CountingSource final : public FrameSource {
public:
    explicit CountingSource(std::size_t size)
        : size_(size) {}
    std::vector<std::uint8_t> frame(PixelFormat, std::uint16_t, std::uint16_t,
                                    std::uint64_t n) override {
        std::vector<std::uint8_t> f(size_);
        for (std::size_t i = 0; i < f.size(); ++i) {
            f[i] = static_cast<std::uint8_t>(n * 31 + i);
        }
        return f;
    }

private:
    std::size_t size_;
};

// Builds an IN transfer on endpoint 1; without packets it stands for a bulk URB. Packet i gets the
// slot at i * packetLength, so length must cover packets * packetLength: 24 bytes with three
// packets of 8 give the offsets 0, 8 and 16.
usbip::Urb inUrb(std::uint32_t seqnum, std::uint32_t length, int packets = 0,
                 std::uint32_t packetLength = 0) {
    usbip::Urb urb;
    urb.seqnum = seqnum;
    urb.direction = usbip::kDirIn;
    urb.endpoint = 1;
    urb.bufferLength = length;
    for (int i = 0; i < packets; ++i) {
        urb.isoPackets.push_back(
            {static_cast<std::uint32_t>(i) * packetLength, packetLength, 0, 0});
    }
    urb.numberOfPackets = packets;
    urb.data.resize(length);
    return urb;
}

// Sends SET_CUR for the commit control (selector 0x02 in the high byte of the value) to interface
// 1. Format and frame are descriptor numbers, which count from 1. A failed ASSERT leaves only this
// helper, so the calling test goes on after it.
void commit(UvcStreamer& streamer, std::uint8_t format, std::uint8_t frame) {
    std::array<std::uint8_t, UvcStreamer::kProbeSize> probe{};
    probe[2] = format;
    probe[3] = frame;
    ASSERT_EQ(streamer.request({0x21, 0x01, 0x0200, 0x0001}, probe), 0);
}

// The payloads of completed URBs as (header byte 1, data) pairs.
std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>>
payloads(const std::vector<usbip::Urb>& urbs) {
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> out;
    // Leaves out empty payloads, such as unused isochronous packets. The first byte is the header
    // length, so the data starts at p + p[0].
    const auto take = [&](const std::uint8_t* p, std::size_t n) {
        if (n == 0) {
            return;
        }
        EXPECT_EQ(p[0], 2) << "header length";
        out.emplace_back(p[1], std::vector<std::uint8_t>(p + p[0], p + n));
    };
    for (const usbip::Urb& u : urbs) {
        if (u.isIso()) {
            for (const usbip::IsoPacket& pk : u.isoPackets) {
                // Short packets leave gaps in the buffer, so each one is read at its own offset
                // and not as one run of bytes.
                take(u.data.data() + pk.offset, pk.actualLength);
            }
        } else {
            take(u.data.data(), u.actualLength);
        }
    }
    return out;
}

TEST(UsbipProtocol, RetSubmitPacksIsochronousPacketsBackToBack) {
    usbip::Urb urb = inUrb(7, 24, 3, 8);
    for (std::size_t i = 0; i < urb.data.size(); ++i) {
        urb.data[i] = static_cast<std::uint8_t>(i);
    }
    // The 8-byte slots hold the bytes 0 to 23, and the packets report 3, 0 and 5 bytes. The wire
    // must therefore carry 0 to 2 and 16 to 20, 8 bytes in all, without the unused ends of the
    // slots.
    urb.isoPackets[0].actualLength = 3;
    urb.isoPackets[2].actualLength = 5;
    const std::vector<std::uint8_t> wire = usbip::encodeRetSubmit(urb);
    ASSERT_EQ(wire.size(), usbip::kUrbHeaderSize + 8 + 3 * usbip::kIsoDescriptorSize);
    EXPECT_EQ(usbip::readU32(wire, 0), usbip::kRetSubmit);
    EXPECT_EQ(usbip::readU32(wire, 4), 7u);
    EXPECT_EQ(usbip::readU32(wire, 24), 8u); // actual length: the packets' sum
    EXPECT_EQ(usbip::readU32(wire, 32), 3u); // number of packets
    const std::vector<std::uint8_t> data(wire.begin() + 48, wire.begin() + 56);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0, 1, 2, 16, 17, 18, 19, 20}));
    // The packet descriptors follow the 48-byte header and the 8 data bytes, so they start at 56.
    const std::size_t third = 56 + 2 * usbip::kIsoDescriptorSize;
    // The offset remains that of the host's buffer, 16, although the packet's data lies at 3 in
    // the packed block; the receiver needs it to spread the packets out again.
    EXPECT_EQ(usbip::readU32(wire, third), 16u);    // offset
    EXPECT_EQ(usbip::readU32(wire, third + 4), 8u); // length
    EXPECT_EQ(usbip::readU32(wire, third + 8), 5u); // actual length
}

TEST(UsbipProtocol, ImportReplyCarriesTheDeviceOrARefusal) {
    usbip::DeviceRecord record;
    record.busId = "1-1";
    record.busNumber = 1;
    record.deviceNumber = 2;
    record.vendorId = 0xCAFE;
    record.productId = 0x09E0;
    usbip::DeviceRecord decoded;
    ASSERT_TRUE(usbip::decodeImportReply(usbip::encodeImportReply(&record), decoded));
    EXPECT_EQ(decoded.busId, "1-1");
    // The bus number fills the upper 16 bits and the device number the lower ones.
    EXPECT_EQ(decoded.devId(), 0x00010002u);
    EXPECT_EQ(decoded.vendorId, 0xCAFE);
    EXPECT_EQ(decoded.productId, 0x09E0);
    // A null record is encoded as a refusal, which the decoder reports as false.
    EXPECT_FALSE(usbip::decodeImportReply(usbip::encodeImportReply(nullptr), decoded));
}

// Walks a configuration descriptor: every length adds up, and the class-specific totals match.
TEST(UvcDescriptors, ConfigurationIsConsistentForBothEndpointKinds) {
    for (TransferKind kind : {TransferKind::Bulk, TransferKind::Isochronous}) {
        const CameraProfile profile = defaultCameraProfile(kind);
        const std::vector<std::uint8_t> c = UvcDescriptors(profile).configuration();
        ASSERT_EQ(c[2] | c[3] << 8, static_cast<int>(c.size()));
        std::vector<int> units;
        std::size_t vcHeader = 0, vsHeader = 0, vcEnd = 0, formats = 0;
        int alternates = 0, isoPacket = 0, bulkEndpoints = 0;
        for (std::size_t at = 0; at < c.size(); at += c[at]) {
            // Each descriptor's first byte is also the step to the next one, so both checks come
            // before anything else is read: a length of 0 would loop for ever, and one that is too
            // long would lead past the end of the vector.
            ASSERT_GE(c[at], 2u) << "zero-length descriptor at " << at;
            ASSERT_LE(at + c[at], c.size());
            const std::uint8_t type = c[at + 1];
            const std::uint8_t sub = c[at + 2];
            if (type == 0x04) {
                // Counts the alternate settings of interface 1 other than 0; isochronous streaming
                // has one, bulk has none.
                alternates += c[at + 2] == 1 && c[at + 3] > 0 ? 1 : 0;
                // The first descriptor of interface 1 divides the walk, because class-specific
                // subtypes depend on the interface: 0x06 is an extension unit before this point
                // and an MJPEG format after it.
                if (c[at + 2] == 1 && vcEnd == 0) {
                    vcEnd = at;
                }
            } else if (type == 0x24 && vcEnd == 0 && sub == 0x01) {
                vcHeader = at;
            } else if (type == 0x24 && vcEnd == 0 && sub == 0x06) {
                units.push_back(c[at + 3]);
            } else if (type == 0x24 && vcEnd != 0 && sub == 0x01) {
                vsHeader = at;
            } else if (type == 0x24 && vcEnd != 0 && (sub == 0x04 || sub == 0x06)) {
                ++formats;
            } else if (type == 0x05) {
                // The low two bits of the attributes give the transfer type, 1 being isochronous.
                // Any other endpoint counts as bulk, so an interrupt endpoint would upset the
                // count of one expected below.
                if ((c[at + 3] & 3) == 1) {
                    isoPacket = c[at + 4] | c[at + 5] << 8;
                } else {
                    ++bulkEndpoints;
                }
            }
        }
        EXPECT_EQ(units, (std::vector<int>{2, 3, 4}));
        // The control header's total covers the header itself and everything up to interface 1, so
        // adding a unit must change this total too.
        EXPECT_EQ(c[vcHeader + 5] | c[vcHeader + 6] << 8, static_cast<int>(vcEnd - vcHeader));
        EXPECT_EQ(formats, profile.formats.size());
        EXPECT_EQ(c[vsHeader + 3], profile.formats.size());
        if (kind == TransferKind::Bulk) {
            EXPECT_EQ(bulkEndpoints, 1);
            EXPECT_EQ(alternates, 0);
        } else {
            EXPECT_EQ(alternates, 1);
            // Bits 0 to 10 hold the 1024 bytes, and bits 11 and 12 hold the 2 additional
            // transactions.
            EXPECT_EQ(isoPacket, 0x1400); // three 1024-byte transactions per microframe
        }
    }
}

TEST(UvcStreamer, ProbeIsNormalisedAndReportsTheSizesTheHostNeeds) {
    const CameraProfile profile = defaultCameraProfile(TransferKind::Bulk);
    CountingSource source(10);
    UvcStreamer streamer(profile, source);
    std::array<std::uint8_t, UvcStreamer::kProbeSize> probe{};
    probe[2] = 2; // YUV
    probe[3] = 9; // no such frame
    // The request succeeds although frame 9 does not exist. The correction shows only when the
    // probe is read back, where the frame has become 1.
    ASSERT_EQ(streamer.request({0x21, 0x01, 0x0100, 0x0001}, probe), 0);
    std::array<std::uint8_t, UvcStreamer::kProbeSize> answer{};
    ASSERT_EQ(streamer.request({0xA1, 0x81, 0x0100, 0x0001}, answer), 0);
    EXPECT_EQ(answer[2], 2);
    EXPECT_EQ(answer[3], 1);
    const auto le32 = [&](std::size_t at) {
        return answer[at] | answer[at + 1] << 8 | answer[at + 2] << 16 | answer[at + 3] << 24;
    };
    // Format number 2 is formats[1], since descriptor numbers count from 1. In the answer, offset
    // 4 holds the frame interval, 18 the largest frame size, with two bytes a pixel for YUV, and
    // 22 the largest payload.
    const FrameSpec& first = profile.formats[1].frames[0];
    EXPECT_EQ(le32(4), static_cast<int>(first.intervals.front()));
    EXPECT_EQ(le32(18), first.width * first.height * 2);
    EXPECT_EQ(le32(22), static_cast<int>(profile.bulkPayloadBytes));
    EXPECT_NE(streamer.request({0xA1, 0x81, 0x0300, 0x0001}, answer), 0) << "unknown selector";
}

TEST(UvcStreamer, BulkPayloadsCarryEachFrameWithEndOfFrameAndToggledFrameId) {
    const CameraProfile profile = defaultCameraProfile(TransferKind::Bulk);
    CountingSource source(2500);
    UvcStreamer streamer(profile, source);
    CollectingSink sink;
    streamer.start(sink);
    commit(streamer, 1, 3);
    // A 1000-byte URB carries 998 data bytes after its 2-byte header, so a frame of 2500 bytes
    // takes three: 998 + 998 + 504. Six URBs hold exactly two frames.
    for (std::uint32_t i = 0; i < 6; ++i) {
        streamer.submit(inUrb(i + 1, 1000));
    }
    ASSERT_TRUE(sink.waitFor(6));
    streamer.stop();
    const auto p = payloads(sink.urbs());
    ASSERT_EQ(p.size(), 6u);
    std::vector<std::uint8_t> first;
    for (int i = 0; i < 3; ++i) {
        // Bit 0 of the flag byte is the frame id, which stays the same within a frame; bit 1 marks
        // the end of the frame.
        EXPECT_EQ(p[i].first & 0x01, 0) << "frame id of the first frame";
        EXPECT_EQ((p[i].first & 0x02) != 0, i == 2) << "end of frame only on the last payload";
        first.insert(first.end(), p[i].second.begin(), p[i].second.end());
    }
    // The source ignores format and size, so it can produce frame 0 again for comparison with the
    // three joined payloads.
    EXPECT_EQ(first, source.frame(PixelFormat::Mjpeg, 0, 0, 0));
    EXPECT_EQ(p[3].first & 0x01, 1) << "the next frame toggles the frame id";
}

TEST(UvcStreamer, IsochronousPacketsEndTheFrameAndLeaveTheRestEmpty) {
    const CameraProfile profile = defaultCameraProfile(TransferKind::Isochronous);
    CountingSource source(250);
    UvcStreamer streamer(profile, source);
    CollectingSink sink;
    streamer.start(sink);
    commit(streamer, 1, 3);
    // On an isochronous endpoint the host selects the alternate setting that has bandwidth after
    // the commit; the bulk tests have no such step.
    streamer.setAlternateSetting(1);
    streamer.submit(inUrb(1, 400, 4, 100));
    ASSERT_TRUE(sink.waitFor(1));
    streamer.stop();
    const usbip::Urb urb = sink.urbs().front();
    ASSERT_EQ(urb.isoPackets.size(), 4u);
    EXPECT_EQ(urb.isoPackets[0].actualLength, 100u);
    EXPECT_EQ(urb.isoPackets[1].actualLength, 100u);
    // Each 100-byte packet carries 98 data bytes, so two packets take 196 of the 250. The third
    // holds the other 54 and its header, 56 bytes, and the next frame does not begin in the
    // fourth.
    EXPECT_EQ(urb.isoPackets[2].actualLength, 2u + 250 - 196);
    EXPECT_EQ(urb.isoPackets[3].actualLength, 0u);
    EXPECT_NE(urb.data[urb.isoPackets[2].offset + 1] & 0x02, 0) << "end of frame";
}

TEST(UvcStreamer, UnlinkDropsOnlyUrbsThatAreStillPending) {
    const CameraProfile profile = defaultCameraProfile(TransferKind::Bulk);
    CountingSource source(100);
    UvcStreamer streamer(profile, source);
    CollectingSink sink;
    streamer.start(sink);
    // Both URBs are submitted before the commit, so they must wait. That makes the unlink of the
    // second one predictable instead of a race with the stream.
    streamer.submit(inUrb(1, 1000));
    streamer.submit(inUrb(2, 1000));
    EXPECT_TRUE(streamer.unlink(2)) << "not streaming yet: the URB is pending";
    commit(streamer, 1, 3);
    ASSERT_TRUE(sink.waitFor(1));
    EXPECT_FALSE(streamer.unlink(1)) << "already completed";
    streamer.stop();
    // The scan follows the stop, so it also covers whatever was completed while the streamer was
    // stopping.
    for (const usbip::Urb& u : sink.urbs()) {
        EXPECT_NE(u.seqnum, 2u) << "an unlinked URB was completed";
    }
}

TEST(SyntheticFrameSource, FramesDecodeAndTheirTimeCodeReadsBack) {
    SyntheticFrameSource source;
    FrameDecoder decoder;
    for (auto [w, h] : {std::pair{320, 240}, std::pair{640, 480}}) {
        // A reader is made for one picture size, so each size gets its own.
        const TimeCodeReader reader(w, h);
        for (std::uint64_t n : {0u, 7u, 29u, 30u, 1234u, 108000u}) {
            const auto jpeg = source.frame(PixelFormat::Mjpeg, static_cast<std::uint16_t>(w),
                                           static_cast<std::uint16_t>(h), n);
            const QImage image = decoder.decodeJpeg(
                QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size())));
            ASSERT_EQ(image.size(), QSize(w, h)) << w << "x" << h << " frame " << n;
            // The reader sees the picture only through this callback, so the same code reads a
            // decoded JPEG here and raw YUYV bytes below.
            EXPECT_EQ(reader.read([&](int x, int y) { return qGray(image.pixel(x, y)); }),
                      static_cast<std::int64_t>(n))
                << w << "x" << h;
        }
    }
    const auto yuyv = source.frame(PixelFormat::Yuyv, 320, 240, 513);
    ASSERT_EQ(yuyv.size(), 320u * 240 * 2);
    // YUYV has two bytes a pixel with the luma first, so the luma of (x, y) lies at (y * 320 + x)
    // * 2 and nothing needs decoding.
    EXPECT_EQ(TimeCodeReader(320, 240).read([&](int x, int y) { return yuyv[(y * 320 + x) * 2]; }),
              513);
}

// Answers with success and 0x11 in every byte, so that any deviation a test sees comes from the
// responder wrapped around it.
class FixedAnswer final : public sim::ControlResponder {
public:
    int handle(const ControlRequest&, std::span<std::uint8_t> data) override {
        std::fill(data.begin(), data.end(), 0x11);
        return usbstatus::kSuccess;
    }
};

TEST(FaultyResponder, ChangesOnlyTheLastByteOfExtensionUnitReads) {
    FaultyResponder faulty(std::make_unique<FixedAnswer>());
    std::array<std::uint8_t, 2> data{};
    // A class read of unit 4 on interface 0. Its last byte turns from 0x11 into 0x4b, while the
    // status and the first byte give no hint of the change.
    faulty.handle({0xA1, 0x81, 0x0400, 0x0400}, data);
    EXPECT_EQ(data, (std::array<std::uint8_t, 2>{0x11, 0x11 ^ 0x5a}));
    // A vendor read of the device itself passes unchanged. The buffer still holds the altered
    // byte, so 0x11 in last place also shows that it was written anew.
    faulty.handle({0xC1, 0x00, 0x1005, 0x0000}, data);
    EXPECT_EQ(data, (std::array<std::uint8_t, 2>{0x11, 0x11})) << "GPIO reads stay right";
}

// The rig's hung camera: after its answered requests a control URB gets no RET_SUBMIT; the
// host's unlink at its time-out drops it.
TEST(SilentResponder, LeavesRequestsUnansweredUntilTheHostUnlinksThem) {
    const auto control = [](std::uint32_t seqnum) {
        usbip::Urb urb;
        urb.seqnum = seqnum;
        urb.direction = usbip::kDirIn;
        urb.endpoint = 0;
        // Setup fields are little-endian: 0x05, 0x10 is the value 0x1005, and the last pair is a
        // length of 1, which matches bufferLength.
        urb.setup = {0xC1, 0x00, 0x05, 0x10, 0x00, 0x00, 0x01, 0x00}; // GPIO read of 0x1005
        urb.bufferLength = 1;
        return urb;
    };
    CountingSource source(100);
    // The camera takes a factory and not a responder, so a new connection can begin with a fresh
    // count of requests. The 1 is the number of requests answered before the silence.
    EmulatedCamera camera(
        defaultCameraProfile(TransferKind::Bulk),
        [] { return std::make_unique<SilentResponder>(std::make_unique<FixedAnswer>(), 1); },
        source, false);
    CollectingSink sink;
    camera.connected(sink);
    camera.submit(control(1));
    camera.submit(control(2));
    camera.submit(control(3));
    // Nothing waits here, so the test relies on control requests being answered within submit().
    ASSERT_EQ(sink.urbs().size(), 1u);
    EXPECT_EQ(sink.urbs()[0].seqnum, 1u);
    EXPECT_EQ(sink.urbs()[0].actualLength, 1u);
    EXPECT_EQ(sink.urbs()[0].data[0], 0x11);
    EXPECT_FALSE(camera.unlink(1)) << "answered";
    EXPECT_TRUE(camera.unlink(2));
    EXPECT_FALSE(camera.unlink(2)) << "dropped already";
    camera.disconnected();
    // URB 3 was never unlinked; disconnecting must drop it without completing it.
    EXPECT_EQ(sink.urbs().size(), 1u);
    camera.connected(sink); // plugged in again: the camera answers
    camera.submit(control(4));
    EXPECT_EQ(sink.urbs().size(), 2u);
    camera.disconnected();
}

TEST(ButtonFileResponder, TheButtonIsHeldWhileTheFileExists) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("button"));
    ButtonFileResponder camera(makeCameraModel(0x09E0), path.toStdString());
    // The bridge register that the product's scheme reads the button from.
    const auto pressed = [&] {
        // A read takes two requests on the same selector: SET_CUR chooses the register and GET_CUR
        // fetches its value. Bit 0x10 of the first byte is the button.
        std::array<std::uint8_t, 3> select{0x08, 0x06, 0x02};
        camera.handle({0x21, 0x01, 0x0A00, 0x0400}, select);
        std::array<std::uint8_t, 2> value{};
        camera.handle({0xA1, 0x81, 0x0A00, 0x0400}, value);
        return (value[0] & 0x10) != 0;
    };
    EXPECT_FALSE(pressed());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file stays empty, since its existence alone counts. The same responder must follow both
    // its creation and its removal, so the state cannot be fixed at construction.
    file.close();
    EXPECT_TRUE(pressed());
    ASSERT_TRUE(file.remove());
    EXPECT_FALSE(pressed());
}

} // namespace
} // namespace kelvarion::emu

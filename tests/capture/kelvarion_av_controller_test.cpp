/*
 * Tests how the controller picks a video device for a USB record, lists and changes its formats,
 * and gives the device up on unplug or close. A test puts synthetic devices into a provider,
 * builds a CaptureSystem over it or uses the fixture's, and makes the controller from a record;
 * the device is chosen in the constructor. setMicroscopeView then starts the stream, and frames
 * and recording notifications end up in recorderLog. What is posted from another thread is handled
 * only once the main thread spins its event loop.
 */
#include "platform/revision.h"
#include "platform/system_log.h"
#include "support/capture_engine_fixture.h"

namespace kelvarion::testing {
namespace {

using sim::SyntheticVideoOptions;

class AVControllerTest : public CaptureEngineTest {};

const QString kVideoFormatIndex = QString::fromLatin1(names::kVideoFormatIndex);
const QString kWidth = QString::fromLatin1(names::kResolutionWidth);
const QString kHeight = QString::fromLatin1(names::kResolutionHeight);
const QString kCompression = QString::fromLatin1(names::kVideoCompression);
const QString kFps = QString::fromLatin1(names::kVideoFps);

// The record of a camera that is not there; its identifiers are what the test devices carry.
constexpr std::uint32_t kLocation = 0x01200000;
constexpr int kVendor = 0x1234;
constexpr int kProduct = 0x09e0;
// Built by the function, so the exact-match cases follow its format. The literals below spell an
// id as eight hex digits of location, four of vendor and four of product.
const QString kExactId = captureDeviceUniqueId(kLocation, kVendor, kProduct);
// Shares only the vendor 1234 with the record; the product 5678 differs, so this id is expected
// not to match at all.
const QString kPartialOnly = QStringLiteral("0x0ff0000012345678"); // another location
// Vendor 1234 and product 09e0 agree with the record but the location does not, which makes this a
// partial match.
const QString kSameCameraElsewhere = QStringLiteral("0x02100000123409e0");

TEST_F(AVControllerTest, DeviceChoiceFollowsExactThenPartialMatch) {
    struct Case {
        const char* name;
        std::vector<QString> ids;
        // Position used before a switch, or -1 at start-up. It matters only when no exact match is
        // found.
        qint64 currentAVIndex;
        qint64 expected;
    };
    const QString other = QStringLiteral("0x0110000099990001");
    // The third and fourth cases hold the same list, with partial matches at 0 and 2. At start-up
    // the later one, 2, wins; with old index 2 that position is passed over and 0 is left. In the
    // second case the exact match at 1 is taken although 1 is also the old index.
    const std::vector<Case> cases{
        {"two exact matches: the later one", {kExactId, other, kExactId}, -1, 2},
        {"an exact match ignores the old index", {kSameCameraElsewhere, kExactId}, 1, 1},
        {"two partial matches at start-up: the later one",
         {kSameCameraElsewhere, other, QStringLiteral("0x03100000123409e0")},
         -1,
         2},
        {"at a switch the old position is passed over",
         {kSameCameraElsewhere, other, QStringLiteral("0x03100000123409e0")},
         2,
         0},
        {"vendor and product of another camera", {other, kPartialOnly}, -1, -1},
        {"no devices", {}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the system and the controller built on it, so it is destroyed after
        // both. A new provider for each case also makes positions start at 0 again.
        sim::SyntheticCaptureDeviceProvider devices;
        for (const QString& id : c.ids)
            devices.addDevice(id, QStringLiteral("camera"));
        CaptureSystem capture(devices);
        KelvarionAVController controller(deviceRecord(kLocation, kVendor, kProduct),
                                         c.currentAVIndex, capture);
        EXPECT_EQ(controller.currentVideoDeviceIndex(), c.expected);
        if (c.expected >= 0) {
            ASSERT_TRUE(controller.selectedVideoDevice());
            // Compares the device itself and not its id: in the first case positions 0 and 2 carry
            // the same id.
            EXPECT_EQ(controller.selectedVideoDevice(),
                      controller.videoDevices()[std::size_t(c.expected)]);
            EXPECT_TRUE(controller.getVideoFormats().has_value());
        } else {
            // Still made, without an input: the set-up reports "Error Initializing Video".
            EXPECT_FALSE(controller.selectedVideoDevice());
            EXPECT_FALSE(controller.getVideoFormats().has_value());
            EXPECT_FALSE(controller.getCurrentFormat().has_value());
        }
        // Also reached by the cases that found no device, so closing has to work with nothing
        // selected.
        controller.closeVideoDevice();
    }
}

TEST_F(AVControllerTest, CameraOnTheSimulatedBusIsFoundByItsUsbRecord) {
    UsbDeviceInfo info;
    // camera() fills in the USB record through its last argument. The controller gets only that
    // record, so it finds the video only if both sides form the same id.
    auto video = camera(0x09e0, 3, {}, &info);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->uniqueID(), captureDeviceUniqueId(info.locationId(), info.vendorId, 0x09e0));
    KelvarionAVController controller(recordOf(info), -1, system);
    EXPECT_EQ(controller.selectedVideoDevice(), video);
    EXPECT_EQ(controller.currentVideoDeviceIndex(), 0);
}

// Two identical cameras on ports 1 and 17 (one nibble apart from looking the same): each record
// gets the video of its own camera, as its lighting gets its own control channel.
TEST_F(AVControllerTest, IdenticalCamerasOnPortsSixteenApartKeepTheirOwnVideo) {
    UsbDeviceInfo first, seventeenth;
    auto firstVideo = camera(0x09e0, 1, {}, &first);
    // 17 is 0x11, whose low nibble is 1, the same as port 1. An id that kept one nibble of the
    // port would be equal for both cameras.
    auto seventeenthVideo = camera(0x09e0, 17, {}, &seventeenth);
    ASSERT_TRUE(firstVideo && seventeenthVideo);
    for (const auto& [info, video] :
         {std::pair{first, firstVideo}, std::pair{seventeenth, seventeenthVideo}}) {
        // The record of port 1 is the telling one: with equal ids the later match would win, and
        // it would get the video of port 17.
        KelvarionAVController controller(recordOf(info), -1, system);
        EXPECT_EQ(controller.selectedVideoDevice(), video) << std::hex << info.locationId();
        controller.closeVideoDevice();
    }
}

TEST_F(AVControllerTest, ProductFormatFilterAndTheEarlierRevision) {
    const std::vector<CaptureDeviceFormat> formats{makeFormat(PixelKind::Mjpeg, 640, 480),
                                                   makeFormat(PixelKind::Mjpeg, 1280, 960),
                                                   makeFormat(PixelKind::Yuyv, 2560, 1920)};
    struct Case {
        int product;
        Revision revision;
        std::vector<qint64> indexes;
    };
    // Under the current revision 0x9F0 and 0x9F7 lose the 640 x 480 format at position 0, while
    // 0x9F8 and 0x9E7 keep it. 0x9F3 lies between the two filtered products, so its full list
    // comes from the earlier revision. The numbers are positions in the device's own list, which
    // is why a filtered list starts at 1.
    const std::vector<Case> cases{{0x9F0, Revision::Current, {1, 2}},
                                  {0x9F7, Revision::Current, {1, 2}},
                                  {0x9F8, Revision::Current, {0, 1, 2}},
                                  {0x9E7, Revision::Current, {0, 1, 2}},
                                  {0x9F3, Revision::Earlier, {0, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("product %1").arg(c.product, 0, 16).toStdString());
        // Lives to the end of the loop body, so it covers both the making of the controller and
        // the listing of the formats.
        ScopedRevision revision(c.revision);
        // The id has to carry the product of the case, as the record does; otherwise the device
        // would not match and there would be no list to check.
        const QString id = captureDeviceUniqueId(kLocation, kVendor, std::uint16_t(c.product));
        sim::SyntheticCaptureDeviceProvider devices;
        SyntheticVideoOptions options;
        options.formats = formats;
        devices.addDevice(id, QStringLiteral("camera"), options);
        CaptureSystem capture(devices);
        KelvarionAVController controller(deviceRecord(kLocation, kVendor, c.product), -1, capture);
        const auto list = controller.getVideoFormats();
        ASSERT_TRUE(list.has_value());
        std::vector<qint64> indexes;
        // An entry without an index is recorded as -1, which no case expects, so it shows up as a
        // plain mismatch.
        for (const VideoFormat& entry : *list)
            indexes.push_back(entry.index.value_or(-1));
        EXPECT_EQ(indexes, c.indexes);
    }
}

TEST_F(AVControllerTest, AllFormatsFilteredOutGiveAnEmptyListNotNothing) {
    SyntheticVideoOptions options;
    options.formats = {makeFormat(PixelKind::Mjpeg, 640, 480)};
    const QString id = captureDeviceUniqueId(kLocation, kVendor, 0x9F2);
    provider.addDevice(id, QStringLiteral("camera"), options);
    KelvarionAVController controller(deviceRecord(kLocation, kVendor, 0x9F2), -1, system);
    const auto list = controller.getVideoFormats();
    // An empty list means that the device has formats but the product filter dropped them. No
    // value at all is kept for a controller without an input or without a format it can show.
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->empty());
}

TEST_F(AVControllerTest, FormatsCompressionFrameRateAndTheirDictionaries) {
    SyntheticVideoOptions options;
    // The first format has two ranges to show that 30, the top of the first, is reported and not
    // the higher 60 of the second. Positions 1 and 3 hold the kinds that are not listed, which
    // leaves 0, 2 and 4.
    options.formats = {makeFormat(PixelKind::Mjpeg, 1280, 960, {{5, 30}, {60, 60}}),
                       makeFormat(PixelKind::OtherUncompressed, 320, 240, {}),
                       makeFormat(PixelKind::Yuyv, 640, 480, {{15, 15}}),
                       makeFormat(PixelKind::OtherCompressed, 1920, 1080, {{7.5, 7.5}}),
                       makeFormat(PixelKind::Yuyv, 320, 240, {})};
    options.activeFormat = 2;
    provider.addDevice(kExactId, QStringLiteral("camera"), options);
    KelvarionAVController controller(deviceRecord(kLocation, kVendor, kProduct), -1, system);
    const auto list = controller.getVideoFormats();
    ASSERT_TRUE(list.has_value());
    // NV12, H.264 and the like are not listed: the frame path cannot show them. The others keep
    // their position in the device's list.
    ASSERT_EQ(list->size(), 3u);
    const VideoFormat& first = list->at(0);
    EXPECT_EQ(first.index, 0);
    EXPECT_EQ(first.width, 1280);
    EXPECT_EQ(first.height, 960);
    EXPECT_EQ(first.compression, QStringLiteral("MJPEG"));
    EXPECT_FLOAT_EQ(first.fps, 30.0f); // highest of the first range
    EXPECT_EQ(list->at(1).index, 2);
    EXPECT_EQ(list->at(1).compression, QStringLiteral("YUV"));
    EXPECT_EQ(list->at(2).index, 4);
    EXPECT_FLOAT_EQ(list->at(2).fps, 0.0f); // no range

    const auto current = controller.getCurrentFormat();
    ASSERT_TRUE(current.has_value());
    EXPECT_FALSE(current->index.has_value());
    EXPECT_EQ(current->width, 640);
    EXPECT_EQ(current->compression, QStringLiteral("YUV"));

    // The dictionaries the preferences keep: their keys and value types, and back again.
    const QVariantMap stored = current->toDictionary();
    // A QVariantMap returns its keys sorted, so the expected list stands in the order of the key
    // strings. The index key is absent because the current format carries no index.
    EXPECT_EQ(stored.keys(), QStringList({kHeight, kWidth, kCompression, kFps}));
    // A QVariant keeps the type it was made from, so a frame rate stored as double would fail here
    // even with the right number.
    EXPECT_EQ(stored.value(kWidth).typeId(), QMetaType::Int);
    EXPECT_EQ(stored.value(kCompression).typeId(), QMetaType::QString);
    EXPECT_EQ(stored.value(kFps).typeId(), QMetaType::Float);
    EXPECT_EQ(first.toDictionary().value(kVideoFormatIndex).typeId(), QMetaType::LongLong);
    EXPECT_EQ(VideoFormat::fromDictionary(stored), *current);
    EXPECT_EQ(VideoFormat::fromDictionary(first.toDictionary()), first);

    // Position 3 exists in the device's list but is a compressed kind the frame path cannot show,
    // so the active 640 x 480 stays.
    controller.changeVideoFormat(3); // not one to show: nothing happens
    EXPECT_EQ(controller.getCurrentFormat()->width, 640);
}

// A camera whose default format cannot be decoded starts in the first one that can; a camera
// with nothing to show has no formats, which the set-up reports as "Error Initializing Video".
TEST_F(AVControllerTest, UndecodableDefaultFormatsFallBackToADecodableOne) {
    struct Case {
        const char* name;
        std::vector<CaptureDeviceFormat> formats;
        int active;
        int expectedWidth; // 0: no format
    };
    // The fallback takes the first decodable format from the start of the list, not the largest
    // nor the next one after the default: 640 at position 1 in the first case, 800 at position 0
    // in the second. In the third the default can be decoded, so it stays although 800 comes
    // earlier.
    const std::vector<Case> cases{
        {"H.264 default",
         {makeFormat(PixelKind::OtherCompressed, 1920, 1080), makeFormat(PixelKind::Yuyv, 640, 480),
          makeFormat(PixelKind::Mjpeg, 1280, 960)},
         0,
         640},
        {"NV12 default",
         {makeFormat(PixelKind::Mjpeg, 800, 600),
          makeFormat(PixelKind::OtherUncompressed, 1280, 720)},
         1,
         800},
        {"decodable default",
         {makeFormat(PixelKind::Mjpeg, 800, 600), makeFormat(PixelKind::Yuyv, 640, 480)},
         1,
         640},
        {"nothing to show", {makeFormat(PixelKind::OtherCompressed, 1920, 1080)}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SyntheticCaptureDeviceProvider devices;
        SyntheticVideoOptions options;
        options.formats = c.formats;
        options.activeFormat = c.active;
        devices.addDevice(kExactId, QStringLiteral("camera"), options);
        CaptureSystem capture(devices);
        KelvarionAVController controller(deviceRecord(kLocation, kVendor, kProduct), -1, capture);
        if (c.expectedWidth == 0) {
            EXPECT_FALSE(controller.getVideoFormats().has_value());
            continue;
        }
        ASSERT_TRUE(controller.getCurrentFormat().has_value());
        EXPECT_EQ(controller.getCurrentFormat()->width, c.expectedWidth);
        controller.closeVideoDevice();
    }
}

TEST_F(AVControllerTest, FormatChangeAndFailedFormatChange) {
    UsbDeviceInfo info;
    auto video = camera(0x09e0, 1, {}, &info);
    KelvarionAVController controller(recordOf(info), -1, system);
    // Starts the stream even with no view to draw into; without it the frames asked for below
    // would not flow.
    controller.setMicroscopeView(nullptr);

    controller.changeVideoFormat(4);
    EXPECT_EQ(controller.getCurrentFormat()->width, 2592);
    deliver(*video, controller);
    {
        // The recorder's log is shared with the code that delivers frames, so it is read under its
        // mutex. The inner block gives the mutex back before the controller is used again.
        std::lock_guard lock(recorderLog->mutex);
        ASSERT_FALSE(recorderLog->frames.empty());
        EXPECT_EQ(recorderLog->frames.back()->image.width(), 2592);
    }

    // Made after the successful change, so it holds only what the two bad indexes write. They are
    // passed over silently, whereas a failed lock on a real format is logged.
    LogCapture log;
    controller.changeVideoFormat(99); // not a format of the device: nothing happens
    controller.changeVideoFormat(-1);
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(controller.getCurrentFormat()->width, 2592);

    video->setLockFails(true);
    controller.changeVideoFormat(5);
    EXPECT_TRUE(log.contains(QStringLiteral("setting video device format error!")));
    EXPECT_EQ(controller.getCurrentFormat()->width, 2592);
    EXPECT_EQ(controller.getCurrentFormat()->compression, QStringLiteral("MJPEG"));
}

TEST_F(AVControllerTest, UnplugDropsTheInputAndTheFormats) {
    UsbDeviceInfo info;
    auto video = camera(0x09e0, 1, {}, &info);
    KelvarionAVController controller(recordOf(info), -1, system);
    controller.setMicroscopeView(nullptr);
    // Checked first, since the expectation below that streaming has stopped would otherwise prove
    // nothing.
    ASSERT_TRUE(controller.session()->isStreaming());

    // Called on the main thread, so the controller has let go of the device by the time this
    // returns; no event loop is spun before the checks.
    provider.unplug(video);
    EXPECT_FALSE(controller.selectedVideoDevice());
    EXPECT_FALSE(controller.getCurrentFormat().has_value());
    EXPECT_FALSE(controller.getVideoFormats().has_value());
    EXPECT_FALSE(controller.session()->isStreaming());
    EXPECT_TRUE(bus.devices().empty()); // the USB side went with it
    // A camera connected later is never chosen.
    provider.addDevice(video->uniqueID(), QStringLiteral("again"));
    // The new device has the old id and would be an exact match for a new controller. Refreshing
    // updates the list without choosing again.
    controller.refreshDevices();
    EXPECT_FALSE(controller.selectedVideoDevice());
}

TEST_F(AVControllerTest, UnplugWhileStreamingIsNoticedOnTheMainThread) {
    SyntheticVideoOptions options;
    options.unplugAfterFrames = 3;
    UsbDeviceInfo info;
    auto video = camera(0x09e0, 1, options, &info);
    KelvarionAVController controller(recordOf(info), -1, system);
    controller.setMicroscopeView(nullptr);
    EXPECT_EQ(video->deliverFrames(10), 3); // frames stop with the camera
    // The loss is noticed on the main thread, so its event loop has to run before the input is
    // gone.
    ASSERT_TRUE(spinUntil([&] { return !controller.selectedVideoDevice(); }));
    EXPECT_FALSE(controller.getCurrentFormat().has_value());
    // Comes before the lock is taken, so that the three frames sent before the unplug can still
    // reach the log.
    drain(controller);
    std::lock_guard lock(recorderLog->mutex);
    EXPECT_EQ(recorderLog->frames.size(), 3u);
}

TEST_F(AVControllerTest, FailuresOfTheDeviceAreLogged) {
    {
        SCOPED_TRACE("input cannot be made");
        SyntheticVideoOptions options;
        options.openFails = true;
        sim::SyntheticCaptureDeviceProvider devices;
        devices.addDevice(kExactId, QStringLiteral("camera"), options);
        CaptureSystem capture(devices);
        // Capturing starts before the controller is made, because the input error is logged inside
        // the constructor.
        LogCapture log;
        KelvarionAVController controller(deviceRecord(kLocation, kVendor, kProduct), -1, capture);
        EXPECT_TRUE(log.contains(QStringLiteral("new video device input error")));
        // The device stays chosen although its input failed; what is missing are the formats and
        // the still image output.
        EXPECT_EQ(controller.currentVideoDeviceIndex(), 0);
        EXPECT_FALSE(controller.getVideoFormats().has_value());
        EXPECT_EQ(controller.stillImageOutput(), nullptr);
    }
    {
        SCOPED_TRACE("no formats");
        SyntheticVideoOptions options;
        // The default options come with formats, so they are cleared to get a device that has
        // none. The result is no list, not an empty one.
        options.formats.clear();
        sim::SyntheticCaptureDeviceProvider devices;
        devices.addDevice(kExactId, QStringLiteral("camera"), options);
        CaptureSystem capture(devices);
        KelvarionAVController controller(deviceRecord(kLocation, kVendor, kProduct), -1, capture);
        EXPECT_TRUE(controller.selectedVideoDevice());
        EXPECT_FALSE(controller.getVideoFormats().has_value());
        EXPECT_FALSE(controller.getCurrentFormat().has_value());
    }
    {
        SCOPED_TRACE("stream does not start");
        SyntheticVideoOptions options;
        options.streamFails = true;
        sim::SyntheticCaptureDeviceProvider devices;
        devices.addDevice(kExactId, QStringLiteral("camera"), options);
        CaptureSystem capture(devices);
        LogCapture log;
        KelvarionAVController controller(deviceRecord(kLocation, kVendor, kProduct), -1, capture);
        // A stream that fails shows only here, when the session is started; the constructor has
        // already succeeded.
        controller.setMicroscopeView(nullptr);
        EXPECT_TRUE(log.contains(QStringLiteral("runtime error")));
        EXPECT_FALSE(controller.session()->isStreaming());
    }
}

TEST_F(AVControllerTest, ObserversAndRecordingNotificationsLiveWithTheController) {
    UsbDeviceInfo info;
    camera(0x09e0, 1, {}, &info);
    auto& center = NotificationCenter::defaultCenter();
    // The notification center is shared by the whole process, so observers are counted relative to
    // what was there before.
    const std::size_t before = center.observerCount();
    auto controller = std::make_unique<KelvarionAVController>(recordOf(info), -1, system);
    // The constructor registers seven observers. Adding or removing one there means changing this
    // number.
    EXPECT_EQ(center.observerCount(), before + 7);

    const QVariantMap start{{QStringLiteral("Record"), true}};
    center.post(QString::fromLatin1(names::kStartRecordingRealTime), start);
    center.post(QString::fromLatin1(names::kStartRecordingTimeLapse), start);
    // From another thread the handler runs on the main thread.
    std::thread([&] {
        center.post(QString::fromLatin1(names::kStartRecordingRealTime), start);
    }).join();
    // join() only guarantees that the post was made. The handler waits for the main thread, and
    // the second entry appears while the loop spins.
    ASSERT_TRUE(spinUntil([&] { return recorderLog->realTime.size() == 2; }));
    EXPECT_EQ(recorderLog->timeLapse.size(), 1u);
    EXPECT_EQ(recorderLog->realTime.front(), start);

    // A notification from another thread whose block is still queued when the controller goes
    // reaches nothing.
    std::thread([&] {
        center.post(QString::fromLatin1(names::kCaptureDeviceWasConnected));
    }).join();
    // Closing already removes the observers, while the controller still exists, so the post that
    // follows adds no third recording.
    controller->closeVideoDevice();
    EXPECT_EQ(center.observerCount(), before);
    EXPECT_TRUE(recorderLog->shutDown);
    center.post(QString::fromLatin1(names::kStartRecordingRealTime), start);
    controller.reset();
    spinUntil([] { return true; }, 50);
    EXPECT_EQ(recorderLog->realTime.size(), 2u);
}

} // namespace
} // namespace kelvarion::testing

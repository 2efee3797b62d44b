#include "capture/color_filter_chain.h"
#include "capture/frame_decoder.h"
#include "capture/jpeg_codec.h"
#include "liveview/kelvarion_draw_view.h"
#include "support/capture_engine_fixture.h"

#include <QImage>

#include <cstdlib>
#include <future>

namespace kelvarion::testing {
namespace {

using sim::SyntheticVideoOptions;

// Watches "Kelvarion Image Captured Notification": the pictures and the threads they came on.
struct CapturedImages {
    CapturedImages()
        : registration(NotificationCenter::defaultCenter(),
                       QString::fromLatin1(names::kImageCaptured), [this](const Notification& n) {
                           std::lock_guard lock(mutex);
                           images.push_back(n.object.value<QImage>());
                           threads.push_back(std::this_thread::get_id());
                       }) {}
    std::size_t count() {
        std::lock_guard lock(mutex);
        return images.size();
    }
    std::mutex mutex;
    std::vector<QImage> images;
    std::vector<std::thread::id> threads;
    ObserverRegistration registration;
};

ColorSettings strongRed() {
    ColorSettings settings;
    settings.redGainVector = {1.8f, 0, 0, 0};
    settings.gamma = 0.7f;
    return settings;
}

class FramePathTest : public CaptureEngineTest {
protected:
    void SetUp() override {
        SyntheticVideoOptions options;
        options.activeFormat = 0; // MJPEG 640 x 480
        video = camera(0x09e0, 1, options, &info);
        controller = std::make_unique<KelvarionAVController>(recordOf(info), -1, system);
        view = std::make_unique<KelvarionDrawView>();
        controller->setMicroscopeView(view.get());
    }
    void TearDown() override {
        controller.reset();
        view.reset();
    }

    VideoFramePtr lastFrame() {
        std::lock_guard lock(recorderLog->mutex);
        return recorderLog->frames.empty() ? nullptr : recorderLog->frames.back();
    }

    UsbDeviceInfo info;
    std::shared_ptr<sim::SyntheticCaptureDevice> video;
    std::unique_ptr<KelvarionAVController> controller;
    std::unique_ptr<KelvarionDrawView> view;
};

TEST_F(FramePathTest, FramesAreDecodedOnceOnTheCaptureThreadAndShared) {
    deliver(*video, *controller, 3);
    std::lock_guard lock(recorderLog->mutex);
    ASSERT_EQ(recorderLog->frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const VideoFramePtr& frame = recorderLog->frames[i];
        EXPECT_EQ(frame->sequence, i);
        EXPECT_EQ(frame->image.size(), QSize(640, 480));
        EXPECT_EQ(frame->image.format(), QImage::Format_RGB32);
        EXPECT_FALSE(frame->jpeg.isEmpty()); // the camera's MJPEG travels along
        EXPECT_NE(recorderLog->frameThreads[i], std::this_thread::get_id());
        EXPECT_EQ(recorderLog->frameThreads[i], recorderLog->frameThreads[0]);
    }
    EXPECT_LT(recorderLog->frames[0]->presentationTimeUs,
              recorderLog->frames[2]->presentationTimeUs);
    // The live view got the same frame object, not a copy.
    ASSERT_TRUE(spinUntil([&] { return view->currentFrame() != nullptr; }));
    EXPECT_EQ(view->currentFrame(), recorderLog->frames.back());
}

TEST_F(FramePathTest, MainThreadBlocksOnlyWhileNeeded) {
    struct Case {
        const char* name;
        bool timeStamp;
        bool colourSheetOpen;
        int blocksPerFrame;
    };
    auto chain = std::make_shared<PublishedColorChain>();
    chain->publish(ColorFilterChain::make(strongRed()));
    const std::vector<Case> cases{{"both off", false, false, 0},
                                  {"time stamp", true, false, 1},
                                  {"colour sheet open", false, true, 1},
                                  {"both: the time stamp is refreshed twice", true, true, 2},
                                  {"sheet closed again", false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->setDrawLiveTimeStamp(c.timeStamp);
        controller->setApplyColorAdjustment(c.colourSheetOpen, chain);
        const int before = mainBlocks;
        deliver(*video, *controller, 4);
        EXPECT_EQ(mainBlocks - before, 4 * c.blocksPerFrame);
    }
    // The live view keeps the last filters once the sheet is closed.
    EXPECT_EQ(view->contentFilters(), chain->load());
}

TEST_F(FramePathTest, ColourChainAppliesOnceOpenedAndStaysAfterClosing) {
    deliver(*video, *controller);
    const QImage plain = lastFrame()->image;

    auto chain = std::make_shared<PublishedColorChain>();
    chain->publish(ColorFilterChain::make(strongRed()));
    controller->setApplyColorAdjustment(true, chain);
    controller->setApplyColorAdjustment(false, chain);
    deliver(*video, *controller);
    const QImage adjusted = lastFrame()->image;
    // Bar 0 is white at 75 %; the chain's red gain and gamma change it as its reference says.
    const QPoint probe(20, 200);
    EXPECT_EQ(adjusted.pixel(probe),
              ColorFilterChain::referencePixel(strongRed(), plain.pixel(probe)) | 0xff000000u)
        << std::hex << adjusted.pixel(probe);

    // A neutral chain leaves frames alone.
    chain->publish(ColorFilterChain::neutral());
    deliver(*video, *controller);
    EXPECT_EQ(lastFrame()->image.pixel(probe), plain.pixel(probe));
}

TEST_F(FramePathTest, SnapshotIsTheNextFramePostedOnTheStillThread) {
    CapturedImages captured;
    deliver(*video, *controller); // a frame before the request is not the still
    controller->captureImage();
    EXPECT_EQ(captured.count(), 0u);
    deliver(*video, *controller);
    ASSERT_EQ(captured.count(), 1u);
    std::lock_guard lock(captured.mutex);
    EXPECT_NE(captured.threads[0], std::this_thread::get_id());
    {
        std::lock_guard framesLock(recorderLog->mutex);
        EXPECT_NE(captured.threads[0], recorderLog->frameThreads.back());
        // Colour adjustment never opened: the camera's JPEG decoded unchanged.
        FrameDecoder decoder;
        const QImage camera = decoder.decodeJpeg(recorderLog->frames.back()->jpeg);
        EXPECT_EQ(captured.images[0], camera);
        EXPECT_EQ(recorderLog->frames.back()->sequence, 1u);
    }
}

TEST_F(FramePathTest, SnapshotCarriesTheLastColourValuesAndFreezeDoesNot) {
    auto chain = std::make_shared<PublishedColorChain>();
    chain->publish(ColorFilterChain::make(strongRed()));
    controller->setApplyColorAdjustment(true, chain);
    controller->setApplyColorAdjustment(false, chain); // opened, changed and closed

    CapturedImages captured;
    controller->captureImage();
    controller->freezeImage();
    deliver(*video, *controller);
    ASSERT_EQ(captured.count(), 1u);
    ASSERT_TRUE(spinUntil([&] { return view->model().drawFreezeImage(); }));

    const VideoFramePtr frame = lastFrame();
    FrameDecoder decoder;
    const QImage camera = decoder.decodeJpeg(frame->jpeg);
    std::lock_guard lock(captured.mutex);
    EXPECT_EQ(captured.images[0], frame->image);
    EXPECT_NE(captured.images[0], camera);
    // The frozen frame has no colour of its own: the view's filters adjust it when drawn.
    EXPECT_EQ(view->model().freezeImage(), camera);
}

TEST_F(FramePathTest, StillsOfAYuvFormatAndTheirJpeg) {
    controller->changeVideoFormat(5); // YUV 640 x 480
    StillImage* taken = nullptr;
    std::shared_ptr<StillImage> keep;
    std::mutex mutex;
    controller->stillImageOutput()->captureStillImageAsynchronously([&](const StillImage& still) {
        std::lock_guard lock(mutex);
        keep = std::make_shared<StillImage>(still);
        taken = keep.get();
    });
    deliver(*video, *controller);
    std::lock_guard lock(mutex);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->image().size(), QSize(640, 480));
    EXPECT_TRUE(taken->frame()->jpeg.isEmpty());
    const QByteArray jpeg = taken->jpegData();
    ASSERT_FALSE(jpeg.isEmpty());
    FrameDecoder decoder;
    const QImage decoded = decoder.decodeJpeg(jpeg);
    ASSERT_EQ(decoded.size(), QSize(640, 480));
    const QRgb a = decoded.pixel(20, 200), b = taken->image().pixel(20, 200);
    EXPECT_NEAR(qRed(a), qRed(b), 6);
    EXPECT_NEAR(qGreen(a), qGreen(b), 6);
    EXPECT_NEAR(qBlue(a), qBlue(b), 6);
}

TEST_F(FramePathTest, ClosingCancelsStillsAndNothingArrivesAfterwards) {
    CapturedImages captured;
    controller->captureImage();
    controller->freezeImage();
    controller->closeVideoDevice();
    EXPECT_EQ(video->deliverFrames(1), 0); // the stream is stopped
    EXPECT_FALSE(video->isStreaming());
    spinUntil([this] { return system.stillCompletionQueue()->pendingCount() == 0; });
    EXPECT_EQ(captured.count(), 0u);
    EXPECT_FALSE(view->model().drawFreezeImage());
    std::lock_guard lock(recorderLog->mutex);
    EXPECT_TRUE(recorderLog->shutDown);
    EXPECT_FALSE(recorderLog->frameAfterShutDown);
}

// The camera's frame behind a frame the engine handed on (a Motion-JPEG format).
RawFrame rawOf(const VideoFrame& frame) {
    RawFrame raw;
    raw.kind = PixelKind::Mjpeg;
    raw.bytes = frame.jpeg;
    return raw;
}

// The mean difference of two pictures of one size over their channels, in code values.
double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 255.0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// The live view's frame of this sequence, once it has taken it.
VideoFramePtr shownFrame(KelvarionDrawView& view, std::uint64_t sequence) {
    spinUntil([&] { return view.currentFrame() && view.currentFrame()->sequence >= sequence; });
    const VideoFramePtr frame = view.currentFrame();
    return frame && frame->sequence == sequence ? frame : nullptr;
}

// Each frame is decoded as far as it is needed: the live view's size (digital zoom included)
// always, full size only for a pending still or a movie written from the frames.
TEST_F(FramePathTest, TheLiveViewGetsAScaledDecodeAndFullSizeOnlyWhereNeeded) {
    controller->changeVideoFormat(1); // MJPEG 1280 x 960
    view->updateAVLayer(QSize(320, 240));
    EXPECT_EQ(view->frameMailbox()->wantedSize(), QSize(320, 240));
    struct Case {
        const char* name;
        float zoom;
        bool still;
        bool movie;
        QSize shown;
        QSize recorded; // (0, 0): the movie side gets no picture
    };
    const Case cases[] = {
        {"live view alone: a quarter-size decode", 1.0f, false, false, {320, 240}, {0, 0}},
        {"digital zoom 2: the view draws the frame twice as large",
         2.0f,
         false,
         false,
         {640, 480},
         {0, 0}},
        {"a still pending", 1.5f, true, false, {480, 360}, {1280, 960}},
        {"a movie written from the frames", 1.0f, false, true, {320, 240}, {1280, 960}},
    };
    std::uint64_t sequence = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setZoom(c.zoom, QRectF());
        recorderLog->wantsPictures = c.movie;
        CapturedImages captured;
        if (c.still)
            controller->captureImage();
        deliver(*video, *controller);
        const VideoFramePtr shown = shownFrame(*view, sequence);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->image.size(), c.shown);
        const VideoFramePtr recorded = lastFrame();
        EXPECT_EQ(recorded->sequence, sequence);
        EXPECT_EQ(recorded->image.size(), c.recorded);
        EXPECT_EQ(recorded->jpeg, shown->jpeg); // the camera's JPEG travels along either way
        if (c.still) {
            ASSERT_EQ(captured.count(), 1u);
            EXPECT_EQ(captured.images[0].size(), QSize(1280, 960));
        }
        // The view's picture is the scaled decode; with a full-size picture at hand, that one
        // scaled down, which looks the same.
        FrameDecoder decoder;
        const QImage scaled =
            decoder.decodeForView(rawOf(*shown), view->frameMailbox()->wantedSize());
        if (c.still || c.movie) {
            EXPECT_LT(meanDifference(scaled, shown->image), 2.0);
        } else {
            EXPECT_EQ(shown->image, scaled);
        }
        ++sequence;
    }
}

// The live view shows the camera through its own colour filters, so a camera set up after a
// switch is adjusted as its frozen frames are, before its colour sheet was ever opened.
TEST_F(FramePathTest, TheViewsColourFiltersAdjustTheLiveFramesOfTheNextCameraToo) {
    auto chain = std::make_shared<PublishedColorChain>();
    chain->publish(ColorFilterChain::make(strongRed()));
    controller->setApplyColorAdjustment(true, chain);
    deliver(*video, *controller);
    controller->setApplyColorAdjustment(false, chain);
    ASSERT_TRUE(spinUntil([&] { return view->contentFilters() == chain->load(); }));

    controller.reset(); // the camera is switched: the next controller shows in the same view
    controller = std::make_unique<KelvarionAVController>(recordOf(info), -1, system);
    controller->setMicroscopeView(view.get());
    EXPECT_EQ(controller->colorChain(), nullptr); // its own sheet was never opened
    deliver(*video, *controller);
    const VideoFramePtr shown = shownFrame(*view, 1);
    ASSERT_NE(shown, nullptr);
    FrameDecoder decoder;
    const QSize wanted = view->frameMailbox()->wantedSize();
    const QImage plain = decoder.decodeForView(rawOf(*shown), wanted);
    EXPECT_EQ(shown->image, decoder.decodeForView(rawOf(*shown), wanted, chain->load().get()));
    EXPECT_NE(shown->image, plain);
    // Its frozen frame is the camera's own picture, which the same filters adjust when drawn.
    controller->freezeImage();
    deliver(*video, *controller);
    ASSERT_TRUE(spinUntil([&] { return view->model().drawFreezeImage(); }));
    EXPECT_EQ(view->model().freezeImage(), decoder.decode(rawOf(*lastFrame())));
}

// A still of the camera being switched away from never stands over the next camera: neither
// one whose completion is still queued nor one already handed to the main thread.
TEST_F(FramePathTest, AFreezeInFlightDuringASwitchShowsNothing) {
    for (bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "handed to the main thread" : "completion queued");
        std::promise<void> gate;
        if (!handedOver)
            system.stillCompletionQueue()->async(
                [opened = gate.get_future().share()] { opened.wait(); });
        controller->freezeImage();
        ASSERT_EQ(video->deliverFrames(1), 1);
        controller->videoDataOutput()->captureQueue()->waitUntilIdle();
        if (handedOver)
            system.stillCompletionQueue()->waitUntilIdle(); // its task waits on the main thread

        controller.reset();
        controller = std::make_unique<KelvarionAVController>(recordOf(info), -1, system);
        controller->setMicroscopeView(view.get());
        if (!handedOver)
            gate.set_value();
        deliver(*video, *controller);
        QCoreApplication::processEvents();
        EXPECT_FALSE(view->model().drawFreezeImage());
    }
}

// While the picture is frozen, a snapshot is the frozen frame, with the colour of stills; once
// it is released, the next frame again.
TEST_F(FramePathTest, ASnapshotWhileFrozenSavesTheFrozenFrame) {
    auto chain = std::make_shared<PublishedColorChain>();
    chain->publish(ColorFilterChain::make(strongRed()));
    controller->setApplyColorAdjustment(false, chain);
    controller->freezeImage();
    deliver(*video, *controller);
    ASSERT_TRUE(spinUntil([&] { return view->model().drawFreezeImage(); }));
    const VideoFramePtr frozen = lastFrame();
    deliver(*video, *controller, 2); // the video goes on under the frozen frame

    CapturedImages captured;
    controller->captureImage();
    ASSERT_TRUE(spinUntil([&] { return captured.count() == 1; }));
    EXPECT_EQ(captured.images[0], frozen->image);
    EXPECT_EQ(captured.images[0].size(), QSize(640, 480));

    view->setFreezeImage(QImage()); // released
    controller->captureImage();
    deliver(*video, *controller);
    ASSERT_EQ(captured.count(), 2u);
    EXPECT_EQ(captured.images[1], lastFrame()->image);
    EXPECT_NE(captured.images[1], frozen->image);
}

// Frames arrive at full speed from the camera's own thread, with stills, a frozen frame, the
// colour sheet and the time stamp in flight, when the camera is switched off and the view goes.
TEST_F(CaptureEngineTest, ShutdownWithFramesAndStillsInFlightIsClean) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        SyntheticVideoOptions options;
        options.activeFormat = round == 1 ? 5 : 0;
        options.paced = true;
        options.formats[std::size_t(options.activeFormat)].defaultFrameRate = 400;
        UsbDeviceInfo info;
        auto video = camera(0x09e0, std::uint8_t(round + 1), options, &info);
        auto chain = std::make_shared<PublishedColorChain>();
        chain->publish(ColorFilterChain::make(strongRed()));
        CapturedImages captured;
        auto view = std::make_unique<KelvarionDrawView>();
        auto controller = std::make_unique<KelvarionAVController>(recordOf(info), -1, system);
        controller->setMicroscopeView(view.get());
        controller->setApplyColorAdjustment(true, chain);
        controller->setDrawLiveTimeStamp(true);
        ASSERT_TRUE(spinUntil([&] { return video->framesDelivered() > 5; }));
        for (int i = 0; i < 20; ++i) {
            controller->captureImage();
            if (i % 5 == 0)
                controller->freezeImage();
            QCoreApplication::processEvents();
        }
        if (round == 2)
            view.reset(); // the view may go first: frames go to its mailbox, blocks check it
        controller.reset();
        view.reset();
        const std::size_t stills = captured.count();
        spinUntil([this] { return system.stillCompletionQueue()->pendingCount() == 0; });
        EXPECT_LE(captured.count(), stills + 1); // at most the completion that was running
        provider.unplug(video);
    }
}

} // namespace
} // namespace kelvarion::testing

/*
 * Tests the state behind the live view without a widget. Setters change the model, updateLayer()
 * turns its state into a stack of layers, and the tests read that stack; some changes reach the
 * layers at once, without an update. Coordinates start at the bottom left of a view of 640 by 480.
 * The fixture supplies the clock, the time zone, the placeholder picture and a virtual scheduler,
 * so time stamps and fades have exact values. Input either changes the model or posts a
 * notification, and the fixture records those along with the redisplay requests.
 */
#include "liveview/live_view_geometry.h"
#include "liveview/live_view_model.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;
using kelvarion::Layer;
using kelvarion::LayerKind;
using kelvarion::LiveViewModel;
using kelvarion::Notification;

namespace {

// The tests tell pictures apart by cacheKey(), which copies of one QImage share and separately
// made images do not, so size and colour hardly matter.
QImage solid(QColor color) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

class LiveViewModelTest : public ::testing::Test {
protected:
    LiveViewModelTest() {
        model.setViewSize(QSizeF(640, 480));
        model.setWindowSize(QSizeF(640, 480));
        // Reads the member at each call, so a test moves the clock by assigning to now.
        model.setClock([this] { return now; });
        model.setTimeZone(QTimeZone::utc());
        // Records each request in order: true asks for a redraw at once, false for an ordinary
        // one.
        model.setDisplayHandler([this](bool immediate) { displays.push_back(immediate); });
        model.setUnpluggedImageLoader([this] { return unplugged; });
        model.setCloseButtonImage(solid(Qt::white));
        // The three notifications go into one list, so its size also shows that none of the others
        // was posted.
        for (const char* name :
             {kelvarion::names::kRequestSnapshot, kelvarion::names::kContextualMenuAction,
              kelvarion::names::kExitFullScreen})
            center.addObserver(QString::fromLatin1(name),
                               [this](const Notification& n) { posted.push_back(n); });
    }

    // The camera as set up: its video layer and channel 1.
    void startCamera() {
        model.setAVLayer();
        model.setVideoChannelNumber(1);
        model.setDrawMicroscopeVideoImage(true);
    }

    const Layer* drawLayer() const { return model.layer(LayerKind::Draw); }
    const Layer* statusLayer() const { return model.layer(LayerKind::StatusText); }

    kelvarion::VirtualScheduler scheduler;
    kelvarion::NotificationCenter center;
    // Given references to the scheduler and the center, which must therefore be declared before
    // it.
    LiveViewModel model{scheduler, center};
    // Member initialisers run before the constructor's body, so now and unplugged are ready when
    // the callbacks that use them are handed over.
    QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(13, 7, 9, 45), Qt::UTC);
    QImage unplugged = solid(Qt::darkGray);
    std::vector<bool> displays;
    std::vector<Notification> posted;
};

} // namespace

TEST_F(LiveViewModelTest, DisplayPriorityPreviewFreezeLivePlaceholder) {
    const QImage preview = solid(Qt::red);
    const QImage freeze = solid(Qt::blue);
    // A preview wins over a frozen frame, which wins over live video; the placeholder is left when
    // nothing else applies. Prompt code 0 brings the live state even with video off.
    enum class Shows { Preview, Freeze, Live, Placeholder };
    struct Case {
        bool preview, freeze, video, promptZero;
        Shows expected;
    };
    const Case cases[] = {
        {true, true, true, false, Shows::Preview},
        {false, true, true, false, Shows::Freeze},
        {true, false, false, false, Shows::Preview},
        {false, true, false, false, Shows::Freeze},
        {false, false, true, false, Shows::Live},
        {false, false, false, true, Shows::Live},
        {false, false, false, false, Shows::Placeholder},
    };
    model.setAVLayer();
    // One model goes through all the rows, so each round sets all four inputs again and nothing is
    // carried over from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        // A null image takes the preview away; the same holds for the frozen frame below.
        model.setPreviewImage(c.preview ? preview : QImage());
        model.setFreezeImage(c.freeze ? freeze : QImage());
        model.setDrawMicroscopeVideoImage(c.video);
        model.setSnapKeyStatusMessage(c.promptZero ? 0 : -1);
        model.updateLayer();
        const Layer* draw = drawLayer();
        switch (c.expected) {
        case Shows::Preview:
            ASSERT_NE(draw, nullptr);
            EXPECT_EQ(draw->image.cacheKey(), preview.cacheKey());
            break;
        case Shows::Freeze:
            ASSERT_NE(draw, nullptr);
            EXPECT_EQ(draw->image.cacheKey(), freeze.cacheKey());
            break;
        case Shows::Live:
            EXPECT_EQ(draw, nullptr);
            // In the live state the video is the topmost layer, with neither a picture nor a
            // status line over it.
            EXPECT_EQ(model.layers().layers().back().kind, LayerKind::Video);
            break;
        case Shows::Placeholder:
            ASSERT_NE(draw, nullptr);
            EXPECT_EQ(draw->image.cacheKey(), unplugged.cacheKey());
            ASSERT_NE(statusLayer(), nullptr);
            // The status line has to lie above the placeholder picture, or the picture would cover
            // it.
            EXPECT_EQ(model.layers().layers().back().kind, LayerKind::StatusText);
            break;
        }
        if (draw != nullptr) { // full view, on top of the video
            EXPECT_EQ(draw->frame, QRectF(0, 0, 640, 480));
        }
    }
}

TEST_F(LiveViewModelTest, PreviewHidesAFrozenFrameUntilItEnds) {
    startCamera();
    const QImage freeze = solid(Qt::blue);
    model.setFreezeImage(freeze);
    model.updateLayer();
    // The preview covers the frozen frame without replacing it: once the preview ends, the same
    // image comes back although it was not set again.
    model.setPreviewImage(solid(Qt::red));
    model.updateLayer();
    EXPECT_NE(drawLayer()->image.cacheKey(), freeze.cacheKey());
    model.setPreviewImage(QImage());
    model.updateLayer();
    EXPECT_EQ(drawLayer()->image.cacheKey(), freeze.cacheKey());
    model.setFreezeImage(QImage());
    model.updateLayer();
    EXPECT_EQ(drawLayer(), nullptr);
}

TEST_F(LiveViewModelTest, RedisplayRequests) {
    // Switching the video off asks for one ordinary redraw.
    model.setDrawMicroscopeVideoImage(false);
    EXPECT_EQ(displays, std::vector<bool>{false});
    displays.clear();
    // Live video on does not redisplay: the placeholder stays until something else does.
    model.updateLayer();
    model.setDrawMicroscopeVideoImage(true);
    EXPECT_TRUE(displays.empty());
    // The update above cleared this flag, so it would be set again if switching the video on had
    // asked for an update.
    EXPECT_FALSE(model.needsLayerUpdate());
    EXPECT_EQ(drawLayer()->image.cacheKey(), unplugged.cacheKey());
    // Status and prompt codes redraw at once.
    model.setMicroscopeStatusMessage(5);
    model.setSnapKeyStatusMessage(2);
    EXPECT_EQ(displays, (std::vector<bool>{true, true}));
}

TEST_F(LiveViewModelTest, StatusLineTextAndPlace) {
    struct Case {
        int code;
        QString text;
        double y;
    };
    // Code 0 shows the version near the bottom, at y 20; the other codes here are placed at half
    // the height, 480 / 2 = 240. Code 99 yields just the program's name.
    const Case cases[] = {
        {0, QStringLiteral("Kelvarion 1.0.0"), 20.0},
        {2, QStringLiteral("Checking for updates…"), 240.0},
        {25, QStringLiteral("Starting the microscope…"), 240.0},
        {99, QStringLiteral("Kelvarion"), 240.0},
    };
    model.setVersionString(QStringLiteral("1.0.0"));
    for (const Case& c : cases) {
        model.setMicroscopeStatusMessage(c.code);
        model.updateLayer();
        const Layer* status = statusLayer();
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text, c.text) << c.code;
        EXPECT_DOUBLE_EQ(status->frame.y(), c.y) << c.code;
        // The width depends on the font in use, so the expected position is worked out from the
        // layer's own width.
        EXPECT_NEAR(status->frame.x(), (640 - status->frame.width()) / 2, 1e-9);
        EXPECT_GT(status->frame.width(), 0);
        EXPECT_EQ(status->textColor, QColor(Qt::black));
        EXPECT_EQ(status->font.pixelSize(), 18);
    }
}

TEST_F(LiveViewModelTest, CameraButtonPromptsOverAnyState) {
    startCamera();
    // Live video has no status line, so the StatusText layer found after the prompt code is set
    // can only be the prompt.
    model.updateLayer();
    model.setSnapKeyStatusMessage(3);
    model.updateLayer();
    const Layer* prompt = statusLayer();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text, QStringLiteral("Touch again to freeze frame"));
    // Prompts are white with a shadow, to be readable over the picture, whereas the status line on
    // the placeholder is black.
    EXPECT_EQ(prompt->textColor, QColor(Qt::white));
    EXPECT_DOUBLE_EQ(prompt->frame.y(), 240.0);
    EXPECT_DOUBLE_EQ(prompt->shadowOpacity, 0.5);
    EXPECT_TRUE(model.snapKeyMessageTriggered());
    // Over a frozen frame too, on top.
    model.setFreezeImage(solid(Qt::blue));
    model.setSnapKeyStatusMessage(4);
    model.updateLayer();
    EXPECT_EQ(model.layers().layers().back().text, QStringLiteral("Touch again to release frame"));
    // Codes below 2 take a shown prompt away.
    model.setSnapKeyStatusMessage(1);
    model.updateLayer();
    EXPECT_EQ(statusLayer(), nullptr);
    EXPECT_FALSE(model.snapKeyMessageTriggered());
}

TEST_F(LiveViewModelTest, PromptCodeZeroRunsTheLiveCaseWithoutVideo) {
    // Puts up the placeholder with a status line, so the test can see both of them disappear.
    model.setMicroscopeStatusMessage(5);
    model.updateLayer();
    ASSERT_NE(statusLayer(), nullptr);
    model.setSnapKeyStatusMessage(0);
    model.updateLayer();
    // Code 0 does more than show no prompt: it removes the placeholder and its status line
    // although the video was never switched on.
    EXPECT_EQ(drawLayer(), nullptr);
    EXPECT_EQ(statusLayer(), nullptr);
}

TEST_F(LiveViewModelTest, ClickRouting) {
    struct Case {
        bool overlay, replaceMode;
        QPointF point;
        LiveViewModel::ClickAction expected;
    };
    using A = LiveViewModel::ClickAction;
    // The close square is the top right corner, from x 640 - 32 = 608 and y 480 - 32 = 448. The
    // point (608, 448) on its edge counts as inside and x 607.9 as outside. When both apply, the
    // overlay is removed before the replace mode is cancelled. With neither, the corner is an
    // ordinary click.
    const Case cases[] = {
        {true, false, {620, 470}, A::RemovedOverlay},
        {true, true, {608, 448}, A::RemovedOverlay},
        {false, true, {639.5, 479.5}, A::CancelledReplacePictureMode},
        {false, true, {607.9, 470}, A::RequestedSnapshot},
        {true, false, {100, 100}, A::RequestedSnapshot},
        {false, false, {620, 470}, A::RequestedSnapshot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        // A new model per row, so a removed overlay or an active mode does not carry over. It
        // shares the fixture's center, so its notifications still arrive in posted.
        LiveViewModel m(scheduler, center);
        m.setViewSize(QSizeF(640, 480));
        m.setAVLayer();
        m.setVideoChannelNumber(1);
        m.setDrawMicroscopeVideoImage(true);
        m.setReplacePictureMode(c.replaceMode);
        if (c.overlay)
            m.setOverlayImage(solid(Qt::green));
        // The close button and its rectangle come from the layer update, so it has to run before
        // the click.
        m.updateLayer();
        if (c.overlay || c.replaceMode) {
            EXPECT_EQ(m.closeRect(), QRectF(608, 448, 32, 32));
        }
        posted.clear();
        EXPECT_EQ(m.mouseDown(c.point), c.expected);
        switch (c.expected) {
        case A::RemovedOverlay:
            // Removing the overlay is the model's own affair: nothing is posted, and both layers
            // are gone without another update.
            EXPECT_TRUE(posted.empty());
            EXPECT_FALSE(m.drawOverlayImage());
            EXPECT_EQ(m.layer(LayerKind::Overlay), nullptr);
            EXPECT_EQ(m.layer(LayerKind::CloseButton), nullptr);
            break;
        case A::CancelledReplacePictureMode:
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].name, QString::fromLatin1(kelvarion::names::kContextualMenuAction));
            // Cancelling is sent out as a menu action for the receiver to carry out.
            EXPECT_EQ(posted[0].object.toMap(),
                      (QVariantMap{{QStringLiteral("CellAction"),
                                    QStringLiteral("CancelReplacePictureMode")}}));
            break;
        case A::RequestedSnapshot:
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].name, QString::fromLatin1(kelvarion::names::kRequestSnapshot));
            // The request carries the channel number set above.
            EXPECT_EQ(posted[0].object, QVariant(1));
            break;
        }
    }
}

TEST_F(LiveViewModelTest, ClickBeforeCameraSetUpSendsChannelZeroInAnyState) {
    model.updateLayer();
    // The placeholder is showing, yet the click still asks for a snapshot. The channel stays 0
    // until one is set.
    model.mouseDown(QPointF(10, 10));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].object, QVariant(0));
}

TEST_F(LiveViewModelTest, OverlayOpacityFromWheelAndArrows) {
    startCamera();
    // A wheel step is worth 0.01, so 0.6 + 1.50 would be 2.1 and is limited to 1.
    model.scrollWheel(150);
    EXPECT_FLOAT_EQ(model.overlayOpacity(), 1.0f);
    model.scrollWheel(-30);
    EXPECT_FLOAT_EQ(model.overlayOpacity(), 0.7f);
    // An arrow key alone moves by 0.01; with the second argument true, as below, it moves by 0.1.
    model.keyDown(LiveViewModel::Key::Down, false);
    EXPECT_FLOAT_EQ(model.overlayOpacity(), 0.69f);
    model.keyDown(LiveViewModel::Key::Up, true);
    EXPECT_FLOAT_EQ(model.overlayOpacity(), 0.79f);
    model.keyDown(LiveViewModel::Key::Other, false);
    EXPECT_FLOAT_EQ(model.overlayOpacity(), 0.79f);
    EXPECT_TRUE(posted.empty());
    // The value is kept without an overlay and becomes the next overlay's opacity.
    model.setOverlayImage(solid(Qt::green));
    model.updateLayer();
    // The layer holds a double and the model a float, so the value is cast back to compare at
    // float precision.
    EXPECT_FLOAT_EQ(static_cast<float>(model.layer(LayerKind::Overlay)->opacity), 0.79f);
    // 0.79 - 0.74 leaves 0.05, and the large step of 0.1 would go below zero, so the result stops
    // at 0. The overlay already on screen follows without an update.
    model.scrollWheel(-74);
    model.keyDown(LiveViewModel::Key::Down, true);
    EXPECT_FLOAT_EQ(model.overlayOpacity(), 0.0f);
    EXPECT_DOUBLE_EQ(model.layer(LayerKind::Overlay)->opacity, 0.0);
    model.keyDown(LiveViewModel::Key::Escape, false);
    ASSERT_EQ(posted.size(), 1u);
    // Escape posts a request and no more; the exit itself is up to whoever receives it.
    EXPECT_EQ(posted[0].name, QString::fromLatin1(kelvarion::names::kExitFullScreen));
    EXPECT_FALSE(posted[0].object.isValid());
}

TEST_F(LiveViewModelTest, ZoomScalesTheVideoAndSizesThePrompt) {
    startCamera();
    model.initWithMicroscopeNativeSize(QSizeF(2592, 1944));
    // The prompt's size depends on how many source pixels are in view. At zoom 2 that is 2592 / 2
    // = 1296 across, still enough for 22; at zoom 3 it is 864, which gives 18.
    EXPECT_EQ(model.promptFontSize(), 22);
    model.setZoom(2.0f, QRectF(648, 486, 1296, 972));
    EXPECT_EQ(model.promptFontSize(), 22);
    EXPECT_DOUBLE_EQ(model.layer(LayerKind::Video)->scale, 2.0);
    model.setZoom(3.0f, QRectF(432, 324, 864, 648));
    EXPECT_EQ(model.promptFontSize(), 18);
    // A new native size replaces the rectangle of the last zoom: 1280 gives 22 again although 864
    // was in view before.
    model.initWithMicroscopeNativeSize(QSizeF(1280, 960));
    EXPECT_EQ(model.promptFontSize(), 22);
    model.initWithMicroscopeNativeSize(QSizeF(640, 480));
    EXPECT_EQ(model.promptFontSize(), 18);
}

TEST_F(LiveViewModelTest, LiveAndFrozenTimeStamps) {
    startCamera();
    model.toggleLiveTimestamp(true);
    const Layer* stamp = model.timestampLayer();
    ASSERT_NE(stamp, nullptr);
    // The 45 milliseconds are padded to three digits, and the offset from UTC ends the text.
    EXPECT_EQ(stamp->text, QStringLiteral("2024-03-05 13:07:09.045 +0000"));
    // Starts 8 in from the left and the bottom but keeps the full width of the video layer, not
    // reduced by the margin.
    EXPECT_EQ(stamp->frame, QRectF(8, 8, 640, 18));
    EXPECT_EQ(stamp->textColor, QColor::fromRgbF(0.0f, 0.8f, 0.0f));
    EXPECT_EQ(stamp->font.pixelSize(), 18);

    now = now.addMSecs(1500);
    // Moving the clock does not change the text; it is renewed by this call. 9.045 + 1.5 seconds
    // gives 10.545.
    model.updateTimestamp();
    EXPECT_EQ(model.timestampLayer()->text, QStringLiteral("2024-03-05 13:07:10.545 +0000"));

    // A frozen frame carries the time of its layer update; the live stamp stands still.
    model.setFreezeImage(solid(Qt::blue));
    model.updateLayer();
    now = now.addSecs(60);
    model.updateTimestamp();
    EXPECT_EQ(model.timestampLayer()->text, QStringLiteral("2024-03-05 13:07:10.545 +0000"));
    const Layer* draw = drawLayer();
    // The frozen stamp is a sublayer of the picture it belongs to and has a kind of its own, so it
    // exists beside the live stamp.
    ASSERT_EQ(draw->sublayers.size(), 1u);
    EXPECT_EQ(draw->sublayers[0].kind, LayerKind::FreezeTimestamp);
    EXPECT_EQ(draw->sublayers[0].text, QStringLiteral("2024-03-05 13:07:10.545 +0000"));

    model.toggleLiveTimestamp(false);
    EXPECT_EQ(model.timestampLayer(), nullptr);
}

TEST_F(LiveViewModelTest, TimeStampsWithoutAVideoLayer) {
    model.toggleLiveTimestamp(true);
    // The live stamp belongs to the video layer, so without that layer there is nowhere to put it.
    EXPECT_EQ(model.timestampLayer(), nullptr);
    model.setFreezeImage(solid(Qt::blue));
    model.updateLayer();
    // The frozen stamp is made all the same, but with no video layer to take a width from it is 0
    // wide. at() throws if the sublayer is absent.
    EXPECT_DOUBLE_EQ(drawLayer()->sublayers.at(0).frame.width(), 0.0);
}

TEST_F(LiveViewModelTest, TimeStampFollowsTheVideoLayersSize) {
    startCamera();
    model.toggleLiveTimestamp(true);
    model.updateAVLayer(QSizeF(800, 600));
    // The stamp follows the new layer size at once, without an update of its own.
    EXPECT_DOUBLE_EQ(model.timestampLayer()->frame.width(), 800.0);
    // A new camera's video layer keeps the stamp.
    model.setAVLayer();
    ASSERT_NE(model.timestampLayer(), nullptr);
}

// The stamp lives in the video layer: the zoom scales it with the video about the layer's
// centre, and a bigger view (full screen) widens it but keeps it one line high at the bottom.
TEST_F(LiveViewModelTest, TimeStampRectangleUnderZoomAndInFullScreen) {
    startCamera();
    model.toggleLiveTimestamp(true);
    // Converts the stamp's frame to view coordinates: shift by the video layer's origin, then
    // scale about that layer's centre c, so a corner p lands at c + (p - c) * s. At scale 1 the
    // frame is only shifted.
    auto inView = [this] {
        const Layer* video = model.layer(LayerKind::Video);
        const QRectF frame = model.timestampLayer()->frame.translated(video->frame.topLeft());
        const QPointF c = video->frame.center();
        const double s = video->scale;
        return QRectF(c + (frame.topLeft() - c) * s, frame.size() * s);
    };
    EXPECT_EQ(inView(), QRectF(8, 8, 640, 18));

    model.setZoom(1.3f, QRectF(74, 55, 492, 369));
    // The zoom changes the scale of the video layer alone; the stamp's own frame inside it stays
    // as it was.
    EXPECT_EQ(model.timestampLayer()->frame, QRectF(8, 8, 640, 18));
    const QRectF zoomed = inView();
    // 320 - 312 * 1.3 = -85.6, and the bottom edge lands at 240 - 232 * 1.3 = -61.6. With a height
    // of 23.4 the stamp lies wholly below the view at this zoom. The tolerance is needed because
    // 1.3f is not exactly 1.3.
    EXPECT_NEAR(zoomed.x(), 320 + (8 - 320) * 1.3, 1e-4);
    EXPECT_NEAR(zoomed.y(), 240 + (8 - 240) * 1.3, 1e-4);
    EXPECT_NEAR(zoomed.width(), 640 * 1.3, 1e-4);
    EXPECT_NEAR(zoomed.height(), 18 * 1.3, 1e-4);
    model.setZoom(1.0f, QRectF(0, 0, 640, 480));

    // The screen has the picture's ratio of 4:3, so the fitted rectangle fills it completely, with
    // no bars.
    const QRectF screen =
        kelvarion::live_view_geometry::fullScreenRect(QRectF(0, 0, 1600, 1200), 640, 480);
    model.setViewSize(screen.size());
    EXPECT_EQ(model.layer(LayerKind::Video)->frame, QRectF(0, 0, 1600, 1200));
    EXPECT_EQ(inView(), QRectF(8, 8, 1600, 18));
    model.setViewSize(QSizeF(640, 480));
    EXPECT_EQ(inView(), QRectF(8, 8, 640, 18));
}

TEST_F(LiveViewModelTest, EscHintSizes) {
    struct Case {
        double width;
        int fontSize;
    };
    // Each limit appears with the width on it and the one just below: 1980, 1280 and 960 already
    // get the larger font.
    const Case cases[] = {{2560, 32}, {1980, 32}, {1979, 28}, {1920, 28}, {1280, 28},
                          {1279, 24}, {1000, 24}, {960, 24},  {959, 20},  {640, 20}};
    for (const Case& c : cases) {
        kelvarion::FullScreenMessage message(scheduler);
        // The opacity before the first entry differs from the 0.8 that enterFullScreen() sets, so
        // the later check shows that the call changed it.
        EXPECT_FLOAT_EQ(message.fadeOpacity(), 0.25f);
        message.enterFullScreen(QSizeF(c.width, 1080));
        EXPECT_EQ(message.fontSize(), c.fontSize) << c.width;
        EXPECT_EQ(message.font().pixelSize(), c.fontSize);
        EXPECT_FLOAT_EQ(message.fadeOpacity(), 0.8f);
        const QSizeF text = message.messageSize();
        EXPECT_DOUBLE_EQ(message.messagePosition().x(), c.width * 0.5 - text.width() * 0.5);
        EXPECT_DOUBLE_EQ(message.messagePosition().y(), 1080 * 0.65);
        // The capsule extends past the text by one text height at each side and by half of one
        // above and below. A text of 100 by 20 gets a capsule of 140 by 40.
        const QRectF box = message.capsulePath().boundingRect();
        EXPECT_NEAR(box.left(), message.messagePosition().x() - text.height(), 1e-6);
        EXPECT_NEAR(box.width(), text.width() + 2 * text.height(), 1e-6);
        EXPECT_NEAR(box.top(), message.messagePosition().y() - text.height() / 2, 1e-6);
        EXPECT_NEAR(box.height(), 2 * text.height(), 1e-6);
    }
}

TEST_F(LiveViewModelTest, EscHintShowsAtTheNextUpdateAndFadesIn1500ms) {
    startCamera();
    model.setWindowSize(QSizeF(1920, 1440));
    // Entering only chooses the font and marks the hint as pending. The layers are made, and the
    // fade starts, at the next update.
    model.setFullScreenMode(true, QSizeF(1920, 1440));
    EXPECT_TRUE(model.fullScreenEscMessagePending());
    EXPECT_EQ(model.fullScreenMessage().fontSize(), 28);
    EXPECT_EQ(model.layer(LayerKind::EscCapsule), nullptr);
    model.updateLayer();
    EXPECT_FALSE(model.fullScreenEscMessagePending());
    const Layer* capsule = model.layer(LayerKind::EscCapsule);
    const Layer* text = model.layer(LayerKind::EscText);
    ASSERT_NE(capsule, nullptr);
    ASSERT_NE(text, nullptr);
    // The capsule's layer spans the whole view; the capsule itself is a path within it.
    EXPECT_EQ(capsule->frame, QRectF(0, 0, 1920, 1440));
    EXPECT_FLOAT_EQ(static_cast<float>(capsule->fillColor.alphaF()), 0.8f);
    const QPointF at = model.fullScreenMessage().messagePosition();
    EXPECT_DOUBLE_EQ(text->frame.x(), at.x());
    EXPECT_DOUBLE_EQ(text->frame.y(), at.y() - 38.4);
    EXPECT_EQ(text->text, QStringLiteral("ESC to Exit"));
    EXPECT_DOUBLE_EQ(capsule->opacityAt(model.now()), 1.0);

    // The fade is linear: after 750 of 1500 ms half of the opacity is left, worked out from the
    // time and not from a series of steps.
    scheduler.advance(750ms);
    EXPECT_DOUBLE_EQ(model.layer(LayerKind::EscText)->opacityAt(model.now()), 0.5);
    // At 1499 ms the layers still exist, and the next millisecond removes them.
    scheduler.advance(749ms);
    EXPECT_NE(model.layer(LayerKind::EscCapsule), nullptr);
    scheduler.advance(1ms);
    EXPECT_EQ(model.layer(LayerKind::EscCapsule), nullptr);
    EXPECT_EQ(model.layer(LayerKind::EscText), nullptr);
    // The removal was the last scheduled task, so nothing of the fade keeps running.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // Shown once per entry.
    model.updateLayer();
    EXPECT_EQ(model.layer(LayerKind::EscCapsule), nullptr);
}

TEST_F(LiveViewModelTest, LeavingFullScreenRemovesTheHintAtOnce) {
    startCamera();
    model.setFullScreenMode(true, QSizeF(1000, 750));
    model.updateLayer();
    ASSERT_NE(model.layer(LayerKind::EscText), nullptr);
    // In the middle of the fade the removal is still scheduled. Leaving has to cancel it, or it
    // could fire during a later entry.
    scheduler.advance(200ms);
    model.setFullScreenMode(false, QSizeF());
    EXPECT_EQ(model.layer(LayerKind::EscText), nullptr);
    EXPECT_EQ(model.layer(LayerKind::EscCapsule), nullptr);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_FALSE(model.fullScreenEscMessagePending());
}

TEST_F(LiveViewModelTest, CloseButtonOfOverlayAndReplacePictureMode) {
    startCamera();
    model.setReplacePictureMode(true);
    model.updateLayer();
    ASSERT_NE(model.layer(LayerKind::CloseButton), nullptr);
    EXPECT_EQ(model.layer(LayerKind::CloseButton)->frame, QRectF(608, 448, 32, 32));
    // The button goes with the mode at once, with no update in between.
    model.setReplacePictureMode(false);
    EXPECT_EQ(model.layer(LayerKind::CloseButton), nullptr);

    model.setOverlayImage(solid(Qt::green));
    model.updateLayer();
    const std::vector<LayerKind> kinds = model.layers().kinds();
    // Layers are listed from bottom to top, so these are the two uppermost. The button must lie
    // over the overlay it closes.
    const std::vector<LayerKind> top(kinds.end() - 2, kinds.end());
    EXPECT_EQ(top, (std::vector<LayerKind>{LayerKind::Overlay, LayerKind::CloseButton}));
    EXPECT_EQ(model.layer(LayerKind::Overlay)->frame, QRectF(0, 0, 640, 480));
    // After a resize, the next update puts the button in the new corner.
    model.setViewSize(QSizeF(800, 600));
    model.updateLayer();
    // 800 - 32 = 768 and 600 - 32 = 568: the corner is taken from the new view size.
    EXPECT_EQ(model.closeRect(), QRectF(768, 568, 32, 32));
}

/*
 * Checks the live view's zoom, geometry, window handling and font choice. The first tests call
 * DigitalZoom and the live_view_geometry functions directly with worked numbers; the fixture tests
 * then drive a LiveViewWindowHandler over real Qt widgets. The fixture is itself the handler's
 * host: it answers questions about key windows, screen and recording from plain fields, and writes
 * the handler's signals into other fields. A test therefore sets the fields, calls the handler,
 * then reads the recorded text and the view's state. The last test covers FontResolver, whose
 * results depend on the fonts installed.
 */
#include "liveview/digital_zoom.h"
#include "liveview/kelvarion_draw_view.h"
#include "liveview/live_view_geometry.h"
#include "liveview/live_view_window_handler.h"
#include "platform/font_resolver.h"
#include "platform/notification_center.h"
#include "platform/settings_store.h"

#include <QApplication>
#include <QFontInfo>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kelvarion;
namespace geometry = kelvarion::live_view_geometry;

TEST(DigitalZoom, ImageSizeAndCentredCrop) {
    DigitalZoom zoom;
    zoom.setImageSize(QSizeF(320, 240));
    // The limit grows with the picture: widths of 320 and 640 give 2 and 4, which is width / 160
    // in both cases.
    EXPECT_FLOAT_EQ(zoom.maxZoomValue(), 2.0f);
    zoom.setImageSize(QSizeF(640, 480));
    EXPECT_FLOAT_EQ(zoom.maxZoomValue(), 4.0f);
    EXPECT_FLOAT_EQ(zoom.zoomFactor(), 1.0f);
    EXPECT_EQ(zoom.zoomedImageRect(), QRectF(0, 0, 640, 480));
    zoom.setZoomFactor(3.0f);
    // The crop is cut down to whole pixels: 640 / 3 = 213.3 becomes 213 wide, and the left edge
    // (640 - 213) / 2 = 213.5 becomes 213.
    EXPECT_EQ(zoom.zoomedImageRect(), QRectF(213, 160, 213, 160));
    zoom.setZoomFactor(1.5f);
    // The origin comes from the width already cut down: 640 / 1.5 = 426.67 becomes 426, and (640 -
    // 426) / 2 = 107. Centring the uncut width would give 106.67 and miss this value.
    EXPECT_EQ(zoom.zoomedImageRect(), QRectF(107, 80, 426, 320));
    // A zero factor is left to the callers, but gives no undefined arithmetic.
    zoom.setZoomFactor(0.0f);
    EXPECT_EQ(zoom.zoomedImageRect().width(), 0.0);
}

TEST(LiveViewGeometry, ZoomStepsStayWithinOneAndTheMaximum) {
    float factor = 1.0f;
    factor = geometry::steppedZoomFactor(factor, 1, 4.0f);
    // Compared as text with two decimals because 0.1 has no exact float value, so repeated steps
    // drift slightly.
    EXPECT_EQ(QString::asprintf("%.2f", static_cast<double>(factor)), QStringLiteral("1.10"));
    // From 1.10 about 29 steps of 0.1 reach 4.0, so the rest of the 40 run against the upper limit
    // and must not pass it.
    for (int i = 0; i < 40; ++i)
        factor = geometry::steppedZoomFactor(factor, 1, 4.0f);
    EXPECT_FLOAT_EQ(factor, 4.0f);
    for (int i = 0; i < 40; ++i)
        factor = geometry::steppedZoomFactor(factor, 0, 4.0f);
    EXPECT_FLOAT_EQ(factor, 1.0f);
    // A direction that is neither 0 nor 1 must not take the factor out of its range either.
    EXPECT_FLOAT_EQ(geometry::steppedZoomFactor(1.0f, 7, 4.0f), 1.0f);
}

TEST(LiveViewGeometry, FullScreenRectangle) {
    struct Case {
        QRectF screen;
        double nativeWidth, nativeHeight;
        QRectF expected;
    };
    // The picture takes the full screen height and its width follows the camera ratio. For 640x480
    // on 2560x1440 that is 1440 * 640 / 480 = 1920, centred at (2560 - 1920) / 2 = 320. For
    // 1280x720 on 1280x800 the width is 1422.222, wider than the screen, so x is negative and both
    // sides are cut off equally.
    const Case cases[] = {
        {QRectF(0, 0, 2560, 1440), 640, 480, QRectF(320, 0, 1920, 1440)},
        {QRectF(0, 0, 1280, 800), 1280, 720, QRectF(-71.111, 0, 1422.222, 800)},
        // No usable native size: the whole screen.
        {QRectF(0, 0, 1920, 1080), 640, 0, QRectF(0, 0, 1920, 1080)},
        {QRectF(0, 0, 1920, 1080), 0, 0, QRectF(0, 0, 1920, 1080)},
    };
    for (const Case& c : cases) {
        const QRectF r = geometry::fullScreenRect(c.screen, c.nativeWidth, c.nativeHeight);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-3);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-3);
        EXPECT_EQ(r.y(), c.expected.y());
        EXPECT_EQ(r.height(), c.expected.height());
    }
}

TEST(LiveViewGeometry, WindowFollowsTheCameraRatio) {
    // The proposed height of 300 is ignored and the width decides. The result is not 870 / (4/3) =
    // 652.5 but 540, the height of a 4:3 picture 720 wide, so the function does more than divide
    // the window's width by the ratio.
    EXPECT_NEAR(geometry::windowSizeForProposedSize(QSizeF(870, 300), 4.0f / 3.0f).height(), 540.0,
                1e-3);
    EXPECT_EQ(geometry::windowSizeForProposedSize(QSizeF(870, 300), 4.0f / 3.0f).width(), 870.0);
    // Zero or unknown ratios keep the proposal.
    const float bad[] = {0.0f, -1.0f, std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
    // NaN compares false with everything, so a test such as "ratio <= 0" alone would let it
    // through. Infinity is positive and has to be turned away separately.
    for (float ratio : bad) {
        EXPECT_EQ(geometry::windowSizeForProposedSize(QSizeF(870, 300), ratio), QSizeF(870, 300));
        EXPECT_EQ(geometry::fittedRect(QSizeF(500, 480), ratio), QRectF(0, 0, 500, 480));
    }
    // A height of 0 gives ratio 0 instead of a division by zero, and 0 is one of the values that
    // the sizing functions above treat as unknown.
    EXPECT_EQ(geometry::imageRatio(640, 0), 0.0f);
    EXPECT_FLOAT_EQ(geometry::imageRatio(640, 480), 4.0f / 3.0f);
}

TEST(LiveViewGeometry, ThePictureFitsItsAreaCentred) {
    struct Case {
        QSizeF area;
        float ratio;
        QRectF expected;
    };
    // The largest rectangle of the given ratio inside the area, with the spare space halved. For
    // 800x900 at 4:3 the height is 800 * 3 / 4 = 600, leaving (900 - 600) / 2 = 150 above and
    // below. An empty area must give an empty rectangle.
    const Case cases[] = {
        {QSizeF(800, 600), 4.0f / 3.0f, QRectF(0, 0, 800, 600)},
        // Taller than the camera (a maximised window, a dragged bottom edge): bands above and
        // below, the whole width shown.
        {QSizeF(800, 900), 4.0f / 3.0f, QRectF(0, 150, 800, 600)},
        // Wider (a tiled half screen): bands left and right.
        {QSizeF(1200, 600), 4.0f / 3.0f, QRectF(200, 0, 800, 600)},
        {QSizeF(800, 600), 16.0f / 9.0f, QRectF(0, 75, 800, 450)},
        {QSizeF(0, 0), 4.0f / 3.0f, QRectF(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        const QRectF r = geometry::fittedRect(c.area, c.ratio);
        // A tolerance is needed because 4/3 and 16/9 are rounded when stored as float.
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-3) << c.area.width() << "x" << c.area.height();
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-3);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-3);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-3);
    }
}

namespace {

// The window handling with its questions answered by the test and its signals recorded.
class LiveViewWindowTest : public ::testing::Test, public LiveViewWindowHost {
protected:
    // Puts a plain widget at index 0 and the view at index 1 with stretch 1, so that a return from
    // full screen can be checked for both position and stretch. Adding the widgets makes
    // mainWindow their parent. Widgets need a running QApplication before the fixture is built.
    LiveViewWindowTest() {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QWidget(&mainWindow));
        layout->addWidget(view, 1);
        mainWindow.resize(870, 540);
    }

    ~LiveViewWindowTest() override {
        // The handler goes first because it holds pointers to the view, the windows, the settings
        // and this host. A view that still has a parent is left to that parent, since deleting it
        // here as well would not be needed.
        handler_.reset();
        // A view taken out of the main window is deleted here.
        if (view->parentWidget() == nullptr)
            delete view;
    }

    bool mainWindowIsKey() const override { return mainKey; }
    bool fullScreenWindowIsKey() const override { return fullScreenKey; }
    std::optional<QRect> mainScreenFrame() const override { return screen; }
    bool movieRecording() const override { return recording; }
    QWidget* frontmostWindow() const override { return front; }
    // The main window is classified as Other too, so the handler cannot tell it from an unrelated
    // window by this answer alone.
    FrontWindow classifyWindow(QWidget* w) const override {
        return w == &overlayWindow ? FrontWindow::LiveOverlay : FrontWindow::Other;
    }

    // Builds the handler on first use, so a test can change settings or host fields before it
    // exists. The signals are connected once, right after construction; anything emitted inside
    // the constructor would not be recorded.
    LiveViewWindowHandler& handler() {
        if (handler_)
            return *handler_;
        handler_ =
            std::make_unique<LiveViewWindowHandler>(view, &mainWindow, this, &settings, &center);
        LiveViewWindowHandler* h = handler_.get();
        QObject::connect(h, &LiveViewWindowHandler::liveTimeStampChanged,
                         [this](bool on) { captureStamp = on; });
        QObject::connect(h, &LiveViewWindowHandler::recordingStopRequested,
                         [this] { trace += "stop-recording "; });
        QObject::connect(h, &LiveViewWindowHandler::measurementFullScreenExitRequested,
                         [this] { trace += "measurement "; });
        QObject::connect(h, &LiveViewWindowHandler::zoomTextChanged,
                         [this](const QString& text) { zoomText = text; });
        QObject::connect(h, &LiveViewWindowHandler::thumbnailTrackingRectsObsolete,
                         [this](const QString& grid) { trace += grid + " "; });
        // Only the family name goes into the trace, not the point size.
        QObject::connect(
            h, &LiveViewWindowHandler::liveOverlayFontChosen,
            [this](QWidget*, const QFont& f) { trace += "overlay-font:" + f.family() + " "; });
        QObject::connect(h, &LiveViewWindowHandler::measurementWindowsFontChosen,
                         [this](QWidget*, const QFont&) { trace += "measurement-font "; });
        return *handler_;
    }

    QWidget mainWindow;
    // Owned by mainWindow through Qt's parent relation, so it is not deleted by hand.
    QVBoxLayout* layout = new QVBoxLayout(&mainWindow);
    VirtualScheduler scheduler;
    NotificationCenter center;
    // Declared after scheduler and center because members are initialised in declaration order and
    // the view's constructor receives both addresses.
    KelvarionDrawView* view = new KelvarionDrawView(nullptr, &scheduler, &center);
    SettingsStore settings;
    std::unique_ptr<LiveViewWindowHandler> handler_;
    bool mainKey = true;
    bool fullScreenKey = false;
    bool recording = false;
    bool captureStamp = false;
    std::optional<QRect> screen = QRect(0, 0, 2560, 1440);
    QWidget* front = &mainWindow;
    QString zoomText;
    // Each recorded signal adds a word and a space, so one comparison checks which signals came,
    // how often and in what order.
    QString trace;
    QWidget overlayWindow;
};

} // namespace

TEST_F(LiveViewWindowTest, ZoomMenuSteps) {
    // Setting the native size also announces the zoom text, which is why it reads 1.00 before any
    // step.
    handler().setNativeMicroscopeResolution(QSize(640, 480));
    EXPECT_EQ(zoomText, QStringLiteral("1.00"));
    EXPECT_FLOAT_EQ(handler().maxDigitalZoomValue(), 4.0f);
    handler().getDigitalZoom(true, 1);
    EXPECT_EQ(zoomText, QStringLiteral("1.10"));
    // Not a menu item, or no key window: nothing.
    handler().getDigitalZoom(false, 1);
    mainKey = false;
    // fullScreenKey is false by default, so with mainKey cleared neither window is key and the
    // step is dropped.
    handler().getDigitalZoom(true, 1);
    EXPECT_EQ(zoomText, QStringLiteral("1.10"));
    mainKey = true;
    // 1.10 plus 35 steps would be 4.60; the text must stop at the maximum of 4.00.
    for (int i = 0; i < 35; ++i)
        handler().getDigitalZoom(true, 1);
    EXPECT_EQ(zoomText, QStringLiteral("4.00"));
    handler().getDigitalZoom(true, 2);
    EXPECT_EQ(zoomText, QStringLiteral("3.90"));
    // 640 / 3.9 = 164.1, cut down to 164, so the menu steps reach the crop and not just the text.
    EXPECT_EQ(handler().digitalZoom().zoomedImageRect().width(), 164.0);
    // A new native size starts again at 1.
    handler().setNativeMicroscopeResolution(QSize(320, 240));
    EXPECT_EQ(zoomText, QStringLiteral("1.00"));
    EXPECT_FLOAT_EQ(handler().maxDigitalZoomValue(), 2.0f);
}

TEST_F(LiveViewWindowTest, FullScreenInAndOut) {
    handler().setNativeMicroscopeResolution(QSize(640, 480));
    view->setAVLayer();
    // Remembered before the switch, because the view leaves this layout while it is in the
    // full-screen window.
    const int index = layout->indexOf(view);
    handler().toggleFullScreenFromMainWindow();
    ASSERT_TRUE(handler().microscopeViewIsFullScreen());
    FullScreenWindow* window = handler().fullScreenWindow();
    ASSERT_NE(window, nullptr);
    // The window manager's full screen, not a window kept on top at the screen's size.
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(view->parentWidget(), window);
    // The same rectangle as in the geometry test: 1920 wide for a 4:3 picture 1440 high, centred
    // on 2560.
    EXPECT_EQ(view->geometry(), QRect(320, 0, 1920, 1440));
    EXPECT_TRUE(view->model().fullScreenEscMessagePending());
    EXPECT_EQ(view->model().fullScreenMessage().fontSize(), 28);
    // Zoom works from the full-screen window while it is key.
    mainKey = false;
    fullScreenKey = true;
    handler().getDigitalZoom(true, 1);
    EXPECT_EQ(zoomText, QStringLiteral("1.10"));

    handler().cancelFullScreenMode();
    EXPECT_FALSE(handler().microscopeViewIsFullScreen());
    EXPECT_EQ(handler().fullScreenWindow(), nullptr);
    EXPECT_EQ(view->parentWidget(), &mainWindow);
    EXPECT_EQ(layout->indexOf(view), index);
    EXPECT_EQ(layout->stretch(index), 1);
    EXPECT_FALSE(view->model().fullScreenEscMessagePending());
    // Zoom keys in the full-screen window no longer count.
    handler().getDigitalZoom(true, 1);
    // fullScreenKey is still true here, so the handler must also consider whether it is in full
    // screen, and not rely on the host's answer alone.
    EXPECT_EQ(zoomText, QStringLiteral("1.10"));
    QApplication::processEvents(); // the window's deferred deletion
}

TEST_F(LiveViewWindowTest, NoScreenNoFullScreen) {
    screen.reset();
    // Without a screen frame there is no size to work with, so the request is dropped before the
    // view is moved.
    handler().toggleFullScreenFromMainWindow();
    EXPECT_FALSE(handler().microscopeViewIsFullScreen());
    EXPECT_EQ(view->parentWidget(), &mainWindow);
}

TEST_F(LiveViewWindowTest, FullScreenWithoutANativeSizeCoversTheScreen) {
    handler().toggleFullScreenFromMainWindow();
    ASSERT_TRUE(handler().microscopeViewIsFullScreen());
    // No native size was set, so the geometry falls back to the whole screen frame.
    EXPECT_EQ(view->geometry(), QRect(0, 0, 2560, 1440));
    handler().toggleFullScreenFromMainWindow();
    QApplication::processEvents();
}

TEST_F(LiveViewWindowTest, EscPriority) {
    struct Case {
        bool fullScreen, recording;
        const char* trace;
    };
    // One call does one thing, the first that applies: leave full screen, else stop the recording,
    // else pass the request on to the measurement windows. In the first row the recording must go
    // on, hence the empty trace. That call also ends full screen, so the later rows start in the
    // main window.
    const Case cases[] = {
        {true, true, ""},
        {false, true, "stop-recording "},
        {false, false, "measurement "},
    };
    for (const Case& c : cases) {
        trace.clear();
        recording = c.recording;
        if (c.fullScreen)
            handler().toggleFullScreenFromMainWindow();
        handler().cancelFullScreenMode();
        EXPECT_FALSE(handler().microscopeViewIsFullScreen());
        EXPECT_EQ(trace.toStdString(), c.trace);
    }
    QApplication::processEvents();
}

TEST_F(LiveViewWindowTest, TimeStampSwitchIsStored) {
    view->setAVLayer();
    handler().toggleLiveTimeStamp();
    EXPECT_TRUE(handler().addLiveTimestampFirstVideo());
    // The switch has to agree in four places: the handler's flag, the signal recorded in
    // captureStamp, the view's time stamp layer and the stored setting.
    EXPECT_TRUE(captureStamp);
    EXPECT_NE(view->model().timestampLayer(), nullptr);
    EXPECT_TRUE(settings.boolForKey(QStringLiteral("ActivateTimestamp")));
    handler().toggleLiveTimeStamp();
    EXPECT_FALSE(handler().addLiveTimestampFirstVideo());
    EXPECT_EQ(view->model().timestampLayer(), nullptr);
    EXPECT_FALSE(settings.boolForKey(QStringLiteral("ActivateTimestamp")));
    // While another window is key the menu action turns it off.
    handler().toggleLiveTimeStamp();
    mainKey = false;
    handler().toggleLiveTimeStamp();
    EXPECT_FALSE(handler().addLiveTimestampFirstVideo());
    EXPECT_FALSE(settings.boolForKey(QStringLiteral("ActivateTimestamp")));
}

TEST_F(LiveViewWindowTest, CameraSetUpAppliesTheStoredTimeStampWhateverWindowIsKey) {
    settings.setBool(QStringLiteral("ActivateTimestamp"), true);
    mainKey = false;
    view->setAVLayer();
    // Unlike the menu action, this must not depend on the key window. If it went through the
    // toggle, a camera set up while another window is key would lose the time stamp and overwrite
    // the stored setting with false.
    handler().applyActivateTimestampPreference();
    EXPECT_TRUE(handler().addLiveTimestampFirstVideo());
    EXPECT_TRUE(captureStamp);
    EXPECT_NE(view->model().timestampLayer(), nullptr);
    EXPECT_TRUE(settings.boolForKey(QStringLiteral("ActivateTimestamp")));
}

TEST_F(LiveViewWindowTest, ResizingShowsTheWholePictureAtEverySize) {
    QRect comment, liveOverlay;
    // The context object for the two connections below. The handler outlives this test body, and
    // the lambdas write to local variables; scope is declared after those locals, so it is
    // destroyed first and breaks the connections in time.
    QObject scope;
    QObject::connect(&handler(), &LiveViewWindowHandler::commentOverlayGeometryChanged, &scope,
                     [&](const QRect&, const QRect& viewFrame) { comment = viewFrame; });
    QObject::connect(&handler(), &LiveViewWindowHandler::liveOverlayGeometryChanged, &scope,
                     [&](const QRect&, const QRect& viewFrame) { liveOverlay = viewFrame; });
    handler().setNativeMicroscopeResolution(QSize(640, 480));
    EXPECT_EQ(handler().windowWillResize(QSize(870, 100)), QSize(870, 540));
    // The area the window gives the live view, at sizes a window manager imposes.
    QWidget area;
    // The handler sizes the view within its parent widget, so a bare parent lets the test impose
    // sizes without the main window's layout interfering.
    view->setParent(&area);
    view->setAVLayer();
    struct Case {
        QSize area;
        QRect view;
    };
    // The fitting rule in whole pixels: 640x900 leaves (900 - 480) / 2 = 210 above, 1000x480
    // leaves (1000 - 640) / 2 = 180 at the left, and 320x1000 gives a height of 240 with 380
    // above.
    const Case cases[] = {
        {QSize(640, 480), QRect(0, 0, 640, 480)},
        {QSize(640, 900), QRect(0, 210, 640, 480)},  // maximised, or the bottom edge dragged
        {QSize(1000, 480), QRect(180, 0, 640, 480)}, // a tiled half screen
        {QSize(320, 1000), QRect(0, 380, 320, 240)},
    };
    for (const Case& c : cases) {
        area.resize(c.area);
        handler().windowDidResize();
        EXPECT_EQ(view->geometry(), c.view) << c.area.width() << "x" << c.area.height();
        EXPECT_TRUE(area.rect().contains(view->geometry()));
        // The layer's frame is in the view's own coordinates, so it starts at 0,0 even when the
        // view is offset in its area.
        EXPECT_EQ(view->model().layer(LayerKind::Video)->frame,
                  QRectF(QPointF(0, 0), c.view.size()));
        EXPECT_EQ(comment, c.view);
        EXPECT_EQ(liveOverlay, comment);
    }
    EXPECT_TRUE(view->model().needsLayerUpdate());
    // Cleared so that the next check passes only if the move itself sends the geometry again.
    comment = QRect();
    handler().windowDidMove();
    EXPECT_EQ(comment, view->geometry());
    // area is a local that deletes its children. Taking the view out first keeps the fixture's
    // pointer valid, and the fixture's destructor then deletes the parentless view.
    view->setParent(nullptr);
}

TEST_F(LiveViewWindowTest, UnknownRatioLeavesTheWindowAlone) {
    // A height of 0 makes the ratio unknown: the proposed window size is kept as it is, and the
    // view fills its area without bands.
    handler().setNativeMicroscopeResolution(QSize(640, 0));
    EXPECT_EQ(handler().windowWillResize(QSize(870, 333)), QSize(870, 333));
    QWidget area;
    area.resize(500, 400);
    view->setParent(&area);
    handler().windowDidResize();
    EXPECT_EQ(view->geometry(), QRect(0, 0, 500, 400)); // the whole area
    view->setParent(nullptr);
}

TEST_F(LiveViewWindowTest, ThumbnailTabs) {
    handler().tabViewWillSelectTabViewItem(0);
    handler().tabViewWillSelectTabViewItem(1);
    // Tab 0 reports the movieClips grid and tab 1 the imageClips grid, one signal for each
    // selection.
    EXPECT_EQ(trace, QStringLiteral("movieClips imageClips "));
}

TEST_F(LiveViewWindowTest, FontPanelActsOnTheFrontmostWindow) {
    // Stored before the first handler() call, so the handler is built with this name already in
    // the settings.
    settings.setString(QStringLiteral("FontName"), QStringLiteral("Monaco"));
    EXPECT_EQ(handler().fontNameSetting(), QStringLiteral("Monaco"));
    handler().openFontPanel();
    ASSERT_NE(handler().fontPanel(), nullptr);
    EXPECT_FALSE(handler().fontPanel()->isModal());
    EXPECT_TRUE(handler().fontPanel()->isVisible());
    EXPECT_TRUE(trace.isEmpty()); // opening changes nothing

    QFont picked(QStringLiteral("DejaVu Serif"));
    picked.setPointSize(20);
    // Main window in front: only the remembered name changes.
    handler().kelvarionChangeFont(picked);
    // The name is remembered as it was picked; QFont::family() returns the requested family,
    // whether or not it is installed.
    EXPECT_EQ(handler().fontNameSetting(), picked.family());
    EXPECT_TRUE(trace.isEmpty());
    // The live overlay's window in front: the font named so, at that size.
    front = &overlayWindow;
    handler().kelvarionChangeFont(picked);
    EXPECT_EQ(trace, QStringLiteral("overlay-font:") + picked.family() + QStringLiteral(" "));
    trace.clear();
    // Any other window: its measurement windows.
    QWidget other;
    // Classified as Other just like the main window, yet here the measurement signal is expected,
    // so the handler has to recognise its main window separately.
    front = &other;
    handler().kelvarionChangeFont(picked);
    EXPECT_EQ(trace, QStringLiteral("measurement-font "));
}

TEST(FontResolver, StoredNamesFallBackToInstalledFamilies) {
    for (const char* name : {"Monaco", "Helvetica", "No Such Family 12345"}) {
        const QString family = FontResolver::resolvedFamily(QString::fromLatin1(name));
        EXPECT_FALSE(family.isEmpty()) << name;
        // The size is in pixels, not points, so it does not vary with the screen's resolution.
        EXPECT_EQ(FontResolver::font(QString::fromLatin1(name), 18).pixelSize(), 18);
    }
    // Whatever the name, an installed family that Qt then uses; "Monaco" without its own face is
    // a monospace one (fontconfig may alias "Helvetica" to a metric twin before sans-serif).
    for (const char* name : {"Monaco", "Helvetica", "No Such Family 12345"}) {
        const QString family = FontResolver::resolvedFamily(QString::fromLatin1(name));
        // Qt may add the foundry: "Nimbus Sans [urw]".
        EXPECT_TRUE(QFontInfo(FontResolver::font(QString::fromLatin1(name), 18))
                        .family()
                        .startsWith(family))
            << name;
    }
    const QString monaco = FontResolver::resolvedFamily(QStringLiteral("Monaco"));
    // With a real Monaco installed there is no fallback to check, so the test holds on machines
    // with or without it.
    if (monaco != QStringLiteral("Monaco")) {
        EXPECT_EQ(monaco, FontResolver::resolvedFamily(QStringLiteral("monospace")));
    }
}

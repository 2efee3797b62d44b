/*
 * Tests the live view widget by painting it into an image and reading single pixels, and by
 * sending it input events. Frames wait in a mailbox, which another thread may fill, until the GUI
 * thread processes events and the view takes the newest. Layers, opacity and the fade are kept in
 * the view's model, whose time comes from a virtual scheduler. Snapshot requests leave through the
 * notification center, where the fixture notes their channel numbers.
 */
#include "liveview/kelvarion_draw_view.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using namespace kelvarion;

namespace {

VideoFramePtr colouredFrame(QColor colour, std::uint64_t sequence = 0) {
    auto f = std::make_shared<VideoFrame>();
    f->image = QImage(64, 48, QImage::Format_RGB32);
    f->image.fill(colour);
    f->sequence = sequence;
    return f;
}

class DrawViewTest : public ::testing::Test {
protected:
    DrawViewTest() {
        view.resize(640, 480);
        center.addObserver(
            QString::fromLatin1(names::kRequestSnapshot),
            [this](const Notification& n) { snapshots.push_back(n.object.toInt()); });
    }
    // grab() paints at once and works without showing the widget. Rows count from the top here,
    // whereas the model's y counts from the bottom.
    QColor pixel(int x, int y) { return view.grab().toImage().pixelColor(x, y); }

    // The view gets pointers to the scheduler and the center, so both are declared before it and
    // outlive it.
    VirtualScheduler scheduler;
    NotificationCenter center;
    KelvarionDrawView view{nullptr, &scheduler, &center};
    std::vector<int> snapshots;
};

} // namespace

TEST_F(DrawViewTest, FramesFromAnotherThreadShowTheNewest) {
    std::thread capture([this] {
        // Only the last of the 200 frames is red, so a red pixel proves that the newest one is
        // shown.
        for (std::uint64_t i = 1; i <= 200; ++i)
            view.presentFrame(colouredFrame(i == 200 ? Qt::red : Qt::blue, i));
    });
    // This thread handles no events while it waits, so the frames pile up in the mailbox and a
    // wake-up is still pending afterwards.
    capture.join();
    EXPECT_TRUE(view.frameMailbox()->wakeUpPending());
    QApplication::processEvents();
    ASSERT_NE(view.currentFrame(), nullptr);
    EXPECT_EQ(view.currentFrame()->sequence, 200u);
    // The first frame brought the video layer; with live video on it is what shows.
    view.setDrawMicroscopeVideoImage(true);
    view.setNeedsDisplay();
    EXPECT_EQ(pixel(320, 240), QColor(Qt::red));
    view.presentFrame(nullptr);
    QApplication::processEvents();
    EXPECT_EQ(view.currentFrame(), nullptr);
    EXPECT_EQ(pixel(320, 240), QColor(Qt::black));
}

TEST_F(DrawViewTest, PaintsOverlayAtItsOpacityAndFrozenFrameThroughTheFilters) {
    view.setAVLayer();
    view.setDrawMicroscopeVideoImage(true);
    view.presentFrame(colouredFrame(Qt::black));
    QApplication::processEvents();
    QImage white(10, 10, QImage::Format_RGB32);
    white.fill(Qt::white);
    view.setOverlayImage(white);
    const QColor blended = pixel(100, 100);
    // 255 * 0.6 = 153; the margin of 2 leaves room for rounding in the blend.
    EXPECT_NEAR(blended.red(), 153, 2); // 0.6 of white over black
    // The frozen frame goes through the view's colour filters.
    ColorSettings dark;
    dark.brightness = -1.0f;
    view.setContentFilters(ColorFilterChain::make(dark));
    QImage grey(10, 10, QImage::Format_RGB32);
    grey.fill(QColor(128, 128, 128));
    view.setFreezeImage(grey);
    // The white overlay is still set, yet no trace of it shows: the frozen frame covers it.
    EXPECT_EQ(pixel(300, 200), QColor(Qt::black));
    view.setContentFilters(nullptr);
    view.update();
    EXPECT_EQ(pixel(300, 200), QColor(128, 128, 128));
}

TEST_F(DrawViewTest, ClicksAndKeysReachTheModel) {
    view.setVideoChannelNumber(1);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    EXPECT_EQ(snapshots, std::vector<int>{1});

    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::ShiftModifier);
    QApplication::sendEvent(&view, &up);
    // With Shift an arrow key moves the opacity by 0.1, from the initial 0.6 to 0.7.
    EXPECT_FLOAT_EQ(view.model().overlayOpacity(), 0.7f);
    // Qt reports 120 per wheel notch, so this is 20 notches down at 0.01 each: 0.7 - 0.2 = 0.5.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120 * 20),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_FLOAT_EQ(view.model().overlayOpacity(), 0.5f);
}

TEST_F(DrawViewTest, PlaceholderStatusAndEscHintPaint) {
    view.setMicroscopeStatusMessage(5);
    EXPECT_EQ(view.microscopeStatusText(), QStringLiteral("Looking for a microscope…"));
    const QImage placeholder = view.grab().toImage();
    EXPECT_FALSE(placeholder.isNull());
    view.setAVLayer();
    view.setDrawMicroscopeVideoImage(true);
    view.setFullScreenMode(true, QSize(640, 480));
    // Painting brings the layers up to date, and only then does the hint exist.
    view.grab();
    EXPECT_NE(view.model().layer(LayerKind::EscCapsule), nullptr);
    // The capsule is white at the start of the fade, under the text's row.
    const QPointF at = view.model().fullScreenMessage().messagePosition();
    // 480 - y converts from the model's bottom-up axis to image rows. Four pixels left of the text
    // is still inside the capsule but clear of the letters.
    const QColor start = pixel(qRound(at.x()) - 4, 480 - qRound(at.y()) - 2);
    // White at 0.8 over black is about 204 before the fade begins.
    EXPECT_GT(start.red(), 150);
    // Moves the virtual clock past the whole fade without any real waiting.
    scheduler.advance(1500ms);
    EXPECT_EQ(view.model().layer(LayerKind::EscCapsule), nullptr);
    EXPECT_EQ(pixel(qRound(at.x()) - 4, 480 - qRound(at.y()) - 2), QColor(Qt::black));
}

// The engine reads in the mailbox the size the view shows frames at, in device pixels.
TEST_F(DrawViewTest, TheViewPublishesItsSizeInDevicePixels) {
    view.grab(); // delivers the pending resize
    // At a pixel ratio of 2, for example, a view of 640 by 480 asks for frames of 1280 by 960.
    EXPECT_EQ(view.frameMailbox()->wantedSize(), QSize(640, 480) * view.devicePixelRatio());
    view.resize(800, 450);
    view.grab();
    EXPECT_EQ(view.frameMailbox()->wantedSize(), QSize(800, 450) * view.devicePixelRatio());
}

// Full screen on a real X server with a window manager and a panel: run by
// scripts/with_x11_session.sh (Xvfb and openbox), on Qt's xcb platform.
#include "liveview/full_screen_window.h"
#include "liveview/kelvarion_draw_view.h"
#include "liveview/live_view_window_handler.h"
#include "platform/settings_store.h"
#include "support/event_loop.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace kelvarion {
namespace {

using testing::runEventsUntil;

// The window's property as xprop prints it ("NAME(TYPE) = value"); empty when it has none.
QString windowProperty(const QWidget& window, const char* name) {
    // A separate process reads the property from the X server, so the result is what the server
    // holds and not what Qt assumes.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                          QString::fromLatin1(name)});
    // The call also returns false when xprop cannot be started, so a missing tool and a timeout
    // both give an empty text.
    if (!xprop.waitForFinished(10000))
        return {};
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

bool setWindowProperty(const QWidget& window, const char* name, const char* format,
                       const QString& value) {
    // xprop needs the format before it can set a property: "32c" stands for 32-bit cardinals.
    // execute() returns a negative number when the program cannot be started, so only 0 counts as
    // success.
    return QProcess::execute(QStringLiteral("xprop"),
                             {QStringLiteral("-id"), QString::number(window.winId()),
                              QStringLiteral("-f"), QString::fromLatin1(name),
                              QString::fromLatin1(format), QStringLiteral("-set"),
                              QString::fromLatin1(name), value}) == 0;
}

bool exposed(const QWidget& window) {
    // A widget has no window handle until its native window exists; until then it counts as not
    // exposed.
    return window.windowHandle() && window.windowHandle()->isExposed();
}

QImage screenshot() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window 0 is the root window, so the picture shows what is on the screen, with the stacking
    // of all windows applied.
    QImage image = screen->grabWindow(0).toImage();
    // A later grab overwrites the file, so the last one taken remains for a person to look at.
    if (const QByteArray dir = qgetenv("KELVARION_TEST_SCREENSHOTS"); !dir.isEmpty())
        image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/full_screen.png"));
    return image;
}

VideoFramePtr greenFrame() {
    auto frame = std::make_shared<VideoFrame>();
    // At 4:3 the picture leaves black bars at the left and right of a wider screen, and the test
    // samples one of them.
    frame->image = QImage(640, 480, QImage::Format_RGB32);
    frame->image.fill(QColor(0, 200, 0));
    return frame;
}

class FullScreenOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
            << "run through scripts/with_x11_session.sh";
        screen = QGuiApplication::primaryScreen()->geometry();

        // A panel along the top edge that reserves its strip, as desktop panels do.
        panel.setAttribute(Qt::WA_X11NetWmWindowTypeDock);
        panel.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        panel.setAutoFillBackground(true);
        QPalette palette = panel.palette();
        // Red differs from the green and black expected later, so a panel left on top is noticed.
        palette.setColor(QPalette::Window, Qt::red);
        panel.setPalette(palette);
        panel.setGeometry(screen.x(), screen.y(), screen.width(), kPanelHeight);
        // Set before show(), so the reservation is there when the window manager first sees the
        // window. The third number is the height reserved at the top and the tenth the last column
        // it covers: a screen 1280 wide gives 40 and 1279.
        ASSERT_TRUE(setWindowProperty(
            panel, "_NET_WM_STRUT_PARTIAL", "32c",
            QStringLiteral("0,0,%1,0,0,0,0,0,0,%2,0,0").arg(kPanelHeight).arg(screen.width() - 1)));
        panel.show();

        mainWindow.setGeometry(screen.x() + 100, screen.y() + 100, 800, 600);
        auto* layout = new QVBoxLayout(&mainWindow);
        view = new KelvarionDrawView(&mainWindow);
        layout->addWidget(view, 1);
        mainWindow.show();
        ASSERT_TRUE(runEventsUntil([&] { return exposed(panel) && exposed(mainWindow); }));

        handler = std::make_unique<LiveViewWindowHandler>(view, &mainWindow, nullptr, &settings);
        handler->setNativeMicroscopeResolution(QSize(640, 480));
        view->setDrawMicroscopeVideoImage(true);
        view->presentFrame(greenFrame());
    }

    static constexpr int kPanelHeight = 40;
    QRect screen;
    QTemporaryDir home;
    SettingsStore settings{home.filePath(QStringLiteral("settings.plist"))};
    QWidget panel;
    QWidget mainWindow;
    KelvarionDrawView* view = nullptr;
    // Declared last and so destroyed first, while the windows, the view and the settings it was
    // given pointers to still exist.
    std::unique_ptr<LiveViewWindowHandler> handler;
};

TEST_F(FullScreenOnX11, TheWindowManagersFullScreenCoversThePanel) {
    handler->toggleFullScreenFromMainWindow();
    ASSERT_TRUE(handler->microscopeViewIsFullScreen());
    FullScreenWindow* window = handler->fullScreenWindow();
    ASSERT_NE(window, nullptr);

    // The window manager put it into its full-screen state, over the panel's strip.
    EXPECT_TRUE(runEventsUntil([&] {
        // The window manager acts on its own time, so the three conditions are polled together.
        // The frame must equal the whole screen; stopping below the panel would leave it 40 pixels
        // short.
        return exposed(*window) &&
               windowProperty(*window, "_NET_WM_STATE").contains("_NET_WM_STATE_FULLSCREEN") &&
               window->frameGeometry() == screen;
    })) << windowProperty(*window, "_NET_WM_STATE").toStdString()
        << " at " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();

    // On screen: the live view in the middle of the panel's strip, black beside the picture.
    const QPoint strip(screen.center().x(), screen.y() + kPanelHeight / 2);
    EXPECT_TRUE(runEventsUntil([&] {
        // Each attempt takes a new picture, because a window can be exposed before its first frame
        // is painted. The strip is sampled at half the panel's height, 20 pixels down.
        const QImage shot = screenshot();
        return shot.pixelColor(strip) == QColor(0, 200, 0) &&
               shot.pixelColor(screen.x() + 5, strip.y()) == QColor(Qt::black);
    }));

    handler->toggleFullScreenFromMainWindow();
    EXPECT_FALSE(handler->microscopeViewIsFullScreen());
    // The view must be back in the main window as soon as the call returns, while the full-screen
    // window may need some turns of the event loop to go.
    EXPECT_EQ(view->window(), &mainWindow);
    EXPECT_TRUE(
        runEventsUntil([&] { return !handler->fullScreenWindow() && exposed(mainWindow); }));
}

} // namespace
} // namespace kelvarion

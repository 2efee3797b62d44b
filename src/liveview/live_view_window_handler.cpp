/*
 * Moves the live view between the main window and a full-screen window, fits it to the camera's
 * ratio, steps the digital zoom, and passes on time stamp and font choices. Entering full screen
 * records the view's parent, layout place and stretch, and leaving uses them to put it back, so
 * the two must alternate; microscopeViewIsFullScreen_ decides which one runs. The camera's
 * resolution has to be set before ratio and zoom limit mean anything. Questions about windows,
 * screen and recording go through host_, and effects on other windows leave as signals.
 */
#include "liveview/live_view_window_handler.h"

#include "liveview/full_screen_window.h"
#include "liveview/kelvarion_draw_view.h"
#include "liveview/live_view_geometry.h"
#include "platform/font_resolver.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontDialog>
#include <QScreen>

namespace kelvarion {

namespace {
constexpr int kDefaultFontSize = 12;
} // namespace

// Null arguments select defaults: this object as its own host, the standard settings and the
// default notification center.
LiveViewWindowHandler::LiveViewWindowHandler(KelvarionDrawView* liveView, QWidget* mainWindow,
                                             LiveViewWindowHost* host, SettingsStore* settings,
                                             NotificationCenter* center)
    : liveView_(liveView)
    , mainWindow_(mainWindow)
    , host_(host ? *host : static_cast<const LiveViewWindowHost&>(*this))
    , settings_(settings ? *settings : SettingsStore::standard())
    , center_(center ? *center : NotificationCenter::defaultCenter())
    , frontWindow_(mainWindow) {
    fontNameSetting_ = settings_.stringForKey(QString::fromLatin1(names::pref::kFontName));
    if (fontNameSetting_.isEmpty())
        fontNameSetting_ = QStringLiteral("Helvetica");
    currentFont_ = FontResolver::font(fontNameSetting_, kDefaultFontSize);

    // The font panel acts on the window that was in front before it.
    if (qApp != nullptr)
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            // Qt reports null when no widget has the focus, for instance when the application
            // loses it; the remembered window then stays.
            if (now == nullptr)
                return;
            QWidget* window = now->window();
            if (window != fontPanel_)
                frontWindow_ = window;
        });
}

LiveViewWindowHandler::~LiveViewWindowHandler() {
    // The panel is created without a parent, so no other widget deletes it.
    delete fontPanel_.data();
    delete fullScreenWindow_.data();
}

bool LiveViewWindowHandler::mainWindowIsKey() const {
    return mainWindow_ && mainWindow_->isActiveWindow();
}

bool LiveViewWindowHandler::fullScreenWindowIsKey() const {
    return fullScreenWindow_ && fullScreenWindow_->isActiveWindow();
}

std::optional<QRect> LiveViewWindowHandler::mainScreenFrame() const {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    return std::nullopt;
}

bool LiveViewWindowHandler::movieRecording() const {
    return processState().movieRecording.load();
}

// The last active window other than the font panel.
QWidget* LiveViewWindowHandler::frontmostWindow() const {
    return frontWindow_ ? frontWindow_.data() : mainWindow_.data();
}

void LiveViewWindowHandler::setNativeMicroscopeResolution(const QSize& size) {
    nativeMicroscopeResolutionWidth_ = static_cast<float>(size.width());
    nativeMicroscopeResolutionHeight_ = static_cast<float>(size.height());
    currentImageRatio_ = live_view_geometry::imageRatio(size.width(), size.height());
    // The image size is set before the maximum is read, and each new resolution starts again at
    // factor 1.
    digitalZoom_.setImageSize(QSizeF(size));
    maxDigitalZoomValue_ = digitalZoom_.maxZoomValue();
    updateDigitalZoom(1.0f);
}

void LiveViewWindowHandler::getDigitalZoom(bool senderIsMenuItem, int tag) {
    if (!senderIsMenuItem)
        return;
    // Zoom commands count only while the main window is active or, in full screen, the full-screen
    // window.
    const bool keyWindow =
        host_.mainWindowIsKey() || (microscopeViewIsFullScreen_ && host_.fullScreenWindowIsKey());
    if (!keyWindow)
        return;
    updateDigitalZoom(live_view_geometry::steppedZoomFactor(digitalZoom_.zoomFactor(), tag,
                                                            maxDigitalZoomValue_));
}

void LiveViewWindowHandler::updateDigitalZoom(float factor) {
    // Set first, because the rectangle read next belongs to the new factor and the view picks its
    // prompt font from that rectangle's width.
    digitalZoom_.setZoomFactor(factor);
    if (liveView_ != nullptr)
        liveView_->setZoom(factor, digitalZoom_.zoomedImageRect());
    emit zoomTextChanged(QString::asprintf("%.2f", static_cast<double>(digitalZoom_.zoomFactor())));
}

// Ends one thing per call, in this order: full screen, a running recording, then the measurement's
// full screen.
void LiveViewWindowHandler::cancelFullScreenMode() {
    if (microscopeViewIsFullScreen_) {
        toggleFullScreenFromMainWindow();
        return;
    }
    if (host_.movieRecording()) {
        emit recordingStopRequested();
        return;
    }
    emit measurementFullScreenExitRequested();
}

void LiveViewWindowHandler::toggleFullScreenFromMainWindow() {
    if (microscopeViewIsFullScreen_)
        leaveFullScreen();
    else
        enterFullScreen();
}

void LiveViewWindowHandler::enterFullScreen() {
    if (liveView_ == nullptr)
        return;
    const std::optional<QRect> screen = host_.mainScreenFrame();
    // Gives up before anything is moved, so without a screen the view stays in its place.
    if (!screen)
        return;
    const QRectF rect = live_view_geometry::fullScreenRect(
        QRectF(*screen), nativeMicroscopeResolutionWidth_, nativeMicroscopeResolutionHeight_);

    // All of this must be read before setParent below, which takes the view out of its parent's
    // layout.
    microscopeDrawViewRect_ = liveView_->geometry();
    microscopeDrawViewSuper_ = liveView_->parentWidget();
    savedLayout_ = microscopeDrawViewSuper_ ? microscopeDrawViewSuper_->layout() : nullptr;
    savedLayoutIndex_ = savedLayout_ ? savedLayout_->indexOf(liveView_) : -1;
    auto* savedBox = qobject_cast<QBoxLayout*>(savedLayout_.data());
    // Only box layouts have a stretch per index; for others 0 is stored and not used.
    savedStretch_ = savedBox && savedLayoutIndex_ >= 0 ? savedBox->stretch(savedLayoutIndex_) : 0;

    // The window covers the screen; the live view inside it may be wider than the screen.
    auto* window = new FullScreenWindow(&center_);
    liveView_->setParent(window);
    // The position is relative to the new window. On a 1920 x 1080 screen a picture at ratio 2 is
    // 2160 wide and starts at -120, so the window cuts off the same amount on both sides.
    liveView_->setGeometry(
        QRect(qRound(rect.x() - screen->x()), 0, qRound(rect.width()), screen->height()));
    // Qt hides a widget when its parent changes, so it has to be shown again, here and on the way
    // back.
    liveView_->show();
    window->showFullScreenOn(*screen);
    // Key presses go to the focused widget, and the view handles the arrow keys and Escape.
    liveView_->setFocus();
    fullScreenWindow_ = window;

    liveView_->setFullScreenMode(true, QSize(qRound(rect.width()), qRound(rect.height())));
    microscopeViewIsFullScreen_ = true;
}

void LiveViewWindowHandler::leaveFullScreen() {
    if (fullScreenWindow_)
        fullScreenWindow_->hide();
    // Cleared before the view goes back, so that a windowDidResize from now on fits it to its area
    // again.
    microscopeViewIsFullScreen_ = false;
    if (liveView_ != nullptr) {
        liveView_->setFullScreenMode(false, QSize());
        // The view must leave the full-screen window before that window is deleted, because Qt
        // deletes child widgets with their parent.
        liveView_->setParent(microscopeDrawViewSuper_);
        // A box layout gets the view back at its old index and stretch, and another layout takes
        // it at its end. Without a layout the saved geometry is restored.
        if (auto* box = qobject_cast<QBoxLayout*>(savedLayout_.data());
            box && savedLayoutIndex_ >= 0)
            box->insertWidget(savedLayoutIndex_, liveView_, savedStretch_);
        else if (savedLayout_)
            savedLayout_->addWidget(liveView_);
        else
            liveView_->setGeometry(microscopeDrawViewRect_);
        liveView_->show();
    }
    microscopeDrawViewSuper_ = nullptr;
    savedLayout_ = nullptr;
    savedLayoutIndex_ = -1;
    // Esc may have come from inside the window: it goes once its event is handled.
    if (fullScreenWindow_)
        fullScreenWindow_->deleteLater();
    // The pending deletion does not need this pointer; clearing it lets the next enterFullScreen
    // start with a new window.
    fullScreenWindow_ = nullptr;
}

void LiveViewWindowHandler::setLiveTimeStamp(bool on) {
    emit liveTimeStampChanged(on);
    if (liveView_ != nullptr)
        liveView_->toggleLiveTimestamp(on);
    // Remembered without a live view too, as the next toggle starts from this value.
    addLiveTimestampFirstVideo_ = on;
}

void LiveViewWindowHandler::toggleLiveTimeStamp() {
    // The stamp goes on only if the main window is active and the stamp was off; otherwise it goes
    // off. The result is stored as the preference.
    const bool on = host_.mainWindowIsKey() && !addLiveTimestampFirstVideo_;
    setLiveTimeStamp(on);
    settings_.setBool(QString::fromLatin1(names::pref::kActivateTimestamp), on);
}

void LiveViewWindowHandler::applyActivateTimestampPreference() {
    setLiveTimeStamp(settings_.boolForKey(QString::fromLatin1(names::pref::kActivateTimestamp)));
}

QSize LiveViewWindowHandler::windowWillResize(const QSize& proposed) const {
    return live_view_geometry::windowSizeForProposedSize(QSizeF(proposed), currentImageRatio_)
        .toSize();
}

void LiveViewWindowHandler::windowDidResize() {
    if (liveView_ == nullptr)
        return;
    // The whole picture at the camera's ratio, centred in the area the window gives the view,
    // whatever size the window manager imposes; in full screen the view is not the area's.
    QRect frame = liveView_->geometry();
    if (QWidget* area = liveView_->parentWidget(); area && !microscopeViewIsFullScreen_) {
        // Rounding to whole pixels can push an edge past the area, hence the intersection. In full
        // screen this step is skipped and the view keeps its geometry.
        frame = live_view_geometry::fittedRect(QSizeF(area->size()), currentImageRatio_)
                    .toRect()
                    .intersected(area->rect());
        liveView_->setGeometry(frame);
    }
    // The preview layer gets the size explicitly, so that the video matches the frame just
    // computed.
    liveView_->updateAVLayer(frame.size());
    const QRect mainFrame = mainWindow_ ? mainWindow_->frameGeometry() : QRect();
    // The window's frame is in screen coordinates, while the view's rectangle is relative to its
    // parent widget.
    emit commentOverlayGeometryChanged(mainFrame, frame);
    emit liveOverlayGeometryChanged(mainFrame, frame);
    liveView_->setNeedsDisplay();
}

void LiveViewWindowHandler::windowDidMove() {
    if (liveView_ != nullptr)
        emit commentOverlayGeometryChanged(mainWindow_ ? mainWindow_->frameGeometry() : QRect(),
                                           liveView_->geometry());
}

void LiveViewWindowHandler::tabViewWillSelectTabViewItem(int index) {
    emit thumbnailTrackingRectsObsolete(
        QString::fromLatin1(index == 0 ? names::kMovieClips : names::kImageClips));
}

void LiveViewWindowHandler::openFontPanel() {
    // The panel is built on first use and then kept, so the font signal is connected only once.
    if (!fontPanel_) {
        fontPanel_ = new QFontDialog();
        fontPanel_->setModal(false);
        fontPanel_->setOption(QFontDialog::NoButtons, false);
        connect(fontPanel_, &QFontDialog::currentFontChanged, this,
                [this](const QFont& font) { kelvarionChangeFont(font); });
    }
    {
        // Setting the font would emit currentFontChanged, and merely opening the panel would then
        // apply a font to the front window.
        const QSignalBlocker blocker(fontPanel_);
        fontPanel_->setCurrentFont(currentFont_);
    }
    fontPanel_->show();
    fontPanel_->raise();
    fontPanel_->activateWindow();
}

void LiveViewWindowHandler::kelvarionChangeFont(const QFont& font) {
    currentFont_ = font;
    fontNameSetting_ = font.family();
    // A font sized in pixels reports a point size of -1, so the pixel size is taken instead.
    const int size = font.pointSize() > 0 ? font.pointSize() : font.pixelSize();
    QWidget* front = host_.frontmostWindow();
    // The overlay test may be unset and comes first, then the main window; only windows matching
    // neither are passed to the host.
    const FrontWindow kind = isLiveOverlayWindow_ && isLiveOverlayWindow_(front)
                                 ? FrontWindow::LiveOverlay
                             : front == mainWindow_ ? FrontWindow::MainWindow
                                                    : host_.classifyWindow(front);
    // Carries on family and size only; a bold or italic choice stays in currentFont_ and is not
    // part of what the signals send.
    const QFont named = FontResolver::font(fontNameSetting_, size);
    switch (kind) {
    case FrontWindow::MainWindow:
        // The live view's own font size has no visible effect.
        break;
    case FrontWindow::LiveOverlay:
        emit liveOverlayFontChosen(front, named);
        break;
    case FrontWindow::Other:
        emit measurementWindowsFontChosen(front, named);
        break;
    }
}

} // namespace kelvarion

#pragma once

#include "liveview/digital_zoom.h"
#include "liveview/full_screen_window.h"
#include "liveview/live_view_window_host.h"

#include <QFont>
#include <QFontDialog>
#include <QLayout>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace kelvarion {

class KelvarionDrawView;
class NotificationCenter;
class SettingsStore;

// What the application controller does around the live view in the main window: digital zoom,
// full screen, Esc, the live time stamp switch, keeping the live view at the camera's aspect
// ratio, and the font panel. The controller owns one and forwards its actions and the main
// window's events here. It asks its host (or, without one, its own windows and the screen) and
// tells with its signals what other subsystems are to do. Thread: main.
class LiveViewWindowHandler : public QObject, private LiveViewWindowHost {
    Q_OBJECT
public:
    using FrontWindow = LiveViewWindowHost::FrontWindow;

    // host: null for the handler's own answers (the windows' active state, the primary screen,
    // the process's recording flag, the last active window other than the font panel).
    LiveViewWindowHandler(KelvarionDrawView* liveView, QWidget* mainWindow,
                          LiveViewWindowHost* host = nullptr, SettingsStore* settings = nullptr,
                          NotificationCenter* center = nullptr);
    ~LiveViewWindowHandler() override;

    // Camera set-up and native-size changes: the native size, its ratio, the zoom's frame and
    // maximum, and the zoom back to 1.
    void setNativeMicroscopeResolution(const QSize& size);
    float currentImageRatio() const { return currentImageRatio_; }

    // Zoom menu action; only menu items act.
    void getDigitalZoom(bool senderIsMenuItem, int tag);
    void updateDigitalZoom(float factor);
    DigitalZoom& digitalZoom() { return digitalZoom_; }
    float maxDigitalZoomValue() const { return maxDigitalZoomValue_; }

    // "Exit Full Screen Notification" and quit: full screen, else a recording, else a
    // measurement window's full screen.
    void cancelFullScreenMode();
    void toggleFullScreenFromMainWindow();
    bool microscopeViewIsFullScreen() const { return microscopeViewIsFullScreen_; }
    FullScreenWindow* fullScreenWindow() const { return fullScreenWindow_; }

    // Time stamp menu action: on only while the main window is key; the state is stored.
    void toggleLiveTimeStamp();
    // Camera set-up: the stored "ActivateTimestamp" as it is, whichever window is key.
    void applyActivateTimestampPreference();
    bool addLiveTimestampFirstVideo() const { return addLiveTimestampFirstVideo_; }
    // Camera shut-down: the time stamp goes, the stored preference stays.
    void removeLiveTimeStamp() { setLiveTimeStamp(false); }

    // Main window delegate.
    QSize windowWillResize(const QSize& proposed) const;
    void windowDidResize();
    void windowDidMove();
    void tabViewWillSelectTabViewItem(int index);

    // Font panel: non-modal; a font picked in it changes the remembered name and the frontmost
    // window's measurement texts.
    void openFontPanel();
    void kelvarionChangeFont(const QFont& font);
    QFontDialog* fontPanel() const { return fontPanel_; }
    QString fontNameSetting() const { return fontNameSetting_; }
    void setFontNameSetting(const QString& name) { fontNameSetting_ = name; }
    QFont currentFont() const { return currentFont_; }
    void setCurrentFont(const QFont& font) { currentFont_ = font; }
    // Whether a front window is the live overlay's: the overlay lies inside another window (the
    // main window or the full-screen window), so the window alone does not tell.
    void setLiveOverlayWindowTest(std::function<bool(QWidget*)> isLiveOverlayWindow) {
        isLiveOverlayWindow_ = std::move(isLiveOverlayWindow);
    }

signals:
    // The live time stamp went on or off: the capture controller refreshes it per frame.
    void liveTimeStampChanged(bool on);
    // Esc with no full screen to leave while a movie records.
    void recordingStopRequested();
    // Esc with neither full screen nor a recording: the first open measurement window in full
    // screen leaves it.
    void measurementFullScreenExitRequested();
    // The zoom factor's text, "%.2f".
    void zoomTextChanged(const QString& text);
    // The comment overlay (updateApplicationMainWindowRect:drawViewRect:) and the live
    // measurement overlay (updateMainWindowRect:kelvaronDrawViewRect:) follow the main window's
    // frame and the live view's frame; the comment overlay also when the window moves.
    void commentOverlayGeometryChanged(const QRect& mainWindowFrame, const QRect& liveViewFrame);
    void liveOverlayGeometryChanged(const QRect& mainWindowFrame, const QRect& liveViewFrame);
    // The thumbnail tabs change: this grid ("movieClips" or "imageClips") drops its tracking
    // areas (removeThumbnailTrackingRects).
    void thumbnailTrackingRectsObsolete(const QString& grid);
    // A font picked in the panel for the live overlay's window, or for the measurement windows
    // shown in that window (setFontAttributes:forKey: with the font attribute).
    void liveOverlayFontChosen(QWidget* window, const QFont& font);
    void measurementWindowsFontChosen(QWidget* window, const QFont& font);

private:
    // LiveViewWindowHost: the handler's own answers.
    bool mainWindowIsKey() const override;
    bool fullScreenWindowIsKey() const override;
    std::optional<QRect> mainScreenFrame() const override;
    bool movieRecording() const override;
    QWidget* frontmostWindow() const override;
    FrontWindow classifyWindow(QWidget*) const override { return FrontWindow::Other; }

    void setLiveTimeStamp(bool on);
    void enterFullScreen();
    void leaveFullScreen();

    KelvarionDrawView* liveView_;
    QPointer<QWidget> mainWindow_;
    const LiveViewWindowHost& host_;
    SettingsStore& settings_;
    NotificationCenter& center_;

    DigitalZoom digitalZoom_;
    float maxDigitalZoomValue_ = 1.0f;
    float nativeMicroscopeResolutionWidth_ = 0.0f;
    float nativeMicroscopeResolutionHeight_ = 0.0f;
    float currentImageRatio_ = 0.0f;

    bool microscopeViewIsFullScreen_ = false;
    QPointer<FullScreenWindow> fullScreenWindow_;
    QRect microscopeDrawViewRect_;
    QPointer<QWidget> microscopeDrawViewSuper_;
    QPointer<QLayout> savedLayout_;
    int savedLayoutIndex_ = -1;
    int savedStretch_ = 0;

    bool addLiveTimestampFirstVideo_ = false;

    QPointer<QFontDialog> fontPanel_;
    QFont currentFont_;
    QString fontNameSetting_;
    QPointer<QWidget> frontWindow_;
    std::function<bool(QWidget*)> isLiveOverlayWindow_;
};

} // namespace kelvarion

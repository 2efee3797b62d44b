#pragma once

#include "liveview/digital_zoom.h"
#include "liveview/full_screen_window.h"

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
// window's events here; the hooks reach the objects of other subsystems. Thread: main.
class LiveViewWindowHandler : public QObject {
    Q_OBJECT
public:
    // Kinds of the frontmost window, for the font panel.
    enum class FrontWindow { MainWindow, LiveOverlay, Other };

    struct Hooks {
        // Default: the main window is the active window.
        std::function<bool()> mainWindowIsKey;
        // Default: the full-screen window is the active window.
        std::function<bool()> fullScreenWindowIsKey;
        // The main screen's frame; none when there is no screen to take. Default: the primary
        // screen.
        std::function<std::optional<QRect>()> mainScreenFrame;
        // Capture controller: refresh the live time stamp per frame.
        std::function<void(bool)> setDrawLiveTimeStamp;
        // Default: the process's recording flag.
        std::function<bool()> movieRecording;
        std::function<void()> manuallyStopRecording;
        // The first open measurement window in full screen leaves it; false when none is.
        std::function<bool()> leaveMeasurementFullScreen;
        // Comment overlay and live measurement overlay (the latter only when one exists): the
        // main window's frame and the live view's frame.
        std::function<void(const QRect&, const QRect&)> updateCommentOverlay;
        std::function<void(const QRect&, const QRect&)> updateLiveOverlay;
        // The zoom factor's text, "%.2f".
        std::function<void(const QString&)> showZoomText;
        // Grid whose tracking areas go when the thumbnail tabs change ("movieClips" for the
        // tab at index 0, else "imageClips").
        std::function<void(const QString&)> removeThumbnailTrackingRects;
        // Font panel: the window in front (default: the last active window other than the
        // panel), the kind of a window, and the font set on the live overlay or on every
        // measurement window shown in that window.
        std::function<QWidget*()> frontmostWindow;
        std::function<FrontWindow(QWidget*)> classifyWindow;
        std::function<void(QWidget*, const QFont&)> setLiveOverlayFont;
        std::function<void(QWidget*, const QFont&)> setMeasurementWindowsFont;
    };

    LiveViewWindowHandler(KelvarionDrawView* liveView, QWidget* mainWindow, Hooks hooks,
                          SettingsStore* settings = nullptr, NotificationCenter* center = nullptr);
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
    // The window the font panel acts on: the last active window other than the panel.
    QWidget* frontmostWindow() const;

private:
    void setLiveTimeStamp(bool on);
    void enterFullScreen();
    void leaveFullScreen();

    KelvarionDrawView* liveView_;
    QPointer<QWidget> mainWindow_;
    Hooks hooks_;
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
};

} // namespace kelvarion

#pragma once

#include "capture/date_formatter.h"
#include "capture/kelvarion_time_stamp.h"
#include "liveview/full_screen_message.h"
#include "liveview/layer_list.h"
#include "platform/notification_center.h"
#include "platform/scheduler.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

namespace kelvarion {

// What the live view shows, as layers, and how it answers clicks, keys and the scroll wheel; the
// widget only paints it. Coordinates have their origin at the view's bottom-left corner.
// Thread: main.
class LiveViewModel {
public:
    // The result of a click.
    enum class ClickAction { RemovedOverlay, CancelledReplacePictureMode, RequestedSnapshot };
    // Keys the view handles; everything else is consumed without effect.
    enum class Key { Up, Down, Escape, Other };

    static constexpr int kCloseButtonSize = 32;
    static constexpr float kInitialOverlayOpacity = 0.6f;

    LiveViewModel(Scheduler& scheduler, NotificationCenter& center);
    LiveViewModel(const LiveViewModel&) = delete;
    LiveViewModel& operator=(const LiveViewModel&) = delete;

    // Size of the view and of its window (the Esc hint is laid out in the window's size).
    void setViewSize(const QSizeF& size);
    QSizeF viewSize() const { return viewSize_; }
    void setWindowSize(const QSizeF& size) { windowSize_ = size; }

    // Clock and time zone of the time stamps (tests fix them).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setTimeZone(const QTimeZone& zone) { timeStampFormatter_.setTimeZone(zone); }
    // Redisplay requests: immediate for the synchronous redraws of the status and prompt codes.
    void setDisplayHandler(std::function<void(bool immediate)> handler) {
        display_ = std::move(handler);
    }
    // Repaint without a layer update: the Esc hint's fade steps.
    void setRepaintHandler(std::function<void()> handler) {
        fullScreenMessage_.setChangeHandler(std::move(handler));
    }
    // The bundle pictures; a null picture leaves its layer without contents.
    void setCloseButtonImage(const QImage& image) { closeButtonOverlay_ = image; }
    void setUnpluggedImageLoader(std::function<QImage()> loader) {
        unpluggedLoader_ = std::move(loader);
    }
    void setVersionString(const QString& version) { version_ = version; }

    // Camera set-up: the prompt's font size follows the native width.
    void initWithMicroscopeNativeSize(const QSizeF& size);
    // The preview layer: added on top of the view's layers, covering the view.
    void setAVLayer();
    bool hasAVLayer() const { return layers_.contains(avPreviewLayer_); }
    void updateAVLayer(const QSizeF& size);
    void toggleLiveTimestamp(bool on);
    void updateTimestamp();
    void setVideoChannelNumber(int channel) { videoChannelNumber_ = channel; }
    int videoChannelNumber() const { return videoChannelNumber_; }
    void setOverlayImage(const QImage& image);
    void setPreviewImage(const QImage& image);
    void setFreezeImage(const QImage& image);
    void setDrawMicroscopeVideoImage(bool draw);
    void setMicroscopeStatusMessage(int code);
    void setSnapKeyStatusMessage(int code);
    void setZoom(float factor, const QRectF& rect);
    void setReplacePictureMode(bool on);
    void setFullScreenMode(bool on, const QSizeF& screenSize);

    // The layer state machine; runs when a redisplay was requested.
    void updateLayer();
    void setNeedsDisplay();
    bool needsLayerUpdate() const { return needsDisplay_; }
    void displayIfNeeded();

    ClickAction mouseDown(const QPointF& point);
    void scrollWheel(double deltaY);
    void keyDown(Key key, bool shift);

    // State.
    bool drawMicroscopeVideoImage() const { return drawMicroscopeVideoImage_; }
    bool drawPreviewImage() const { return drawPreviewImage_; }
    bool drawOverlayImage() const { return drawOverlayImage_; }
    bool drawFreezeImage() const { return drawFreezeImage_; }
    bool replacePictureMode() const { return replacePictureCloseButton_; }
    bool snapKeyMessageTriggered() const { return snapKeyMessageTriggered_; }
    int microscopeStatusMessage() const { return microscopeStatusMessage_; }
    int snapKeyStatusMessage() const { return drawSnapKeyStatusMessage_; }
    float overlayOpacity() const { return overlayOpacity_; }
    QRectF closeRect() const { return closeRect_; }
    bool fullScreenEscMessagePending() const { return showFullScreenEscMessage_; }
    int promptFontSize() const { return snapKeyFont_.pixelSize(); }
    float zoomFactor() const { return zoomFactor_; }
    const QImage& freezeImage() const { return freezeImage_; }
    const QImage& previewImage() const { return previewImage_; }
    const QImage& overlayImage() const { return overlayImage_; }

    // Texts of the status codes and prompt codes (empty: no prompt).
    QString statusText(int code) const;
    static QString promptText(int code);

    const LayerList& layers() const { return layers_; }
    const Layer* layer(LayerKind kind) const;
    const Layer* timestampLayer() const;
    const FullScreenMessage& fullScreenMessage() const { return fullScreenMessage_; }
    Scheduler::Clock now() const { return scheduler_.now(); }

private:
    void displayNow();
    Layer textLayer(LayerKind kind, const QString& text, const QFont& font,
                    const QColor& color) const;
    Layer timeStampTextLayer(LayerKind kind) const;
    void replaceDrawLayer(const QImage& contents);
    void placeCloseButton();
    void removeLayer(int& id);
    void applyOpacityToOverlay();
    QString currentTimeText() const;
    double avLayerWidth() const;

    Scheduler& scheduler_;
    NotificationCenter& center_;
    std::function<void(bool)> display_;
    std::function<QDateTime()> clock_;
    std::function<QImage()> unpluggedLoader_;
    QString version_;

    QFont connectionFont_;
    QFont snapKeyFont_;
    bool drawMicroscopeVideoImage_ = false;
    bool drawPreviewImage_ = false;
    bool drawOverlayImage_ = false;
    bool drawFreezeImage_ = false;
    bool replacePictureCloseButton_ = false;
    bool snapKeyMessageTriggered_ = false;
    int microscopeStatusMessage_ = 0;
    int drawSnapKeyStatusMessage_ = -1;
    QImage previewImage_;
    QImage overlayImage_;
    QImage unpluggedImage_;
    QImage freezeImage_;
    QImage closeButtonOverlay_;
    QRectF closeRect_;
    float overlayOpacity_ = kInitialOverlayOpacity;
    bool showFullScreenEscMessage_ = false;
    int videoChannelNumber_ = 0;
    float zoomFactor_ = 1.0f;
    bool needsDisplay_ = false;

    QSizeF viewSize_;
    QSizeF windowSize_;
    LayerList layers_;
    int drawLayer_ = 0;
    int overlayImageLayer_ = 0;
    int closeButtonLayer_ = 0;
    int statusTextLayer_ = 0;
    int avPreviewLayer_ = 0;
    DateFormatter timeStampFormatter_;
    FullScreenMessage fullScreenMessage_;
};

} // namespace kelvarion

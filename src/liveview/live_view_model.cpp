/*
 * Keeps the view's state in flags, pictures and codes and turns it into a stack of layers. Most
 * setters store their value and ask for a redisplay through the display handler; updateLayer then
 * clears the request, picks one state (preview, frozen frame, video or placeholder) and rebuilds
 * the layers for it. Zoom, opacity and the live time stamp change an existing layer directly.
 * Layers are held by id, with 0 for none, and a layer added later lies above the earlier ones, so
 * the order of the add calls decides what covers what.
 */
#include "liveview/live_view_model.h"

#include "platform/font_resolver.h"
#include "platform/notification_names.h"
#include "platform/strings_table.h"

#include <QFontMetricsF>
#include <QVariantMap>

#include <algorithm>

namespace kelvarion {

namespace {

constexpr int kStatusFontSize = 18;
constexpr int kPromptFontLarge = 22;
constexpr int kPromptFontSmall = 18;
constexpr int kTimestampFontSize = 18;
constexpr double kTimestampHeight = 18.0;
constexpr double kTimestampInset = 8.0;
constexpr double kShadowOpacity = 0.5;

QFont monacoFont(int size) {
    return FontResolver::font(localizedString(QStringLiteral("Monaco")), size);
}

QSizeF textSize(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(text), metrics.height()};
}

} // namespace

LiveViewModel::LiveViewModel(Scheduler& scheduler, NotificationCenter& center)
    : scheduler_(scheduler)
    , center_(center)
    , clock_([] { return QDateTime::currentDateTime(); })
    , version_(QStringLiteral(KELVARION_VERSION))
    , connectionFont_(monacoFont(kStatusFontSize))
    , snapKeyFont_(monacoFont(kPromptFontSmall))
    , timeStampFormatter_(KelvarionTimeStamp().screenFormatter())
    , fullScreenMessage_(scheduler) {
    // The view starts black: one black layer over the whole view.
    Layer black;
    black.kind = LayerKind::Draw;
    black.background = Qt::black;
    black.autoresizes = true;
    drawLayer_ = layers_.add(std::move(black));
}

void LiveViewModel::setViewSize(const QSizeF& size) {
    if (size == viewSize_)
        return;
    // The layers grow by the difference between the two sizes, so viewSize_ must still hold the
    // old size here.
    layers_.resize(viewSize_, size);
    viewSize_ = size;
}

void LiveViewModel::initWithMicroscopeNativeSize(const QSizeF& size) {
    snapKeyFont_.setPixelSize(size.width() >= 1280 ? kPromptFontLarge : kPromptFontSmall);
}

void LiveViewModel::setAVLayer() {
    // A new camera's preview layer goes on top; the previous one is not kept.
    const bool hadTimestamp = timestampLayer() != nullptr;
    // The time stamp is a sublayer of the video layer and goes with it, so its presence is read
    // before this removal and it is added again at the end.
    removeLayer(avPreviewLayer_);
    Layer video;
    video.kind = LayerKind::Video;
    video.frame = QRectF(QPointF(0, 0), viewSize_);
    video.autoresizes = true;
    // setZoom reaches only a layer that exists, so a new layer has to take over the current factor
    // itself.
    video.scale = zoomFactor_;
    avPreviewLayer_ = layers_.add(std::move(video));
    if (hadTimestamp)
        toggleLiveTimestamp(true);
}

void LiveViewModel::updateAVLayer(const QSizeF& size) {
    // Uses setFrame rather than assigning the frame, so that the time stamp inside follows the new
    // width.
    if (Layer* video = layers_.find(avPreviewLayer_))
        video->setFrame(QRectF(QPointF(0, 0), size));
}

// Gives 0 without a preview layer. A stamp built with that width still shows, because text is not
// clipped to its frame.
double LiveViewModel::avLayerWidth() const {
    const Layer* video = layers_.find(avPreviewLayer_);
    return video ? video->frame.width() : 0.0;
}

QString LiveViewModel::currentTimeText() const {
    return timeStampFormatter_.stringFromDate(clock_());
}

Layer LiveViewModel::textLayer(LayerKind kind, const QString& text, const QFont& font,
                               const QColor& color) const {
    Layer l;
    l.kind = kind;
    l.text = text;
    l.font = font;
    l.textColor = color;
    l.autoresizes = true;
    return l;
}

// Builds both the live and the frozen stamp. The text is the time of this call; updateTimestamp
// later renews only the live one.
Layer LiveViewModel::timeStampTextLayer(LayerKind kind) const {
    Layer l = textLayer(kind, currentTimeText(),
                        FontResolver::font(QStringLiteral("Helvetica"), kTimestampFontSize),
                        QColor::fromRgbF(0.0f, 0.8f, 0.0f));
    l.shadowOpacity = kShadowOpacity;
    // With the origin at the bottom left, this puts the stamp 8 units from the parent's left and
    // bottom edges.
    l.frame = QRectF(kTimestampInset, kTimestampInset, avLayerWidth(), kTimestampHeight);
    // Text is drawn from the top of the frame: a growing height would lift the stamp off the
    // bottom edge when the view grows (full screen).
    l.keepsHeight = true;
    return l;
}

void LiveViewModel::toggleLiveTimestamp(bool on) {
    Layer* video = layers_.find(avPreviewLayer_);
    if (video == nullptr)
        return;
    // Old stamps go first in both cases, so switching on twice does not stack two of them.
    std::erase_if(video->sublayers, [](const Layer& l) { return l.kind == LayerKind::Timestamp; });
    if (on)
        video->sublayers.push_back(timeStampTextLayer(LayerKind::Timestamp));
}

void LiveViewModel::updateTimestamp() {
    // While a frozen frame is shown the live stamp keeps its last text.
    if (drawFreezeImage_)
        return;
    Layer* video = layers_.find(avPreviewLayer_);
    if (video == nullptr)
        return;
    for (Layer& l : video->sublayers)
        if (l.kind == LayerKind::Timestamp)
            l.text = currentTimeText();
}

// The result points into the layer vectors and holds only until layers are next added or removed.
const Layer* LiveViewModel::timestampLayer() const {
    const Layer* video = layers_.find(avPreviewLayer_);
    if (video == nullptr)
        return nullptr;
    for (const Layer& l : video->sublayers)
        if (l.kind == LayerKind::Timestamp)
            return &l;
    return nullptr;
}

const Layer* LiveViewModel::layer(LayerKind kind) const {
    // The topmost layer of that kind.
    const auto& all = layers_.layers();
    // Searches the top level only; the time stamps are sublayers and are not found here.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->kind == kind)
            return &*it;
    return nullptr;
}

void LiveViewModel::setNeedsDisplay() {
    // Set before the handler runs, so that a handler calling displayIfNeeded at once finds the
    // request.
    needsDisplay_ = true;
    if (display_)
        display_(false);
}

// Like setNeedsDisplay, but asks the handler for an immediate redraw. Without a handler the
// request waits for displayIfNeeded.
void LiveViewModel::displayNow() {
    needsDisplay_ = true;
    if (display_)
        display_(true);
}

void LiveViewModel::displayIfNeeded() {
    if (needsDisplay_)
        updateLayer();
}

// Takes the id by reference and resets it to 0, so a member never keeps the id of a removed layer.
// Calling it with 0 is harmless, which is why callers do not check first.
void LiveViewModel::removeLayer(int& id) {
    layers_.remove(id);
    id = 0;
}

void LiveViewModel::setOverlayImage(const QImage& image) {
    if (!image.isNull()) {
        overlayImage_ = image;
        drawOverlayImage_ = true;
    } else {
        // The layers are taken away here because updateLayer touches the overlay only while the
        // flag is set and would leave an old one in place. In replace-picture mode its next run in
        // the video state puts the button back.
        removeLayer(closeButtonLayer_);
        removeLayer(overlayImageLayer_);
        drawOverlayImage_ = false;
        overlayImage_ = QImage();
    }
    setNeedsDisplay();
}

void LiveViewModel::setPreviewImage(const QImage& image) {
    previewImage_ = image;
    // A null picture clears the flag, and updateLayer falls through to the next state in its
    // order.
    drawPreviewImage_ = !image.isNull();
    setNeedsDisplay();
}

void LiveViewModel::setFreezeImage(const QImage& image) {
    freezeImage_ = image;
    drawFreezeImage_ = !image.isNull();
    setNeedsDisplay();
}

void LiveViewModel::setDrawMicroscopeVideoImage(bool draw) {
    drawMicroscopeVideoImage_ = draw;
    if (!draw) {
        // The placeholder is loaded each time video stops and dropped when it starts. The draw
        // layer holds its own image value, so dropping this one does not blank what is on screen.
        unpluggedImage_ = unpluggedLoader_ ? unpluggedLoader_() : QImage();
        setNeedsDisplay();
    } else {
        // No redisplay: the placeholder stays until the next one or until video covers it.
        unpluggedImage_ = QImage();
    }
}

void LiveViewModel::setMicroscopeStatusMessage(int code) {
    microscopeStatusMessage_ = code;
    displayNow();
}

void LiveViewModel::setSnapKeyStatusMessage(int code) {
    drawSnapKeyStatusMessage_ = code;
    displayNow();
}

void LiveViewModel::setZoom(float factor, const QRectF& rect) {
    // Chosen again from the zoomed rectangle, replacing the choice made from the native width:
    // 1280 gives 22 pixels, 1279 gives 18. A prompt already shown keeps its font until the next
    // updateLayer.
    snapKeyFont_.setPixelSize(rect.width() >= 1280 ? kPromptFontLarge : kPromptFontSmall);
    zoomFactor_ = factor;
    if (Layer* video = layers_.find(avPreviewLayer_))
        video->scale = factor;
}

void LiveViewModel::setReplacePictureMode(bool on) {
    // Switching on only sets the flag; the button appears when updateLayer next runs in the video
    // state.
    replacePictureCloseButton_ = on;
    if (!on)
        removeLayer(closeButtonLayer_);
}

void LiveViewModel::setFullScreenMode(bool on, const QSizeF& screenSize) {
    // Marks the Esc hint as pending. updateLayer shows it once the view is in the video state and
    // then clears the flag.
    showFullScreenEscMessage_ = on;
    if (on)
        fullScreenMessage_.enterFullScreen(screenSize);
    else
        fullScreenMessage_.exitFullScreen();
    // Moving into or out of the full-screen window redisplays the view.
    setNeedsDisplay();
}

QString LiveViewModel::statusText(int code) const {
    switch (code) {
    case 0:
        return localizedFormat(QStringLiteral("Kelvarion version"), version_);
    case 2:
        return localizedString(QStringLiteral("Checking For Updates"));
    case 3:
        return localizedString(QStringLiteral("Loading Thumbnails"));
    case 5:
        return localizedString(QStringLiteral("Looking for video device"));
    case 15:
        return localizedString(QStringLiteral("Found video device"));
    case 25:
        return localizedString(QStringLiteral("Initializing video device"));
    case 30:
        return localizedString(QStringLiteral("Switching Devices"));
    default:
        // The version text without a version.
        return localizedFormat(QStringLiteral("Kelvarion version")).trimmed();
    }
}

QString LiveViewModel::promptText(int code) {
    switch (code) {
    case 2:
        return localizedString(QStringLiteral("Touch again to confirm"));
    case 3:
        return localizedString(QStringLiteral("Touch again to freeze frame"));
    case 4:
        return localizedString(QStringLiteral("Touch again to release frame"));
    case 5:
        return localizedString(QStringLiteral("Touch again to start recording"));
    case 6:
        return localizedString(QStringLiteral("Touch again to stop recording"));
    default:
        return {};
    }
}

void LiveViewModel::replaceDrawLayer(const QImage& contents) {
    // Removing and adding again brings the layer to the top, over the video, the overlay and older
    // text. A null picture leaves plain black.
    removeLayer(drawLayer_);
    Layer draw;
    draw.kind = LayerKind::Draw;
    draw.frame = QRectF(QPointF(0, 0), viewSize_);
    draw.background = Qt::black;
    draw.autoresizes = true;
    draw.image = contents;
    drawLayer_ = layers_.add(std::move(draw));
}

void LiveViewModel::placeCloseButton() {
    removeLayer(closeButtonLayer_);
    Layer button;
    button.kind = LayerKind::CloseButton;
    // This is the top right corner, as y grows upwards: a 640 x 480 view gives x 608 and y 448.
    // The layer does not autoresize, so each updateLayer that needs the button has to place it
    // anew.
    button.frame =
        QRectF(viewSize_.width() - kCloseButtonSize, viewSize_.height() - kCloseButtonSize,
               kCloseButtonSize, kCloseButtonSize);
    button.image = closeButtonOverlay_;
    // Kept for mouseDown, which tests clicks against the same rectangle.
    closeRect_ = button.frame;
    closeButtonLayer_ = layers_.add(std::move(button));
}

void LiveViewModel::updateLayer() {
    // Cleared first, so that a request made while the layers are being rebuilt stays pending.
    needsDisplay_ = false;
    const double width = viewSize_.width();
    const double height = viewSize_.height();

    // The first state that applies wins: preview, frozen frame, video, placeholder. The flags are
    // independent, so ending a preview brings back a frame that is still frozen.
    if (drawPreviewImage_) {
        replaceDrawLayer(previewImage_);
    } else if (drawFreezeImage_) {
        replaceDrawLayer(freezeImage_);
        // The layer was added just above, so the lookup finds it. As a sublayer the stamp
        // disappears together with the frozen picture.
        layers_.find(drawLayer_)
            ->sublayers.push_back(timeStampTextLayer(LayerKind::FreezeTimestamp));
    } else if (drawMicroscopeVideoImage_ || drawSnapKeyStatusMessage_ == 0) {
        // Taking the black layer away uncovers the video below. Prompt code 0 leads here even when
        // no video is flagged.
        removeLayer(drawLayer_);
        if (drawOverlayImage_) {
            removeLayer(overlayImageLayer_);
            Layer overlay;
            overlay.kind = LayerKind::Overlay;
            overlay.frame = QRectF(0, 0, width, height);
            overlay.autoresizes = true;
            overlay.opacity = overlayOpacity_;
            overlay.image = overlayImage_;
            overlayImageLayer_ = layers_.add(std::move(overlay));
            // Placed after the overlay so that the button lies above it.
            placeCloseButton();
        } else if (replacePictureCloseButton_) {
            placeCloseButton();
        }
        if (showFullScreenEscMessage_) {
            // Laid out in the window's size, since in full screen the view may be wider than the
            // window.
            fullScreenMessage_.displayMessage(layers_, windowSize_);
            showFullScreenEscMessage_ = false;
        }
        if (drawSnapKeyStatusMessage_ == 0)
            removeLayer(statusTextLayer_);
    } else if (!layers_.empty()) {
        // No video: the placeholder covers everything, and the status line has to be added after
        // it to be visible.
        replaceDrawLayer(unpluggedImage_);
        const QString text = statusText(microscopeStatusMessage_);
        Layer status = textLayer(LayerKind::StatusText, text, connectionFont_, Qt::black);
        const QSizeF size = textSize(text, connectionFont_);
        const double x = (width - size.width()) / 2;
        // Code 0, the version text, sits near the bottom edge; the other codes sit at mid-height.
        const double y = microscopeStatusMessage_ == 0 ? 20.0 : height / 2;
        status.frame = QRectF(QPointF(x, y), size);
        removeLayer(statusTextLayer_);
        statusTextLayer_ = layers_.add(std::move(status));
    }

    // The camera-button prompt over whichever state resulted.
    if (drawSnapKeyStatusMessage_ < 2) {
        // The flag remembers that a prompt was shown, so the text is taken away once after the
        // code drops below 2 and not on every update.
        if (snapKeyMessageTriggered_) {
            removeLayer(statusTextLayer_);
            snapKeyMessageTriggered_ = false;
        }
        return;
    }
    const QString prompt = promptText(drawSnapKeyStatusMessage_);
    if (prompt.isEmpty())
        return;
    Layer layer = textLayer(LayerKind::StatusText, prompt, snapKeyFont_, Qt::white);
    layer.shadowOpacity = kShadowOpacity;
    const QSizeF size = textSize(prompt, snapKeyFont_);
    layer.frame = QRectF(QPointF((width - size.width()) / 2, height / 2), size);
    // Status line and prompt share one layer id, so a prompt replaces the status line instead of
    // being drawn over it.
    removeLayer(statusTextLayer_);
    statusTextLayer_ = layers_.add(std::move(layer));
    snapKeyMessageTriggered_ = true;
}

LiveViewModel::ClickAction LiveViewModel::mouseDown(const QPointF& point) {
    // Half-open, as the platform's point-in-rectangle test.
    const bool inClose = point.x() >= closeRect_.left() && point.x() < closeRect_.right() &&
                         point.y() >= closeRect_.top() && point.y() < closeRect_.bottom();
    // closeRect_ keeps its value after the button is gone, so the flags decide whether it counts.
    // With both flags set, the first click removes the overlay and a second one cancels the mode.
    if (inClose && drawOverlayImage_) {
        setOverlayImage(QImage());
        return ClickAction::RemovedOverlay;
    }
    if (inClose && replacePictureCloseButton_) {
        center_.post(QString::fromLatin1(names::kContextualMenuAction),
                     QVariantMap{{QString::fromLatin1(names::kCellAction),
                                  QString::fromLatin1(names::kCancelReplacePictureMode)}});
        return ClickAction::CancelledReplacePictureMode;
    }
    // Every other click lands here, also one in the corner while no button is active.
    center_.post(QString::fromLatin1(names::kRequestSnapshot), videoChannelNumber_);
    return ClickAction::RequestedSnapshot;
}

void LiveViewModel::applyOpacityToOverlay() {
    // The value is kept within range even without an overlay, and the next overlay starts with it.
    // From 0.6, a wheel delta of 120 gives 1.8, which becomes 1.
    overlayOpacity_ = std::clamp(overlayOpacity_, 0.0f, 1.0f);
    if (Layer* overlay = layers_.find(overlayImageLayer_))
        overlay->opacity = overlayOpacity_;
}

void LiveViewModel::scrollWheel(double deltaY) {
    overlayOpacity_ += static_cast<float>(deltaY / 100.0);
    applyOpacityToOverlay();
}

void LiveViewModel::keyDown(Key key, bool shift) {
    const float step = shift ? 0.1f : 0.01f;
    switch (key) {
    case Key::Down:
        overlayOpacity_ -= step;
        break;
    case Key::Up:
        overlayOpacity_ += step;
        break;
    case Key::Escape:
        // Only posts the request; the model's own full-screen state changes through
        // setFullScreenMode.
        center_.post(QString::fromLatin1(names::kExitFullScreen));
        break;
    case Key::Other:
        break;
    }
    applyOpacityToOverlay();
}

} // namespace kelvarion

/*
 * Paints a LiveViewModel's layers with QPainter and turns Qt input into model calls. Live frames
 * come through the mailbox: its consumer, takeFrame(), keeps the newest one and schedules a
 * repaint, and paintEvent() lets the model update its layers before drawing them in list order. In
 * return the view publishes the pixel size and colour filters it wants frames in. Layer geometry
 * has its origin at the bottom left and Qt's at the top left, so painting and mouse input both
 * flip y.
 */
#include "liveview/kelvarion_draw_view.h"

#include "platform/notification_center.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>
#include <vector>

namespace kelvarion {

namespace {

QImage loadBundleImage(const QString& name) {
    // Gives a null image when the resource is absent, which the callers test to choose a drawn
    // picture instead.
    return QImage(QStringLiteral(":/images/") + name);
}

// Stand-in for the close button's picture when the bundle has none: a dark disc with a cross.
QImage drawnCloseButton() {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 230), 4));
    p.setBrush(QColor(40, 40, 40, 200));
    // With its 4-wide outline the disc spans 2 to 62, so the smoothed edge is not cut off by the
    // 64-pixel picture.
    p.drawEllipse(QRectF(4, 4, 56, 56));
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 22), QPointF(42, 42));
    p.drawLine(QPointF(42, 22), QPointF(22, 42));
    return image;
}

// Stand-in for the placeholder picture when the bundle has none: light, so that the black status
// line stays readable over it.
QImage drawnPlaceholder() {
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, 0, 240);
    gradient.setColorAt(0, QColor(232, 232, 232));
    gradient.setColorAt(1, QColor(196, 196, 196));
    p.fillRect(image.rect(), gradient);
    return image;
}

// A frame's rectangle inside the target at the same aspect ratio, centred.
QRectF aspectFit(const QSizeF& picture, const QRectF& target) {
    // An empty picture has no aspect ratio to keep. Otherwise, 640 by 480 in an 800 by 450 target
    // becomes 600 by 450 with 100 free on the left and right.
    if (picture.isEmpty())
        return target;
    const QSizeF fitted = picture.scaled(target.size(), Qt::KeepAspectRatio);
    return QRectF(target.center().x() - fitted.width() / 2,
                  target.center().y() - fitted.height() / 2, fitted.width(), fitted.height());
}

// The platform's default layer shadow: black, 3 points below and blurred over 3 points, so it
// reads as a shadow and not as a second copy of the text.
constexpr double kShadowOffset = 3.0;
// Serves both as the margin around the shadow's text and, times the scale, as the number of blur
// passes.
constexpr int kShadowBlur = 3;

// Repeated 3-tap box passes, across and down, approximate the Gaussian blur.
std::vector<int> blurred(std::vector<int> alpha, int width, int height, int passes) {
    // Each pass reads alpha into tmp along x and tmp back into alpha along y, so no pixel is
    // averaged with already changed neighbours. Pixels outside the picture count as 0, and the
    // added 1 rounds to the nearest value. A lone 255 becomes 85 after the first half and 28 after
    // the second. One pass spreads coverage by one pixel.
    std::vector<int> tmp(alpha.size());
    auto at = [width](int x, int y) {
        return std::size_t(y) * std::size_t(width) + std::size_t(x);
    };
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                tmp[at(x, y)] = ((x > 0 ? alpha[at(x - 1, y)] : 0) + alpha[at(x, y)] +
                                 (x + 1 < width ? alpha[at(x + 1, y)] : 0) + 1) /
                                3;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                alpha[at(x, y)] = ((y > 0 ? tmp[at(x, y - 1)] : 0) + tmp[at(x, y)] +
                                   (y + 1 < height ? tmp[at(x, y + 1)] : 0) + 1) /
                                  3;
    }
    return alpha;
}

// The text's shadow as a picture covering its text rectangle grown by the blur on every side.
QImage textShadow(const QString& text, const QFont& font, int flags, const QSizeF& textSize,
                  qreal scale) {
    const QSizeF area = textSize + QSizeF(2 * kShadowBlur, 2 * kShadowBlur);
    // The picture is made in device pixels, so the shadow is as sharp as the text on a
    // high-density screen.
    QImage image((area * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block because it must have finished before the pixels are
        // read and rewritten below.
        QPainter p(&image);
        p.scale(scale, scale);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(QPointF(kShadowBlur, kShadowBlur), textSize), flags, text);
    }
    const int w = image.width();
    const int h = image.height();
    std::vector<int> alpha(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)] = qAlpha(line[x]);
    }
    // At scale 2 this makes 6 passes, and the margin is also 3 * 2 = 6 pixels, so the blur fits
    // inside the picture.
    alpha = blurred(std::move(alpha), w, h, int(std::lround(kShadowBlur * scale)));
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(0, 0, 0, alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)]);
    }
    // Lets the caller draw the picture at a point in logical units without scaling it itself.
    image.setDevicePixelRatio(scale);
    return image;
}

} // namespace

// The member order matters: ownScheduler_ is set before scheduler_ points to it, and model_, which
// gets a reference to the scheduler, is destroyed before it.
KelvarionDrawView::KelvarionDrawView(QWidget* parent, Scheduler* scheduler,
                                     NotificationCenter* center)
    : QWidget(parent)
    , ownScheduler_(scheduler ? nullptr : std::make_unique<QtScheduler>())
    , scheduler_(scheduler ? scheduler : ownScheduler_.get())
    , model_(*scheduler_, center ? *center : NotificationCenter::defaultCenter())
    , mailbox_(FrameMailbox::create()) {
    setMinimumSize(320, 240);
    // Qt then skips erasing the background, which obliges paintEvent() to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    QImage close = loadBundleImage(QStringLiteral("close-button.tiff"));
    model_.setCloseButtonImage(close.isNull() ? drawnCloseButton() : close);
    model_.setUnpluggedImageLoader([] {
        const QImage unplugged = loadBundleImage(QStringLiteral("unplugged.jpg"));
        return unplugged.isNull() ? drawnPlaceholder() : unplugged;
    });
    model_.setViewSize(size());
    model_.setDisplayHandler([this](bool immediate) {
        // repaint() paints before it returns, while update() only queues a paint event and merges
        // with others waiting.
        if (immediate)
            repaint();
        else
            update();
    });
    model_.setRepaintHandler([this] { update(); });
    mailbox_->setConsumer([this] { takeFrame(); });
}

KelvarionDrawView::~KelvarionDrawView() {
    // Producers may hold the mailbox longer than the view lives, so the consumer that captures
    // this has to go.
    mailbox_->setConsumer(nullptr);
}

void KelvarionDrawView::presentFrame(VideoFramePtr frame) {
    mailbox_->post(std::move(frame));
}

void KelvarionDrawView::takeFrame() {
    auto frame = mailbox_->take();
    // An empty result means there was nothing to take. A null frame that was taken goes on and
    // clears the picture.
    if (!frame)
        return;
    currentFrame_ = std::move(*frame);
    // The first real frame adds the video layer if nobody called setAVLayer() before. The size is
    // not published here, as the paint event requested below does that.
    if (currentFrame_ && !model_.hasAVLayer())
        model_.setAVLayer();
    model_.updateTimestamp();
    update();
}

void KelvarionDrawView::setMicroscopeStatusMessage(int code) {
    model_.setMicroscopeStatusMessage(code);
}

QString KelvarionDrawView::microscopeStatusText() const {
    return model_.statusText(model_.microscopeStatusMessage());
}

void KelvarionDrawView::setDrawMicroscopeVideoImage(bool draw) {
    model_.setDrawMicroscopeVideoImage(draw);
}

void KelvarionDrawView::setSnapKeyStatusMessage(int code) {
    model_.setSnapKeyStatusMessage(code);
}

void KelvarionDrawView::initWithMicroscopeNativeSize(const QSize& size) {
    model_.initWithMicroscopeNativeSize(size);
}

void KelvarionDrawView::setAVLayer() {
    // The model needs the current size before it adds the layer, and the size published next is
    // read from that layer.
    model_.setViewSize(size());
    model_.setAVLayer();
    publishWantedSize();
    update();
}

void KelvarionDrawView::updateAVLayer(const QSize& size) {
    model_.updateAVLayer(size);
    publishWantedSize();
    update();
}

void KelvarionDrawView::publishWantedSize() {
    const Layer* video = model_.layer(LayerKind::Video);
    // Without a video layer the whole view times the zoom factor stands in: 640 by 480 at zoom 2
    // and pixel ratio 2 gives 2560 by 1920. Fractions round up, so frames are not a pixel short.
    const QSizeF area = (video ? video->frame.size() * video->scale
                               : QSizeF(size()) * double(model_.zoomFactor())) *
                        devicePixelRatioF();
    mailbox_->setWantedSize(QSize(int(std::ceil(area.width())), int(std::ceil(area.height()))));
}

void KelvarionDrawView::toggleLiveTimestamp(bool on) {
    model_.toggleLiveTimestamp(on);
    update();
}

void KelvarionDrawView::updateTimestamp() {
    model_.updateTimestamp();
    update();
}

void KelvarionDrawView::setVideoChannelNumber(int channel) {
    model_.setVideoChannelNumber(channel);
}

void KelvarionDrawView::setOverlayImage(const QImage& image) {
    model_.setOverlayImage(image);
}

void KelvarionDrawView::setPreviewImage(const QImage& image) {
    model_.setPreviewImage(image);
}

void KelvarionDrawView::setFreezeImage(const QImage& image) {
    model_.setFreezeImage(image);
}

void KelvarionDrawView::setZoom(float factor, const QRectF& rect) {
    model_.setZoom(factor, rect);
    publishWantedSize();
    update();
}

void KelvarionDrawView::setReplacePictureMode(bool on) {
    model_.setReplacePictureMode(on);
    update();
}

void KelvarionDrawView::setFullScreenMode(bool on, const QSize& screenSize) {
    model_.setWindowSize(screenSize);
    model_.setFullScreenMode(on, screenSize);
}

void KelvarionDrawView::setNeedsDisplay() {
    model_.setNeedsDisplay();
}

void KelvarionDrawView::setContentFilters(ColorFilterChainPtr filters) {
    contentFilters_ = std::move(filters);
    // Live frames are adjusted on the mailbox's side and stills in filtered(). Both get the same
    // chain, so the picture keeps its colours when it is frozen.
    mailbox_->setContentFilters(contentFilters_);
    update();
}

QImage KelvarionDrawView::filtered(const QImage& image) {
    if (image.isNull() || !contentFilters_ || contentFilters_->isIdentity())
        return image;
    // One result is kept. It is made anew when the picture's cache key, which Qt changes with the
    // pixels, or the chain object differs.
    if (image.cacheKey() != filteredKey_ || contentFilters_.get() != filteredChain_) {
        filteredKey_ = image.cacheKey();
        filteredChain_ = contentFilters_.get();
        filteredImage_ = contentFilters_->applied(image);
    }
    return filteredImage_;
}

void KelvarionDrawView::resizeEvent(QResizeEvent* event) {
    model_.setViewSize(size());
    publishWantedSize();
    // Only a view that is itself the top-level window can take its own size for the window's.
    // Embedded in another window, it leaves the model's window size alone.
    if (window() == this || window() == nullptr)
        model_.setWindowSize(size());
    QWidget::resizeEvent(event);
}

void KelvarionDrawView::paintEvent(QPaintEvent*) {
    model_.setViewSize(size());
    // May change the layer list, so it has to run before the size is published and the layers are
    // walked.
    model_.displayIfNeeded();
    // Also after a move to a screen of another pixel ratio.
    publishWantedSize();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // Read once for the whole pass, so layers sharing a fade get exactly the same opacity.
    const Scheduler::Clock now = scheduler_->now();
    for (const Layer& layer : model_.layers().layers())
        paintLayer(painter, layer, height(), 1.0, now);
}

// Draws one layer and then its sublayers, recursively. With a parent 480 high, a layer at y 10 and
// 30 high starts 440 from the top. QPainter's opacity is absolute, not cumulative, so the product
// of the ancestors' opacities is handed down as a parameter.
void KelvarionDrawView::paintLayer(QPainter& painter, const Layer& layer, double parentHeight,
                                   double opacity, Scheduler::Clock now) {
    const double alpha = opacity * layer.opacityAt(now);
    if (alpha <= 0.0)
        return;
    // Frames have their origin at the parent's bottom-left corner.
    const QRectF frame(layer.frame.x(), parentHeight - layer.frame.y() - layer.frame.height(),
                       layer.frame.width(), layer.frame.height());
    painter.save();
    if (layer.scale != 1.0) {
        // Moving the centre to the origin and back makes the layer grow around its middle.
        // Sublayers are drawn under the same transform and scale along.
        const QPointF centre = frame.center();
        painter.translate(centre);
        painter.scale(layer.scale, layer.scale);
        painter.translate(-centre);
    }
    painter.setOpacity(alpha);
    if (layer.background.isValid())
        painter.fillRect(frame, layer.background);
    switch (layer.kind) {
    case LayerKind::Video:
        // Blackens the bars that aspectFit() leaves beside or above the picture.
        painter.fillRect(frame, Qt::black);
        // Not passed through filtered(), since live frames arrive adjusted and would be changed
        // twice.
        if (currentFrame_ && !currentFrame_->image.isNull())
            painter.drawImage(aspectFit(currentFrame_->image.size(), frame), currentFrame_->image);
        break;
    case LayerKind::Draw:
        if (!layer.image.isNull())
            painter.drawImage(frame, filtered(layer.image));
        break;
    case LayerKind::Overlay:
    case LayerKind::CloseButton:
        if (!layer.image.isNull())
            painter.drawImage(frame, layer.image);
        break;
    case LayerKind::EscCapsule: {
        // The path is in the layer's own bottom-left coordinates.
        QTransform flip(1, 0, 0, -1, frame.x(), frame.y() + frame.height());
        painter.fillPath(flip.map(layer.path), layer.fillColor);
        break;
    }
    // These kinds have no picture; their text is drawn by the common branch below, which serves a
    // layer of any kind.
    case LayerKind::StatusText:
    case LayerKind::Timestamp:
    case LayerKind::FreezeTimestamp:
    case LayerKind::EscText:
        break;
    }
    if (!layer.text.isEmpty()) {
        painter.setFont(layer.font);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine;
        if (layer.shadowOpacity > 0.0) {
            const QRectF bounds = painter.boundingRect(frame, flags, layer.text);
            const QImage shadow = textShadow(layer.text, layer.font, flags, bounds.size(),
                                             painter.device()->devicePixelRatioF());
            painter.setOpacity(alpha * layer.shadowOpacity);
            // The picture already holds a margin of 3 around its text, so shifting it by (-3, 0)
            // puts the shadow's text 3 below the real one.
            painter.drawImage(bounds.topLeft() + QPointF(-kShadowBlur, kShadowOffset - kShadowBlur),
                              shadow);
            painter.setOpacity(alpha);
        }
        painter.setPen(layer.textColor);
        painter.drawText(frame, flags, layer.text);
    }
    if (!layer.sublayers.empty()) {
        // Sublayer frames are relative to this layer, so its top-left corner becomes the origin
        // and its height the parent height. restore() undoes this for the next sibling.
        painter.translate(frame.topLeft());
        for (const Layer& sublayer : layer.sublayers)
            paintLayer(painter, sublayer, frame.height(), alpha, now);
    }
    painter.restore();
}

void KelvarionDrawView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF p = event->position();
    // In a view 480 high, a click 100 from the top reaches the model as y 380.
    model_.mouseDown(QPointF(p.x(), height() - p.y()));
    event->accept();
}

void KelvarionDrawView::wheelEvent(QWheelEvent* event) {
    // In lines, as a wheel notch counts: 120 eighths of a degree, or ten pixels of a touchpad.
    const double delta = !event->pixelDelta().isNull() ? event->pixelDelta().y() / 10.0
                                                       : event->angleDelta().y() / 120.0;
    model_.scrollWheel(delta);
    update();
    event->accept();
}

void KelvarionDrawView::keyPressEvent(QKeyEvent* event) {
    LiveViewModel::Key key = LiveViewModel::Key::Other;
    switch (event->key()) {
    case Qt::Key_Up:
        key = LiveViewModel::Key::Up;
        break;
    case Qt::Key_Down:
        key = LiveViewModel::Key::Down;
        break;
    case Qt::Key_Escape:
        key = LiveViewModel::Key::Escape;
        break;
    default:
        break;
    }
    // Unmapped keys go to the model too, as Other, and all are accepted, so no parent widget sees
    // them.
    model_.keyDown(key, event->modifiers().testFlag(Qt::ShiftModifier));
    update();
    event->accept();
}

} // namespace kelvarion

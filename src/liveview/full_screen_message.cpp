/*
 * Prepares and runs a hint that fades out over the live view. enterFullScreen() works out font,
 * text, position and capsule path, and displayMessage() turns them into two layers of a LayerList,
 * so it has to come second. Both layers share one fade. A repeating timer asks for repaints
 * meanwhile, and a one-shot timer ends the fade by removing the layers. An id of 0 stands for no
 * layer or no timer.
 */
#include "liveview/full_screen_message.h"

#include "platform/font_resolver.h"
#include "platform/strings_table.h"

#include <QFontMetricsF>

namespace kelvarion {

namespace {
// Repaints during the fade, about 30 times a second.
constexpr Scheduler::Clock kFadeStep{33};
} // namespace

FullScreenMessage::FullScreenMessage(Scheduler& scheduler)
    : scheduler_(scheduler) {
}

FullScreenMessage::~FullScreenMessage() {
    // Both timer callbacks capture this, so neither may fire after destruction.
    stopTimers();
}

int FullScreenMessage::fontSizeForWidth(double width) {
    // The widest step is tested first, so a width of 1440 fails 1980 and stops at 1280 with size
    // 28.
    if (width >= 1980)
        return 32;
    if (width >= 1280)
        return 28;
    if (width >= 960)
        return 24;
    return 20;
}

void FullScreenMessage::enterFullScreen(const QSizeF& size) {
    fadeOpacity_ = 0.8f;
    fontSize_ = fontSizeForWidth(size.width());
    font_ = FontResolver::font(localizedString(QStringLiteral("Monaco")), fontSize_);
    message_ = localizedString(QStringLiteral("ESC to Exit"));
    const QFontMetricsF metrics(font_);
    const double tw = metrics.horizontalAdvance(message_);
    const double th = metrics.height();
    messageSize_ = QSizeF(tw, th);
    const double x = size.width() * 0.5 - tw * 0.5;
    const double y = size.height() * 0.65;
    escFullScreenMessagePosition_ = QPointF(x, y);
    // The rectangle from (x, y - th / 2) to (x + tw, y + 1.5 th) with a half circle of radius th
    // on each side, centred at mid-height of the text.
    QPainterPath path;
    // With th 20 and tw 100 in a 1000 by 800 window, x is 450 and y is 520, which gives a 140 by
    // 40 capsule starting at (430, 510).
    path.addRoundedRect(QRectF(x - th, y - th / 2, tw + 2 * th, 2 * th), th, th);
    escFullScreenPathRef_ = path;
}

void FullScreenMessage::displayMessage(LayerList& layers, const QSizeF& windowSize) {
    // Has to precede the change of host_, since the old ids belong to the old list.
    removeLayers();
    stopTimers();
    host_ = &layers;
    const LayerFade fade{scheduler_.now(), kFadeDuration, 1.0, 0.0};

    Layer capsule;
    capsule.kind = LayerKind::EscCapsule;
    capsule.frame = QRectF(QPointF(0, 0), windowSize);
    capsule.path = escFullScreenPathRef_;
    QColor fill(255, 255, 255);
    fill.setAlphaF(fadeOpacity_);
    capsule.fillColor = fill;
    capsule.fade = fade;
    // Added before the text, which therefore paints over it.
    escCapsuleLayer_ = layers.add(std::move(capsule));

    Layer text;
    text.kind = LayerKind::EscText;
    const QRectF box = escFullScreenPathRef_.boundingRect();
    text.frame = QRectF(escFullScreenMessagePosition_.x(), escFullScreenMessagePosition_.y() - 38.4,
                        box.width(), box.height());
    text.text = message_;
    text.font = font_;
    text.textColor = Qt::black;
    text.fade = fade;
    escTextLayer_ = layers.add(std::move(text));

    endTimer_ = scheduler_.scheduleAfter(
        kFadeDuration, [this] { animationDidStop(true); }, Scheduler::Mode::Common);
    stepTimer_ = scheduler_.scheduleRepeating(
        kFadeStep,
        [this] {
            if (changed_)
                changed_();
        },
        Scheduler::Mode::Common);
}

void FullScreenMessage::animationDidStop(bool finished) {
    // The one-shot has fired, so its id is dropped before stopTimers() could cancel it.
    endTimer_ = 0;
    if (!finished)
        return;
    stopTimers();
    removeLayers();
    if (changed_)
        changed_();
}

void FullScreenMessage::exitFullScreen() {
    stopTimers();
    removeLayers();
    if (changed_)
        changed_();
}

void FullScreenMessage::removeLayers() {
    if (host_ != nullptr) {
        host_->remove(escCapsuleLayer_);
        host_->remove(escTextLayer_);
    }
    // With the ids at 0 a repeated call removes nothing, and isShown() turns false.
    escCapsuleLayer_ = 0;
    escTextLayer_ = 0;
}

void FullScreenMessage::stopTimers() {
    if (endTimer_ != 0)
        scheduler_.cancel(endTimer_);
    if (stepTimer_ != 0)
        scheduler_.cancel(stepTimer_);
    endTimer_ = 0;
    stepTimer_ = 0;
}

} // namespace kelvarion

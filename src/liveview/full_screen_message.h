#pragma once

#include "liveview/layer_list.h"
#include "platform/scheduler.h"

#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>

namespace kelvarion {

// The "ESC to Exit" hint shown when the live view enters full screen: a white capsule with the
// text, fading from opaque to clear in 1.5 s and then removed. Owned by the live view's model.
// Thread: main.
class FullScreenMessage {
public:
    static constexpr Scheduler::Clock kFadeDuration{1500};

    explicit FullScreenMessage(Scheduler& scheduler);
    ~FullScreenMessage();
    FullScreenMessage(const FullScreenMessage&) = delete;
    FullScreenMessage& operator=(const FullScreenMessage&) = delete;

    // Prepares font, text, position and capsule for a full-screen window of this size.
    void enterFullScreen(const QSizeF& size);
    // Adds the capsule and text layers on top of the given layers and starts their fade.
    void displayMessage(LayerList& layers, const QSizeF& windowSize);
    // End of the fade: when it finished, the layers go.
    void animationDidStop(bool finished);
    // Removes the layers at once.
    void exitFullScreen();

    // Called whenever the hint's look changes (fade steps, removal), to repaint.
    void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    float fadeOpacity() const { return fadeOpacity_; }
    int fontSize() const { return fontSize_; }
    const QFont& font() const { return font_; }
    const QString& message() const { return message_; }
    QSizeF messageSize() const { return messageSize_; }
    QPointF messagePosition() const { return escFullScreenMessagePosition_; }
    const QPainterPath& capsulePath() const { return escFullScreenPathRef_; }
    bool isShown() const { return escCapsuleLayer_ != 0; }

    // The font size for a full-screen window of this width.
    static int fontSizeForWidth(double width);

private:
    void removeLayers();
    void stopTimers();

    Scheduler& scheduler_;
    LayerList* host_ = nullptr;
    int escCapsuleLayer_ = 0;
    int escTextLayer_ = 0;
    QPainterPath escFullScreenPathRef_;
    QFont font_;
    int fontSize_ = 0;
    QString message_;
    QSizeF messageSize_;
    QPointF escFullScreenMessagePosition_;
    float fadeOpacity_ = 0.25f;
    Scheduler::TimerId endTimer_ = 0;
    Scheduler::TimerId stepTimer_ = 0;
    std::function<void()> changed_;
};

} // namespace kelvarion

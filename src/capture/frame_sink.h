#pragma once

#include "capture/color_filter_chain.h"
#include "capture/frame_mailbox.h"

#include <QImage>

#include <memory>

class QObject;

namespace kelvarion {

// Where the capture engine hands what the camera shows: live frames through the sink's mailbox
// (from the capture queue), and on the main thread the start of the video, the per-frame
// time-stamp ticks, the live colour filters and frozen stills. The live view implements it; the
// engine knows no widget. Thread: main, except the mailbox, which any thread may post to.
// The sink publishes in the mailbox the size it shows frames at and its colour filters: live
// frames arrive decoded to that size, through those filters.
class FrameSink {
public:
    // The object whose life is the sink's: once it is gone the engine calls the sink no more.
    virtual QObject* frameSinkObject() = 0;
    // The mailbox live frames are posted to; it may outlive the sink. The sink publishes there
    // the size it shows frames at.
    virtual std::shared_ptr<FrameMailbox> frameMailbox() const = 0;
    // The camera's video starts: its layer goes on top.
    virtual void setAVLayer() = 0;
    // Per frame while the live time stamp is on (and while the colour sheet is open).
    virtual void updateTimestamp() = 0;
    // The colour filters the sink shows the camera through: it draws previews and frozen frames
    // through them and publishes them for the live frames; null: none.
    virtual void setContentFilters(ColorFilterChainPtr filters) = 0;
    // A frozen still of the camera, without the colour chain; a null picture ends it.
    virtual void setFreezeImage(const QImage& image) = 0;
    // The frozen still shown; null when none is.
    virtual QImage frozenImage() const = 0;

protected:
    ~FrameSink() = default;
};

} // namespace kelvarion

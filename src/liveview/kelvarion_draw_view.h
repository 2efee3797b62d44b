#pragma once

#include "capture/color_filter_chain.h"
#include "capture/frame_mailbox.h"
#include "capture/frame_sink.h"
#include "capture/video_frame.h"
#include "liveview/live_view_model.h"
#include "platform/scheduler.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace kelvarion {

class NotificationCenter;

// The live view of the main window: paints the layers of its LiveViewModel (camera video, preview,
// frozen frame or placeholder with status text, overlay, close button, time stamp, prompt and the
// Esc hint) and passes clicks, keys and the scroll wheel to it. It is the capture engine's frame
// sink and publishes in the mailbox the size its video layer shows frames at, in device pixels
// with the digital zoom, and its colour filters. Thread: main, except
// presentFrame(), which any thread may call.
class KelvarionDrawView : public QWidget, public FrameSink {
    Q_OBJECT
public:
    // Without a scheduler the view runs its own on the event loop; without a centre it posts to
    // the default notification centre.
    explicit KelvarionDrawView(QWidget* parent = nullptr, Scheduler* scheduler = nullptr,
                               NotificationCenter* center = nullptr);
    ~KelvarionDrawView() override;

    // Any thread: the newest decoded frame for the video layer, at the size the view publishes
    // and through its content filters. A frame replaces one not yet shown; at most one repaint
    // is ever pending. A null frame clears the picture.
    void presentFrame(VideoFramePtr frame);
    // The mailbox behind presentFrame(), for producers that may outlive the view.
    std::shared_ptr<FrameMailbox> frameMailbox() const override { return mailbox_; }
    QObject* frameSinkObject() override { return this; }
    VideoFramePtr currentFrame() const { return currentFrame_; }

    // Status codes: 0 version, 2 checking for updates, 3 loading thumbnails, 5 looking for a
    // camera, 15 camera found, 25 initialising, 30 switching devices. Redraws at once.
    void setMicroscopeStatusMessage(int code);
    int microscopeStatusCode() const { return model_.microscopeStatusMessage(); }
    QString microscopeStatusText() const;
    void setDrawMicroscopeVideoImage(bool draw);
    bool drawMicroscopeVideoImage() const { return model_.drawMicroscopeVideoImage(); }
    // Camera-button prompt codes 2 to 6; below 2 none. Redraws at once.
    void setSnapKeyStatusMessage(int code);

    void initWithMicroscopeNativeSize(const QSize& size);
    // The camera's video layer, added on top when a camera starts (the first frame adds it too).
    void setAVLayer() override;
    void updateAVLayer(const QSize& size);
    void toggleLiveTimestamp(bool on);
    void updateTimestamp() override;
    void setVideoChannelNumber(int channel);
    // A null picture removes the overlay, ends the preview, releases the frozen frame.
    void setOverlayImage(const QImage& image);
    void setPreviewImage(const QImage& image);
    void setFreezeImage(const QImage& image) override;
    QImage frozenImage() const override { return model_.freezeImage(); }
    void setZoom(float factor, const QRectF& rect);
    void setReplacePictureMode(bool on);
    void setFullScreenMode(bool on, const QSize& screenSize);
    // Colour filters of everything the view shows of the camera: it applies them to previews and
    // frozen frames, and publishes them for the live frames, which arrive adjusted. Null: none.
    void setContentFilters(ColorFilterChainPtr filters) override;
    ColorFilterChainPtr contentFilters() const { return contentFilters_; }

    // Asks for a layer update at the next paint.
    void setNeedsDisplay();

    LiveViewModel& model() { return model_; }
    const LiveViewModel& model() const { return model_; }

    QSize sizeHint() const override { return {640, 480}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void takeFrame();
    // The size in device pixels the video layer draws a frame at, digital zoom included.
    void publishWantedSize();
    void paintLayer(QPainter& painter, const Layer& layer, double parentHeight, double opacity,
                    Scheduler::Clock now);
    QImage filtered(const QImage& image);

    std::unique_ptr<Scheduler> ownScheduler_;
    Scheduler* scheduler_;
    LiveViewModel model_;
    std::shared_ptr<FrameMailbox> mailbox_;
    VideoFramePtr currentFrame_;
    ColorFilterChainPtr contentFilters_;
    // The last filtered picture, so a still picture is not filtered again on every repaint.
    qint64 filteredKey_ = 0;
    const ColorFilterChain* filteredChain_ = nullptr;
    QImage filteredImage_;
};

} // namespace kelvarion

#pragma once

#include "measurement/cursor_areas.h"
#include "measurement/measurement_host.h"
#include "measurement/measurement_model.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace kelvarion {

class MagnifyingGlassView;
class Scheduler;

// The drawing surface of a measurement window and of the live measurement overlay: shows one
// picture with everything the model holds over it and turns pointer events into the model's
// gestures. The window controllers drive the tools, texts, units, grid and scale bar through
// model(); the model asks this view to repaint. What is painted on screen and what image() burns
// in come from the same paint routine.
// Thread: main.
class MeasurementView : public QWidget, private MeasurementHost {
    Q_OBJECT
public:
    // scheduler: runs the Esc hint's timer; the view makes its own when none is given.
    explicit MeasurementView(QWidget* parent = nullptr, Scheduler* scheduler = nullptr,
                             TextMeasurer measurer = fontMetricsMeasurer());
    ~MeasurementView() override;

    MeasurementModel& model() { return model_; }
    const MeasurementModel& model() const { return model_; }

    // The picture (its owner keeps it), its size in pixels, and the window's magnifier (or none).
    void setMeasurementImage(const QImage& picture, const QSizeF& imageSize,
                             MagnifyingGlassView* magnifyingGlass);
    bool hasPicture() const { return !currentImage_.isNull(); }

    // The burned-in copy: the picture with grid, texts, scale bar, measurements and drawings, and a
    // result that waited for placement committed first. Null without a picture.
    QImage image();
    // What a redraw shows, at the picture's size; also kept as modifiedImage().
    QImage composeFrame();
    const QImage& modifiedImage() const { return modifiedImage_; }

    // Shows the Esc hint for 1.5 s, or hides it. The size is not used.
    void setFullScreenMode(bool on, const QSizeF& screenSize);
    // The window controller named in the comment-field notification.
    void setMeasurementController(QObject* controller) { measurementController_ = controller; }
    // Shows the cursor of the area under the pointer again (the hand over draggable texts).
    void resetCursorRects();
    bool isOpaque() const { return model_.state().measurementViewOpaque; }

    QSize sizeHint() const override { return {640, 480}; }

    // The widget area the last pointer event asked to repaint (tests and benchmarks); the whole
    // view after a change of anything else.
    QRect lastRepaintRect() const { return lastRepaintRect_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // MeasurementHost
    void setNeedsDisplay() override;
    void pushClosedHandCursor() override;
    void popCursor() override;
    void cursorRectsChanged() override { resetCursorRects(); }
    void setMagnifyingGlassDisplayRect(const QRectF& pictureRect) override;
    void postCommentTextFieldAction(const QString& action) override;
    QSizeF viewFrameSize() const override { return size(); }

    // What the static layers show, as far as it can change: a pointer step that leaves it as it
    // was changed only the transient layers, and a kept image made for another key is stale.
    struct StaticKey {
        QPointF timestamp, label, secondLabel, comment;
        std::size_t measurements = 0, drawings = 0;
        int measurementNumber = 0, drawingNumber = 0;
        QString timestampText, labelText, secondLabelText, commentText;
        QFont textFont;
        QColor textColor, timeStampColor, measurementTextColor, gridColor, measurementColor;
        unsigned shown = 0; // the texts, the scale bar and the grid that are on
        float magnification = 0, zoom = 0, gridPitch = 0;
        int units = 0, gridUnit = 0, gridMode = 0;
        bool operator==(const StaticKey&) const = default;
    };
    StaticKey staticKey() const;
    // Runs a pointer step of the model; repaints only the transient layers' old and new areas
    // when the static layers stayed as they were.
    template <class Step>
    void pointerStep(Step step);
    void invalidateCache();
    void rebuildCache();
    QRect widgetRectOfPicture(const QRectF& pictureRect) const;
    QTransform pictureToWidget() const;

    QPointF picturePoint(const QPointF& widgetPoint) const;
    void showCursorAt(const QPointF& widgetPoint);
    QImage pictureCopy() const;

    MeasurementModel model_;
    std::unique_ptr<Scheduler> ownScheduler_;
    Scheduler* scheduler_;
    std::uint64_t escTimer_ = 0;
    QImage currentImage_;
    QImage modifiedImage_;
    QPointer<MagnifyingGlassView> magnifyingGlass_;
    QPointer<QObject> measurementController_;
    bool closedHand_ = false;

    // The picture scaled to the view, and with the static layers over it; the drawings, which
    // lie above the transient layers, on a transparent image of their own.
    QImage scaledPicture_;
    QImage staticBelow_;
    QImage staticAbove_;
    bool cacheValid_ = false;
    StaticKey cacheKey_;
    // Live mode: the whole overlay at the view's size in device pixels.
    QImage liveFrame_;
    bool liveFrameValid_ = false;
    // What pointer steps asked to repaint since the last paint: a paint of only that keeps the
    // static layers; any other paint makes them afresh.
    QRegion pendingPartial_;
    bool inPointerStep_ = false;
    bool displayAsked_ = false;
    QRect lastRepaintRect_;
};

} // namespace kelvarion

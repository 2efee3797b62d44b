/*
 * Shows a picture with its measurement overlay and feeds the mouse to the model. Pointer events
 * become picture points and reach model_ through pointerStep(), which then chooses between a full
 * refresh and a small repaint. For a still picture, paintEvent() stacks kept images of the settled
 * layers with the moving layers painted afresh between and over them; in live view the whole
 * overlay is one kept image. The cache flags, the stored key and the pending region tie these
 * paths together, so a change to what is painted has to pass through them. image() builds a
 * separate composite with the overlay burned in.
 */
#include "measurement/measurement_view.h"

#include "measurement/magnifying_glass_view.h"
#include "measurement/measurement_cursor.h"
#include "measurement/measurement_painter.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/scheduler.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantMap>

namespace kelvarion {

namespace {

constexpr std::chrono::milliseconds kEscHintDuration{1500};

} // namespace

// Without a scheduler the view makes and owns one. A scheduler passed in stays with the caller and
// has to outlive the view, because the destructor may still cancel a timer on it.
MeasurementView::MeasurementView(QWidget* parent, Scheduler* scheduler, TextMeasurer measurer)
    : QWidget(parent)
    , model_(this, std::move(measurer)) {
    if (!scheduler) {
        ownScheduler_ = std::make_unique<QtScheduler>();
        scheduler = ownScheduler_.get();
    }
    scheduler_ = scheduler;
    // Without tracking, Qt sends move events only while a button is down, and the hover branch of
    // mouseMoveEvent() would not run.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    resetCursorRects();
    // The widget is still hidden here, so resetCursorRects() changes nothing and the first cursor
    // comes from this line.
    setCursor(measurementCursor());
}

// The timer's callback captures this, so a pending one has to be cancelled. model_ is a member and
// outlives this body, hence it is detached from the view before the rest is torn down.
MeasurementView::~MeasurementView() {
    if (escTimer_)
        scheduler_->cancel(escTimer_);
    model_.setHost(nullptr);
}

void MeasurementView::setMeasurementImage(const QImage& picture, const QSizeF& imageSize,
                                          MagnifyingGlassView* magnifyingGlass) {
    currentImage_ = picture;
    // rebuildCache() compares only sizes, so without this reset a new picture in an unchanged
    // widget would still be shown as the old one.
    scaledPicture_ = QImage();
    invalidateCache();
    model_.setMeasurementImageSize(imageSize);
    setAttribute(Qt::WA_OpaquePaintEvent, model_.state().measurementViewOpaque);
    magnifyingGlass_ = magnifyingGlass;
    if (magnifyingGlass_)
        magnifyingGlass_->setMagnifyingGlassImage(picture);
    update();
}

QImage MeasurementView::pictureCopy() const {
    // A full copy: painting never touches the picture its owner keeps.
    QImage copy = currentImage_.convertToFormat(currentImage_.hasAlphaChannel()
                                                    ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
    // convertToFormat() can return an image that shares its pixels when the format already fits;
    // this separates them.
    copy.detach();
    return copy;
}

// Returns a null image when there is no picture. A result still pending is committed first, so
// that it is among the records when the layers are painted.
QImage MeasurementView::image() {
    if (currentImage_.isNull())
        return {};
    model_.commitPendingResult();
    QImage composite = pictureCopy();
    {
        // The inner block ends the painter before composite is assigned and returned; copying a
        // QImage that is still being painted on forces a deep copy.
        QPainter painter(&composite);
        paintMeasurementLayers(painter, model_.state(), PaintScope::BurnedIn, composite.height());
    }
    modifiedImage_ = composite;
    return composite;
}

// Unlike image(), this commits nothing and paints the on-screen scope. In live view the base is a
// transparent image of the view's size, so the result holds just the overlay.
QImage MeasurementView::composeFrame() {
    const MeasurementState& s = model_.state();
    QImage composite;
    if (s.liveViewMode) {
        composite = QImage(s.currentViewSize.toSize(), QImage::Format_ARGB32_Premultiplied);
        composite.fill(Qt::transparent);
    } else {
        composite = pictureCopy();
    }
    if (!composite.isNull()) {
        QPainter painter(&composite);
        paintMeasurementLayers(painter, s, PaintScope::OnScreen, composite.height());
    }
    modifiedImage_ = composite;
    return composite;
}

// During a pointer step the request is only noted, and pointerStep() decides afterwards how much
// to repaint. Outside a step everything kept is dropped and the whole widget repainted.
void MeasurementView::setNeedsDisplay() {
    if (inPointerStep_) {
        displayAsked_ = true;
        return;
    }
    invalidateCache();
    lastRepaintRect_ = rect();
    update();
}

// scaledPicture_ is left alone, since it depends on the picture and the widget's size but not on
// the overlay.
void MeasurementView::invalidateCache() {
    cacheValid_ = false;
    liveFrameValid_ = false;
}

// A fingerprint of the state behind the kept layers. Records enter by count and number, not by
// content, so a change inside an existing record does not alter the key and needs
// setNeedsDisplay() outside a step. A new setting painted in the kept layers belongs here too, or
// changing it during a step would leave old pixels.
MeasurementView::StaticKey MeasurementView::staticKey() const {
    const MeasurementState& s = model_.state();
    StaticKey key;
    key.timestamp = s.timestampPosition;
    key.label = s.textLabelPosition;
    key.secondLabel = s.textLabelSecondPosition;
    key.comment = s.textCommentPosition;
    key.measurements = s.measurementArray.size();
    key.drawings = s.drawingPathArray.size();
    key.measurementNumber = s.measurementNumber;
    key.drawingNumber = s.drawingPathNumber;
    key.timestampText = s.timestampString.text;
    key.labelText = s.textLabelString.text;
    key.secondLabelText = s.textLabelSecondString.text;
    key.commentText = s.textCommentString.text;
    key.textFont = s.textFontSettings.font;
    key.textColor = s.textFontSettings.foreground;
    key.timeStampColor = s.timeStampFontSettings.foreground;
    key.measurementTextColor = s.measurementFontSettings.foreground;
    key.gridColor = s.gridLineColor;
    key.measurementColor = s.measurementColor;
    // One bit for each flag: a time stamp and a scale bar alone give 1 + 16 = 17.
    key.shown = unsigned(s.drawTimeStamp) | unsigned(s.drawTextLabel) << 1 |
                unsigned(s.drawTextSecondLabel) << 2 | unsigned(s.drawTextComment) << 3 |
                unsigned(s.drawMeasurementScale) << 4 | unsigned(s.gridLinesEnabled) << 5;
    key.magnification = s.magnificationLevel;
    key.zoom = s.digitalZoomValue;
    key.gridPitch = s.gridLinePitch;
    key.units = s.measurementUnits;
    key.gridUnit = s.gridLineUnit;
    key.gridMode = s.gridLineDisplayMode;
    return key;
}

template <class Step>
void MeasurementView::pointerStep(Step step) {
    const StaticKey before = staticKey();
    // Taken before the step, because the place the moving layers leave has to be repainted as well
    // as the one they reach.
    const QRectF was = transientLayersBounds(model_.state());
    inPointerStep_ = true;
    displayAsked_ = false;
    step();
    // Has to be cleared before the calls below, or setNeedsDisplay() would again only note the
    // request.
    inPointerStep_ = false;
    // A step that committed or moved a text changed the kept layers, asked or not.
    if (staticKey() != before) {
        setNeedsDisplay();
        return;
    }
    if (!displayAsked_)
        return;
    // Over live video the whole overlay is one kept image, made again after any change.
    if (!cacheValid_ || cacheKey_ != before || model_.state().liveViewMode) {
        setNeedsDisplay();
        return;
    }
    // Joins the old and new bounds: x from 10 to 30 and then from 25 to 45 gives one strip from 10
    // to 45.
    lastRepaintRect_ = widgetRectOfPicture(was | transientLayersBounds(model_.state()));
    if (lastRepaintRect_.isEmpty())
        return;
    // Qt may merge several updates into one paint event, so the rectangles add up until
    // paintEvent() takes them.
    pendingPartial_ += lastRepaintRect_;
    update(lastRepaintRect_);
}

// The axes stretch independently: a 640 by 480 picture in a 1280 by 720 widget gets factors 2 and
// 1.5. A picture size of 0 falls back to 1 instead of dividing by zero. The y axis is not flipped
// here.
QTransform MeasurementView::pictureToWidget() const {
    const MeasurementState& s = model_.state();
    const double sx = s.currentImageWidth > 0 ? width() / double(s.currentImageWidth) : 1.0;
    const double sy = s.currentImageHeight > 0 ? height() / double(s.currentImageHeight) : 1.0;
    return QTransform::fromScale(sx, sy);
}

QRect MeasurementView::widgetRectOfPicture(const QRectF& pictureRect) const {
    if (pictureRect.isEmpty())
        return {};
    // Picture coordinates have y up.
    const double h = model_.state().currentImageHeight;
    // With y up, bottom() is the upper edge in the picture. At height 480, a rectangle from y 100
    // to 150 becomes 330 to 380 from the top.
    const QRectF canvas(pictureRect.x(), h - pictureRect.bottom(), pictureRect.width(),
                        pictureRect.height());
    // Rounds outward, adds a margin of 2 pixels for stroke edges and cuts the result to the
    // widget.
    return pictureToWidget().mapRect(canvas).toAlignedRect().adjusted(-2, -2, 2, 2) & rect();
}

// Splits the settled layers into one image under the moving layers and one above them. The
// smoothly scaled picture is kept apart, so that an overlay change does not scale it again.
void MeasurementView::rebuildCache() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (scaledPicture_.size() != pixels) {
        scaledPicture_ =
            currentImage_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, painters on this image and its copies work in logical units, and
        // pictureToWidget() fits them unchanged.
        scaledPicture_.setDevicePixelRatio(ratio);
    }
    const MeasurementState& s = model_.state();
    staticBelow_ = scaledPicture_.copy();
    {
        QPainter painter(&staticBelow_);
        painter.setTransform(pictureToWidget());
        paintMeasurementLayers(painter, s, PaintScope::OnScreen, s.currentImageHeight,
                               StaticBelowLayers);
    }
    // Stays null without drawings, which lets paintEvent() skip this layer.
    staticAbove_ = QImage();
    if (!s.drawingPathArray.empty()) {
        staticAbove_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        staticAbove_.setDevicePixelRatio(ratio);
        staticAbove_.fill(Qt::transparent);
        QPainter painter(&staticAbove_);
        painter.setTransform(pictureToWidget());
        paintMeasurementLayers(painter, s, PaintScope::OnScreen, s.currentImageHeight,
                               StaticAboveLayers);
    }
    cacheValid_ = true;
    cacheKey_ = staticKey();
}

void MeasurementView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const MeasurementState& s = model_.state();
    if (s.liveViewMode)
        painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.1));
    if (currentImage_.isNull()) {
        painter.setPen(QPen(QColor::fromRgbF(0.2, 0.2, 0.2, 1), 1.0));
        // The half pixel puts the one-pixel pen on pixel centres, so the frame is not cut off at
        // the widget's edge.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        return;
    }
    if (s.liveViewMode) {
        // The live view repaints with every frame and the overlay with it: the overlay is made
        // and scaled once per change, and each repaint only draws the kept copy.
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (!liveFrameValid_ || liveFrame_.size() != pixels) {
            const QImage frame = composeFrame();
            if (frame.isNull() || pixels.isEmpty())
                return;
            liveFrame_ = frame.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            liveFrame_.setDevicePixelRatio(ratio);
            liveFrameValid_ = true;
        }
        painter.drawImage(QPointF(0, 0), liveFrame_);
        return;
    }
    // The kept layers where the region needs them, the moving ones painted afresh over them.
    const qreal ratio = devicePixelRatioF();
    const QRegion& region = event->region();
    // True when pointer steps asked for the whole region. Anything beyond it comes from a full
    // update or from Qt itself, and the kept layers are then rebuilt.
    const bool onlyPointerSteps = (region - pendingPartial_).isEmpty();
    pendingPartial_ = QRegion();
    if (!cacheValid_ || !onlyPointerSteps || cacheKey_ != staticKey() ||
        staticBelow_.size() != (QSizeF(size()) * ratio).toSize())
        rebuildCache();
    painter.setClipRegion(region);
    // The source rectangle counts image pixels, the target logical ones: at ratio 2, a 20 by 20
    // rectangle at (10, 10) reads 40 by 40 at (20, 20).
    for (const QRect& r : region)
        painter.drawImage(r, staticBelow_,
                          QRectF(QRectF(r).topLeft() * ratio, QSizeF(r.size()) * ratio));
    painter.save();
    painter.setTransform(pictureToWidget());
    paintMeasurementLayers(painter, s, PaintScope::OnScreen, s.currentImageHeight, TransientLayers);
    // Drops the picture scale again, because staticAbove_ is already in widget size.
    painter.restore();
    if (!staticAbove_.isNull()) {
        for (const QRect& r : region)
            painter.drawImage(r, staticAbove_,
                              QRectF(QRectF(r).topLeft() * ratio, QSizeF(r.size()) * ratio));
    }
    painter.setTransform(pictureToWidget());
    paintMeasurementLayers(painter, s, PaintScope::OnScreen, s.currentImageHeight,
                           TransientTopLayers);
}

QPointF MeasurementView::picturePoint(const QPointF& widgetPoint) const {
    return pictureFromWidgetPoint(widgetPoint, height(), model_.state().transformFreehandPath);
}

void MeasurementView::mousePressEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The secondary button stands for the control-click.
    const bool control = (event->modifiers() & Qt::ControlModifier) || button == Qt::RightButton;
    // mouseUp() gets no control flag, so what the press passes here has to serve for the whole
    // gesture.
    pointerStep([&] { model_.mouseDown(picturePoint(event->position()), control); });
    event->accept();
}

void MeasurementView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = picturePoint(event->position());
    if (event->buttons() & (Qt::LeftButton | Qt::RightButton)) {
        pointerStep([&] { model_.mouseDragged(p); });
    } else {
        pointerStep([&] { model_.mouseMoved(p); });
        // The shape is looked up while hovering but not during a drag, so it does not flicker as
        // the pointer crosses other areas.
        showCursorAt(event->position());
    }
    event->accept();
}

void MeasurementView::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pointerStep([&] { model_.mouseUp(picturePoint(event->position())); });
    // The step may have moved a text under or away from the pointer, so the shape is looked up
    // again.
    showCursorAt(event->position());
    event->accept();
}

void MeasurementView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    invalidateCache();
    resetCursorRects();
}

void MeasurementView::resetCursorRects() {
    if (isVisible())
        showCursorAt(mapFromGlobal(QCursor::pos()));
}

void MeasurementView::showCursorAt(const QPointF& widgetPoint) {
    if (closedHand_)
        return;
    // Made afresh for each look-up, so a moved or re-made text never leaves a stale area.
    const auto areas = cursorAreas(model_.state(), size());
    if (cursorShapeAt(areas, widgetPoint) == MeasurementCursorShape::OpenHand)
        setCursor(Qt::OpenHandCursor);
    else
        setCursor(measurementCursor());
}

// closedHand_ is a flag, not a stack: until popCursor() it blocks showCursorAt(), and one pop
// undoes several pushes.
void MeasurementView::pushClosedHandCursor() {
    closedHand_ = true;
    setCursor(Qt::ClosedHandCursor);
}

void MeasurementView::popCursor() {
    // Cleared first, since showCursorAt() returns at once while the flag is set.
    closedHand_ = false;
    if (isVisible())
        showCursorAt(mapFromGlobal(QCursor::pos()));
}

void MeasurementView::setMagnifyingGlassDisplayRect(const QRectF& pictureRect) {
    if (!magnifyingGlass_)
        return;
    magnifyingGlass_->setMagnifyingGlassDisplayRect(pictureRect);
    magnifyingGlass_->update();
}

void MeasurementView::postCommentTextFieldAction(const QString& action) {
    QVariantMap object;
    object.insert(QString::fromLatin1(names::kCommentTextFieldAction), action);
    object.insert(QString::fromLatin1(names::kMeasurementController),
                  QVariant::fromValue<QObject*>(measurementController_.data()));
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(names::kMeasurementTextCommentTextField), object);
}

void MeasurementView::setFullScreenMode(bool on, const QSizeF&) {
    // Cancelling restarts the wait when the mode is switched on twice: calls at 0 and 1000 ms
    // remove the hint at 2500 ms, not at 1500.
    if (escTimer_) {
        scheduler_->cancel(escTimer_);
        escTimer_ = 0;
    }
    model_.setFullScreenMode(on);
    if (!on)
        return;
    // The callback clears escTimer_ first, so that a timer that has already fired is not cancelled
    // later.
    escTimer_ = scheduler_->scheduleAfter(kEscHintDuration, [this] {
        escTimer_ = 0;
        model_.removeEscFullScreenMode();
    });
}

} // namespace kelvarion

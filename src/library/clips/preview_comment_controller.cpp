/*
 * Shows a picture's comment in a translucent band along the bottom of a view and asks for the
 * comment editor when the pointer touches the text. setComment and the Return key set a line
 * count, the count sets the height, and reframe places the band from that height and the view's
 * frame. The controller deletes the band, yet the band is a Qt child of the window that carries it
 * and may be destroyed with that window, hence the null checks.
 */
#include "library/clips/preview_comment_controller.h"

#include "platform/notification_center.h"
#include "platform/notification_names.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelvarion {

// ---- Text

PreviewCommentTextEntry::PreviewCommentTextEntry(QWidget* parent)
    : QPlainTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
}

void PreviewCommentTextEntry::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ++numberOfLines_;
        if (parentController_)
            parentController_->setWindowHeight(numberOfLines_);
    }
    QPlainTextEdit::keyPressEvent(event);
}

void PreviewCommentTextEntry::enterEvent(QEnterEvent* event) {
    if (parentController_)
        parentController_->openTextCommentWindow();
    QPlainTextEdit::enterEvent(event);
}

void PreviewCommentTextEntry::mousePressEvent(QMouseEvent* event) {
    if (parentController_)
        parentController_->openTextCommentWindow();
    QPlainTextEdit::mousePressEvent(event);
}

// ---- Band

PreviewCommentWindow::PreviewCommentWindow(QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("PreviewCommentWindow"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void PreviewCommentWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 255, qRound(0.7 * 255)));
}

// ---- Controller

PreviewCommentController::PreviewCommentController(const QRect& windowFrame,
                                                   const QRect& drawViewFrame,
                                                   double backgroundOpacity,
                                                   NotificationCenter* center)
    : center_(center ? *center : NotificationCenter::defaultCenter())
    , applicationMainWindowRect_(windowFrame)
    , applicationDrawViewRect_(drawViewFrame)
    , opacity_(backgroundOpacity)
    , window_(new PreviewCommentWindow(nullptr))
    , entry_(new PreviewCommentTextEntry(window_)) {
    window_->setWindowFlags(Qt::Widget);
    window_->hide();
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(entry_);
    QPalette palette = entry_->palette();
    // This background lies on top of the band's own 0.7 white: an opacity of 0.1 gives about 0.73
    // white in all, 0.9 gives 0.97.
    palette.setColor(QPalette::Base, QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity_)));
    palette.setColor(QPalette::Text, Qt::black);
    entry_->setPalette(palette);
    entry_->viewport()->setAutoFillBackground(true);
    QFont font = entry_->font();
    font.setPixelSize(11);
    entry_->setFont(font);
    entry_->setController(this);
    reframe();
}

PreviewCommentController::~PreviewCommentController() {
    // The band may still lie in a window that outlives this controller.
    delete window_.data();
}

CommentOverlayFactory PreviewCommentController::factory(NotificationCenter* center) {
    // The pointer is captured as it is, so a given center has to outlive the factory; null picks
    // the default center at each call.
    return [center](const QRect& windowFrame, const QRect& drawViewFrame, double opacity) {
        return std::make_unique<PreviewCommentController>(windowFrame, drawViewFrame, opacity,
                                                          center);
    };
}

QRect PreviewCommentController::overlayFrame(const QRect& drawViewFrame, double height) {
    // Rounded up so that no part of a line is cut: for a view at (100, 50) of 640x480 and a height
    // of 14.5, h is 15 and the band lies at (104, 511) with 632x15.
    const int h = static_cast<int>(std::ceil(height));
    return {drawViewFrame.x() + 4, drawViewFrame.y() + drawViewFrame.height() - 4 - h,
            std::max(0, drawViewFrame.width() - 8), h};
}

void PreviewCommentController::setWindowHeight(std::uint64_t lines) {
    previewWindowHeight_ = static_cast<double>(std::min(lines, kMaxLines)) * kLineHeight;
    reframe();
}

void PreviewCommentController::reframe() {
    if (!window_)
        return;
    QRect frame = overlayFrame(applicationDrawViewRect_, previewWindowHeight_);
    // The frame is global, while a child's geometry is relative to its parent; only the origin
    // needs mapping.
    if (QWidget* parent = window_->parentWidget())
        frame.moveTopLeft(parent->mapFromGlobal(frame.topLeft()));
    window_->setGeometry(frame);
    window_->update();
}

void PreviewCommentController::openTextCommentWindow() {
    setCommentTextFieldEditable(false);
    // The parent may be an inner widget, so the property is read from its top-level window. An
    // unset property yields null, which is posted all the same.
    QWidget* carrier = window_ ? window_->parentWidget() : nullptr;
    QObject* controller =
        carrier ? carrier->window()->property("windowController").value<QObject*>() : nullptr;
    center_.post(QString::fromLatin1(names::kOpenMeasurementTextComment),
                 QVariant::fromValue(controller));
}

bool PreviewCommentController::isVisible() const {
    // isHidden tells only whether the band itself was hidden, so this stays true while the window
    // around it is hidden.
    return window_ && window_->parentWidget() && !window_->isHidden();
}

void PreviewCommentController::showAbove(QWidget* window) {
    if (!window_ || !window)
        return;
    // Reparenting hides the band and changes the origin that reframe maps to, so reframe and
    // show() come after it.
    if (window_->parentWidget() != window)
        window_->setParent(window);
    reframe();
    window_->show();
    window_->raise();
}

void PreviewCommentController::closeOverlay() {
    if (!window_)
        return;
    window_->hide();
    // Detached so that the old carrier's destruction no longer takes the band along; the text and
    // height stay for the next showAbove.
    window_->setParent(nullptr);
}

std::optional<QString> PreviewCommentController::comment() const {
    // None before the first setComment; an empty string is a comment that was set empty.
    if (!commentGiven_ || !entry_)
        return std::nullopt;
    return entry_->toPlainText();
}

void PreviewCommentController::setComment(const QString& comment) {
    if (!entry_)
        return;
    commentGiven_ = true;
    entry_->setPlainText(comment);
    // setPlainText bypasses keyPressEvent, so the count is set here: two newlines give 3 lines and
    // a height of 43.5, an empty comment gives 1. Wrapped lines are not counted.
    const auto lines = static_cast<std::uint64_t>(comment.count(QLatin1Char('\n')) + 1);
    entry_->setNumberOfLines(lines);
    setWindowHeight(lines);
}

void PreviewCommentController::setCommentTextFieldEditable(bool editable) {
    if (entry_)
        entry_->setReadOnly(!editable);
}

void PreviewCommentController::updateApplicationMainWindowRect(const QRect& windowFrame,
                                                               const QRect& drawViewFrame) {
    applicationMainWindowRect_ = windowFrame;
    applicationDrawViewRect_ = drawViewFrame;
    reframe();
}

} // namespace kelvarion

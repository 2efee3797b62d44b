#pragma once

#include "measurement/comment_overlay.h"

#include <QFrame>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <memory>

namespace kelvarion {

class NotificationCenter;
class PreviewCommentController;

// The overlay's text: Return and Enter grow the overlay by a line (deleting lines does not
// shrink it; the next comment recounts); entering or clicking it asks for the comment editor.
// Thread: main.
class PreviewCommentTextEntry : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PreviewCommentTextEntry(QWidget* parent);

    void setNumberOfLines(std::uint64_t lines) { numberOfLines_ = lines; }
    std::uint64_t numberOfLines() const { return numberOfLines_; }
    void setController(PreviewCommentController* controller) { parentController_ = controller; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    PreviewCommentController* parentController_ = nullptr;
    std::uint64_t numberOfLines_ = 1;
};

// The borderless band that carries the text: white at 0.7 over the view it lies on.
// Thread: main.
class PreviewCommentWindow : public QFrame {
    Q_OBJECT
public:
    explicit PreviewCommentWindow(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A picture's text comment in a thin band along the bottom of a view: the live view's hover
// preview (its text background at 0.1) and every measurement window (at 0.9). The band lies in
// the window it is shown above, 4 points inside the view's left, right and bottom edges, one
// 14.5-point line high per line of the comment, at most 10. The view's frame is in global
// coordinates. A window that carries the overlay names its controller in the property
// "windowController"; the comment editor is asked of that controller, and over a window without
// one nothing opens. Thread: main.
class PreviewCommentController : public QObject, public CommentOverlay {
    Q_OBJECT
public:
    static constexpr double kLineHeight = 14.5;
    static constexpr std::uint64_t kMaxLines = 10;

    PreviewCommentController(const QRect& windowFrame, const QRect& drawViewFrame,
                             double backgroundOpacity, NotificationCenter* center = nullptr);
    ~PreviewCommentController() override;
    // Makes overlays for the measurement windows.
    static CommentOverlayFactory factory(NotificationCenter* center = nullptr);

    // The band in global coordinates for a view's frame and a height.
    static QRect overlayFrame(const QRect& drawViewFrame, double height);

    // min(lines, 10) x 14.5.
    void setWindowHeight(std::uint64_t lines);
    double previewWindowHeight() const { return previewWindowHeight_; }
    double backgroundOpacity() const { return opacity_; }
    // The overlay's widget (made at once, parentless until shown) and its text.
    PreviewCommentWindow* window() const { return window_.data(); }
    PreviewCommentTextEntry* previewCommentEntry() const { return entry_.data(); }
    // Read-only, then "Open Measurement Text Comment Notification" for the carrying window.
    void openTextCommentWindow();

    // CommentOverlay
    bool isVisible() const override;
    void showAbove(QWidget* window) override;
    void closeOverlay() override;
    std::optional<QString> comment() const override;
    void setComment(const QString& comment) override;
    void setCommentTextFieldEditable(bool editable) override;
    void updateApplicationMainWindowRect(const QRect& windowFrame,
                                         const QRect& drawViewFrame) override;

private:
    void reframe();

    NotificationCenter& center_;
    QRect applicationMainWindowRect_;
    QRect applicationDrawViewRect_;
    double previewWindowHeight_ = kLineHeight;
    double opacity_;
    bool commentGiven_ = false;
    QPointer<PreviewCommentWindow> window_;
    QPointer<PreviewCommentTextEntry> entry_;
};

} // namespace kelvarion

#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kelvarion {

// The comment overlay of a measurement window: a thin editable text along the bottom of the
// picture, shown while the pointer is over it. The previews feature implements it.
// Thread: main.
class CommentOverlay {
public:
    virtual ~CommentOverlay() = default;

    virtual bool isVisible() const = 0;
    // Shown as a child window above the given window / detached from it and closed.
    virtual void showAbove(QWidget* window) = 0;
    virtual void closeOverlay() = 0;
    // The text it shows; none until it was given one.
    virtual std::optional<QString> comment() const = 0;
    virtual void setComment(const QString& comment) = 0;
    virtual void setCommentTextFieldEditable(bool editable) = 0;
    // The window and view it lies along moved or changed size.
    virtual void updateApplicationMainWindowRect(const QRect& windowFrame,
                                                 const QRect& drawViewFrame) = 0;
};

// Makes the overlay for a window's frame and its view's frame at a background opacity.
using CommentOverlayFactory = std::function<std::unique_ptr<CommentOverlay>(
    const QRect& windowFrame, const QRect& drawViewFrame, double backgroundOpacity)>;

} // namespace kelvarion

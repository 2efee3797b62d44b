#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

namespace kelvarion {

// What the measurement model asks of the widget that shows it. Thread: main.
class MeasurementHost {
public:
    virtual ~MeasurementHost() = default;

    // The picture must be painted again.
    virtual void setNeedsDisplay() = 0;
    // A press grabbed a text: the closed hand shows until popCursor.
    virtual void pushClosedHandCursor() = 0;
    virtual void popCursor() = 0;
    // The hand-cursor areas changed.
    virtual void cursorRectsChanged() = 0;
    // The magnifier shows this part of the picture (picture coordinates).
    virtual void setMagnifyingGlassDisplayRect(const QRectF& pictureRect) = 0;
    // "AddTextEntryComment" or "RemoveTextEntryComment".
    virtual void postCommentTextFieldAction(const QString& action) = 0;
    // The view's size, for the mapping of view points into the picture.
    virtual QSizeF viewFrameSize() const = 0;
};

} // namespace kelvarion

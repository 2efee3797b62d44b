#pragma once

#include "measurement/measurement_host.h"
#include "measurement/measurement_model.h"

#include <QFont>
#include <QPainterPath>
#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kelvarion::testing {

// Every character 6 pixels wide, every text 14 high: text sizes that do not depend on fonts.
inline TextMeasurer fixedMeasurer() {
    return [](const QString& text, const QFont&) {
        return QSizeF(6.0 * text.size(), 14.0);
    };
}

// Records what the model asks of its view.
class RecordingHost : public MeasurementHost {
public:
    void setNeedsDisplay() override { ++redraws; }
    void pushClosedHandCursor() override { ++pushes; }
    void popCursor() override { ++pops; }
    void cursorRectsChanged() override { ++cursorChanges; }
    void setMagnifyingGlassDisplayRect(const QRectF& rect) override {
        magnifierRects.push_back(rect);
    }
    void postCommentTextFieldAction(const QString& action) override { actions.append(action); }
    QSizeF viewFrameSize() const override { return frame; }

    int redraws = 0;
    int pushes = 0;
    int pops = 0;
    int cursorChanges = 0;
    std::vector<QRectF> magnifierRects;
    QStringList actions;
    QSizeF frame{640, 480};
};

// A model on a 640 x 480 picture of a camera without its own scale row (1.8181819 px/mm), in
// millimetres at the given magnification.
struct ModelFixture {
    explicit ModelFixture(float magnification = 50.0f, QSizeF picture = {640, 480})
        : model(&host, fixedMeasurer()) {
        model.setMeasurementImageSize(picture);
        model.setOrvaKestProuctID(0);
        model.setMeasurementUnits(0);
        model.setMagnificationLevel(magnification);
    }
    void press(QPointF p) { model.mouseDown(p, false); }
    void controlClick(QPointF p) {
        model.mouseDown(p, true);
        model.mouseUp(p);
    }
    void drag(QPointF from, QPointF to, int steps = 4) {
        for (int i = 1; i <= steps; ++i)
            model.mouseDragged(from + (to - from) * (double(i) / steps));
    }
    // Press at from, drag to to, release there.
    void stroke(QPointF from, QPointF to) {
        press(from);
        drag(from, to);
        model.mouseUp(to);
    }
    void click(QPointF p) {
        press(p);
        model.mouseUp(p);
    }
    const MeasurementState& state() const { return model.state(); }

    RecordingHost host;
    MeasurementModel model;
};

// The points of a path's elements, in order.
inline std::vector<QPointF> elementPoints(const QPainterPath& path) {
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points.push_back(path.elementAt(i));
    return points;
}

inline int moveToCount(const QPainterPath& path) {
    int count = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        count += path.elementAt(i).isMoveTo() ? 1 : 0;
    return count;
}

} // namespace kelvarion::testing

#pragma once

#include "platform/scheduler.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace kelvarion {

// What a layer of the live view shows.
enum class LayerKind {
    Video,           // the camera's live picture (the preview layer)
    Draw,            // full-view picture: preview, frozen frame or placeholder, on black
    FreezeTimestamp, // time stamp inside the frozen frame's draw layer
    Overlay,         // the overlay picture at its opacity
    CloseButton,     // the 32 x 32 close button
    StatusText,      // status line or camera-button prompt
    Timestamp,       // live time stamp inside the video layer
    EscCapsule,      // the Esc hint's capsule
    EscText,         // the Esc hint's text
};

// An opacity animation from one value to another, started at a moment of the scheduler's clock.
struct LayerFade {
    Scheduler::Clock start{0};
    Scheduler::Clock duration{0};
    double from = 1.0;
    double to = 0.0;
};

// One layer: its frame in the coordinates of its parent with the origin at the bottom-left
// corner, what it shows and its own sublayers, bottom first. Thread: main.
struct Layer {
    int id = 0;
    LayerKind kind = LayerKind::Draw;
    QRectF frame;
    bool autoresizes = false; // width and height follow the parent's size
    bool keepsHeight = false; // with autoresizes, only the width follows: a line of text stays put
    QColor background;        // invalid: clear
    QImage image;             // stretched over the frame
    double opacity = 1.0;
    std::optional<LayerFade> fade;
    double scale = 1.0; // about the layer's centre; sublayers are scaled with it
    // Text layers: drawn from the frame's top-left corner, not clipped.
    QString text;
    QFont font;
    QColor textColor;
    double shadowOpacity = 0.0;
    // Shape layers.
    QPainterPath path;
    QColor fillColor;
    std::vector<Layer> sublayers;

    // The opacity at a moment, with a running fade applied.
    double opacityAt(Scheduler::Clock now) const;
    // Sets the frame; sublayers that autoresize follow the change of size.
    void setFrame(const QRectF& rect);
};

// The sublayers of one layer, bottom first; the top is the end. Thread: main.
class LayerList {
public:
    // Adds on top and returns the layer's id.
    int add(Layer layer);
    // Removing an absent id does nothing.
    void remove(int id);
    Layer* find(int id);
    const Layer* find(int id) const;
    bool contains(int id) const { return find(id) != nullptr; }
    bool empty() const { return layers_.empty(); }
    const std::vector<Layer>& layers() const { return layers_; }
    std::vector<Layer>& layers() { return layers_; }
    // The kinds from bottom to top.
    std::vector<LayerKind> kinds() const;
    // Autoresizing: the layers (and their sublayers) that follow their parent grow by its change.
    void resize(const QSizeF& from, const QSizeF& to);

private:
    std::vector<Layer> layers_;
    int nextId_ = 1;
};

} // namespace kelvarion

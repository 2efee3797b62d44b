/*
 * Keeps layers in a vector whose order is the paint order, computes fading opacity and passes size
 * changes down the layer tree. add() hands out the id that remove() and find() take; both search
 * top-level layers only.
 */
#include "liveview/layer_list.h"

#include <algorithm>

namespace kelvarion {

// A fade with a positive duration overrides the fixed opacity and holds its end value afterwards.
// From 1 to 0 over 1500 ms, 375 ms gives 0.75.
double Layer::opacityAt(Scheduler::Clock now) const {
    if (!fade || fade->duration.count() <= 0)
        return opacity;
    const double t = std::clamp(static_cast<double>((now - fade->start).count()) /
                                    static_cast<double>(fade->duration.count()),
                                0.0, 1.0);
    return fade->from + (fade->to - fade->from) * t;
}

int LayerList::add(Layer layer) {
    layer.id = nextId_++;
    const int id = layer.id;
    layers_.push_back(std::move(layer));
    return id;
}

void LayerList::remove(int id) {
    if (id == 0)
        return;
    std::erase_if(layers_, [id](const Layer& l) { return l.id == id; });
}

// The pointer leads into the vector, so adding or removing a layer can invalidate it.
Layer* LayerList::find(int id) {
    auto it =
        std::find_if(layers_.begin(), layers_.end(), [id](const Layer& l) { return l.id == id; });
    return it == layers_.end() ? nullptr : &*it;
}

const Layer* LayerList::find(int id) const {
    return const_cast<LayerList*>(this)->find(id);
}

std::vector<LayerKind> LayerList::kinds() const {
    std::vector<LayerKind> out;
    out.reserve(layers_.size());
    for (const Layer& l : layers_)
        out.push_back(l.kind);
    return out;
}

namespace {
void resizeLayers(std::vector<Layer>& layers, double dw, double dh) {
    for (Layer& l : layers) {
        if (!l.autoresizes)
            continue;
        const QSizeF before = l.frame.size();
        l.frame.setWidth(std::max(0.0, l.frame.width() + dw));
        if (!l.keepsHeight)
            l.frame.setHeight(std::max(0.0, l.frame.height() + dh));
        const QSizeF after = l.frame.size();
        // Sublayers get the change that really happened: a width of 50 shrunk by 80 stops at 0 and
        // passes on -50. Origins stay put.
        resizeLayers(l.sublayers, after.width() - before.width(), after.height() - before.height());
    }
}
} // namespace

void Layer::setFrame(const QRectF& rect) {
    const QSizeF before = frame.size();
    frame = rect;
    resizeLayers(sublayers, rect.width() - before.width(), rect.height() - before.height());
}

void LayerList::resize(const QSizeF& from, const QSizeF& to) {
    resizeLayers(layers_, to.width() - from.width(), to.height() - from.height());
}

} // namespace kelvarion

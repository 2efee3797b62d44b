#pragma once

#include <QColor>
#include <QPushButton>

namespace kelvarion {

// A colour well: a button that shows its colour as a swatch; clicking it asks for another colour
// (the colours sheet opens the colour panel). Thread: main.
class ColorWell : public QPushButton {
    Q_OBJECT
public:
    explicit ColorWell(QWidget* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);

private:
    QColor color_;
};

} // namespace kelvarion

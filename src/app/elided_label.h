#pragma once

#include <QLabel>

namespace kelvarion {

// A one-line plain-text label that gives up its width: a text longer than its room ends in "…"
// instead of holding the window wide. Thread: main.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kelvarion

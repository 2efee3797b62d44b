#pragma once

#include <QWidget>

namespace kelvarion {

class MeasurementView;

// The live overlay's drawing surface: a transparent widget stacked over the live view as its
// child, holding the MeasurementView the user draws in. Being a child rather than a window of its
// own, it lies exactly over the live view on X11 and Wayland alike, with or without a compositor,
// and goes wherever the live view goes (full screen included). Shown while the overlay is in use,
// hidden otherwise. It tells when the live view's size changed. Thread: main.
class KelvaronOverlayWindow : public QWidget {
    Q_OBJECT
public:
    explicit KelvaronOverlayWindow(QWidget* liveView);
    ~KelvaronOverlayWindow() override;

    // Set once, by the overlay's controller; the view fills the surface.
    void setMeasurementView(MeasurementView* view);
    MeasurementView* measurementView() const { return view_; }
    // Shown over the live view, above the live view's other children.
    void attach();
    void detach();
    // The overlay is in use and its window is the active window (the overlay window is key).
    bool isKey() const;

signals:
    void liveViewResized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MeasurementView* view_ = nullptr;
};

} // namespace kelvarion

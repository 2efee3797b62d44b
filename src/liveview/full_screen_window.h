#pragma once

#include <QWidget>

namespace kelvarion {

class NotificationCenter;

// A top-level window for full-screen views: black, able to take the keyboard, and Esc in it
// posts "Exit Full Screen Notification". It is put into the window manager's full-screen state,
// which keeps panels and docks below it, rather than merely sized to the screen. Thread: main.
class FullScreenWindow : public QWidget {
    Q_OBJECT
public:
    explicit FullScreenWindow(NotificationCenter* center = nullptr);

    // Shows the window in full screen on the screen with this geometry, and gives it the
    // keyboard.
    void showFullScreenOn(const QRect& screenGeometry);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    NotificationCenter& center_;
};

} // namespace kelvarion

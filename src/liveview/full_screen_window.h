#pragma once

#include <QWidget>

namespace kelvarion {

class NotificationCenter;

// A frameless top-level window for full-screen views: black, able to take the keyboard, and Esc
// in it posts "Exit Full Screen Notification". Thread: main.
class FullScreenWindow : public QWidget {
    Q_OBJECT
public:
    explicit FullScreenWindow(NotificationCenter* center = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    NotificationCenter& center_;
};

} // namespace kelvarion

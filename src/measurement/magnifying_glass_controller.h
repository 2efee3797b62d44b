#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace kelvarion {

class MagnifyingGlassView;
class NotificationCenter;

// The magnifier window: shows the magnifier view of the measurement window that last became
// main, without ever taking the keyboard from it. The view stays its measurement window's: the
// magnifier only lends it a place. Closing the window posts "Release This Window Notification"
// with "magnifyingGlass-closed". Thread: main.
class MagnifyingGlassController : public QObject {
    Q_OBJECT
public:
    explicit MagnifyingGlassController(NotificationCenter* center = nullptr);
    // Closes its window if it is still visible.
    ~MagnifyingGlassController() override;

    QWidget* window() const;
    // Orders the window front.
    void showWindow();
    void closeWindow();
    MagnifyingGlassView* contentView() const;
    // The view shown from now on; the one shown before goes back to its owner, hidden.
    void setContentView(MagnifyingGlassView* view);

private:
    class Window;
    std::unique_ptr<Window> window_;
};

} // namespace kelvarion

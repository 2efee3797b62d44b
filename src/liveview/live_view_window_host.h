#pragma once

#include <QRect>

#include <optional>

class QWidget;

namespace kelvarion {

// What the live view's window handling asks of its surroundings: which window is key, the main
// screen, whether a movie is recording, and the window the font panel acts on. The window
// handling answers from its own windows and the screen when it is given no host. Thread: main.
class LiveViewWindowHost {
public:
    // Kinds of the frontmost window, for the font panel.
    enum class FrontWindow { MainWindow, LiveOverlay, Other };

    virtual bool mainWindowIsKey() const = 0;
    virtual bool fullScreenWindowIsKey() const = 0;
    // The main screen's frame; none when there is no screen to take.
    virtual std::optional<QRect> mainScreenFrame() const = 0;
    virtual bool movieRecording() const = 0;
    // The window in front, other than the font panel, and its kind.
    virtual QWidget* frontmostWindow() const = 0;
    virtual FrontWindow classifyWindow(QWidget* window) const = 0;

protected:
    ~LiveViewWindowHost() = default;
};

} // namespace kelvarion

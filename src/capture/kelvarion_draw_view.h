#pragma once

#include <QWidget>

namespace kelvarion {

// The live view of the main window: the camera's video, or the placeholder picture with a status
// text while no video is drawn. Thread: main.
class KelvarionDrawView : public QWidget {
    Q_OBJECT
public:
    explicit KelvarionDrawView(QWidget* parent = nullptr);

    // Status codes: 0 version, 2 checking for updates, 3 loading thumbnails, 5 looking for a
    // camera, 15 camera found, 25 initialising, 30 switching devices.
    void setMicroscopeStatusMessage(int code);
    int microscopeStatusCode() const { return statusCode_; }
    QString microscopeStatusText() const;
    void setDrawMicroscopeVideoImage(bool draw);
    bool drawMicroscopeVideoImage() const { return drawVideo_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int statusCode_ = 0;
    bool drawVideo_ = false;
};

} // namespace kelvarion

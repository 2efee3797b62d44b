#pragma once

#include "recording/recording_host.h"

#include <QObject>
#include <QPointer>

namespace kelvarion {

class ControllerCamera;
class KelvarionMainWindow;
class RecordingActions;

// The recording actions' view of the application controller: the main window, the movie
// library of the camera side and the camera's product ID; connectTo() shows their status texts
// and warnings on the main window. Thread: main.
class ControllerRecordingHost final : public RecordingHost {
public:
    explicit ControllerRecordingHost(ControllerCamera& camera);

    void setWindow(KelvarionMainWindow* window);
    // The movie grid comes with the library's grids; until then a finished movie only reaches
    // the movie library.
    void connectTo(RecordingActions& actions);

    QWidget* mainWindow() override;
    void addMovieData(const MovieRecord& record) override;
    std::int32_t firstOrvaKestUSBProductID() const override;

private:
    void showWarning(const QString& text);

    ControllerCamera& camera_;
    QPointer<KelvarionMainWindow> window_;
    QObject connections_;
};

} // namespace kelvarion

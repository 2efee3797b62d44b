#pragma once

#include "recording/recording_host.h"

#include <QPointer>

namespace kelvarion {

class ControllerCamera;
class KelvarionMainWindow;

// The recording actions' view of the application controller: the main window and its status
// line, the "Warning" sheet, the movie grid and the movie library of the camera side.
// Thread: main.
class ControllerRecordingHost final : public RecordingHost {
public:
    explicit ControllerRecordingHost(ControllerCamera& camera);

    void setWindow(KelvarionMainWindow* window);

    QWidget* mainWindow() override;
    void setStatusMessageText(const QString& text) override;
    void showWarning(const QString& text) override;
    // The movie grid comes with the library's grids; until then a finished movie only reaches
    // the movie library.
    void addMovie(const QVariantMap&) override {}
    void selectLastMovieRowAndColumn() override {}
    void addMovieData(const QVariantList& record) override;
    std::int32_t firstOrvaKestUSBProductID() const override;

private:
    ControllerCamera& camera_;
    QPointer<KelvarionMainWindow> window_;
};

} // namespace kelvarion

#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>

class QWidget;

namespace kelvarion {

// What the recording actions need of the application controller and its main window.
// Thread: main.
class RecordingHost {
public:
    virtual ~RecordingHost() = default;

    // The window the recording sheets are modal to.
    virtual QWidget* mainWindow() = 0;
    // The main window's status text.
    virtual void setStatusMessageText(const QString& text) = 0;
    // A "Warning" sheet with one "OK" button on the main window.
    virtual void showWarning(const QString& text) = 0;
    // A cell in the movie grid: {"MovieFilename": full path, "FirstFrameImage": QImage}.
    virtual void addMovie(const QVariantMap& movie) = 0;
    virtual void selectLastMovieRowAndColumn() = 0;
    // The movie record [full path, product ID, comment] for the movie library.
    virtual void addMovieData(const QVariantList& record) = 0;
    virtual std::int32_t firstOrvaKestUSBProductID() const = 0;
};

} // namespace kelvarion

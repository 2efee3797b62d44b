#pragma once

#include <QString>
#include <QVariantList>

#include <cstdint>

class QWidget;

namespace kelvarion {

// What the recording actions ask of the application controller: the window their sheets are
// modal to, the movie library and the camera's product ID. Thread: main.
class RecordingHost {
public:
    // The window the recording sheets are modal to.
    virtual QWidget* mainWindow() = 0;
    // The movie record [full path, product ID, comment] for the movie library.
    virtual void addMovieData(const QVariantList& record) = 0;
    virtual std::int32_t firstOrvaKestUSBProductID() const = 0;

protected:
    ~RecordingHost() = default;
};

} // namespace kelvarion

#pragma once

#include "library/movie_record.h"

#include <QString>

#include <cstdint>

class QWidget;

namespace kelvarion {

// What the recording actions ask of the application controller: the window their sheets are
// modal to, the movie library and the camera's product ID. Thread: main.
class RecordingHost {
public:
    // The window the recording sheets are modal to.
    virtual QWidget* mainWindow() = 0;
    // The movie's record for the movie library.
    virtual void addMovieData(const MovieRecord& record) = 0;
    virtual std::int32_t firstOrvaKestUSBProductID() const = 0;

protected:
    ~RecordingHost() = default;
};

} // namespace kelvarion

#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvarion::testing {

// What libavformat reads back from a movie file: its one video track, each packet's times and
// whether every frame decodes.
struct MovieProbe {
    QString container; // the demuxer's name
    QString codec;     // "h264", "mjpeg"
    int width = 0;
    int height = 0;
    int streams = 0;
    bool hasAudio = false;
    std::vector<double> presentationTimes; // seconds, in file order
    double durationSeconds = 0;            // last frame's time plus its duration
    int decodedFrames = 0;

    static std::optional<MovieProbe> read(const QString& path);
    bool timesIncrease() const;
};

} // namespace kelvarion::testing

#pragma once

namespace kelvarion {

// Has Qt Multimedia play movies through its FFmpeg backend, the decoder the movies are written
// with, unless QT_MEDIA_BACKEND already names one: the GStreamer backend decodes H.264 only with
// plugins a desktop may lack. Call before the first player is made. Thread: main.
void chooseMoviePlaybackBackend();

} // namespace kelvarion

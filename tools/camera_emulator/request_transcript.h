#pragma once

#include "platform/usb/control_channel.h"

#include <cstdint>
#include <fstream>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace kelvarion::emu {

// The control requests the camera model answered, one line each in the simulated camera's
// transcript notation ("SET u4 0500: 62 01 00 80", "GET u4 0400 [1]: C2"), in order. The
// emulator appends to a file, flushed per line, so that a test in another process can read
// what went over the wire. Thread: any (one lock).
class RequestTranscript {
public:
    explicit RequestTranscript(const std::string& path);

    bool isOpen() const { return file_.is_open(); }
    void record(const ControlRequest& r, std::span<const std::uint8_t> data, int status);

    // The same line as the simulated camera's transcript writes for this request.
    static std::string describe(const ControlRequest& r, std::span<const std::uint8_t> data,
                                int status);
    // The lines of a transcript file, from line `from` (0-based) on.
    static std::vector<std::string> readFile(const std::string& path, std::size_t from = 0);

private:
    std::ofstream file_;
    std::mutex mutex_;
};

} // namespace kelvarion::emu

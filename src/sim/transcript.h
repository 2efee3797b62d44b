#pragma once

#include "platform/pauser.h"
#include "platform/usb/control_channel.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvarion::sim {

// Everything a simulated camera saw, in order: each control request with its payload or answer
// and status, and each pause the host took between requests. lines() gives one compact text per
// entry, which tests compare with expected tables:
//   "SET u4 0200: 05 0F 00 04 00 62 00"   SET_CUR to unit 4, wValue 0x0200, with its payload
//   "GET u4 0200 [5]: E0 43 00 80 00"     GET_CUR of 5 bytes and the answer
//   "LEN u4 0100 [2]"                      GET_LEN of 2 bytes (answer not shown)
//   "GPIO-W 1006: 01", "GPIO-R 1005 [1]: 02"
//   "GET i0001 0100 [26]: ..."             a class request to an interface other than 0
//   "GET u4 0200 [5] !stall"               a failed request; nothing was answered
//   "pause 50"                             a pause, in microseconds
// Thread: the caller's.
class Transcript {
public:
    struct Entry {
        bool isPause = false;
        ControlRequest request;
        std::vector<std::uint8_t> data; // payload, or the answer of a successful read
        std::size_t length = 0;         // wLength
        int status = usbstatus::kSuccess;
        std::chrono::microseconds pause{0};
    };

    void addRequest(const ControlRequest& request, std::span<const std::uint8_t> data,
                    std::size_t length, int status);
    void addPause(std::chrono::microseconds duration);
    void clear() { entries_.clear(); }

    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<std::string> lines() const;
    std::size_t requestCount() const;
    std::size_t pauseCount() const { return entries_.size() - requestCount(); }

    static std::string describe(const Entry& entry);

private:
    std::vector<Entry> entries_;
};

// A pauser that writes the pauses into a transcript instead of sleeping.
class TranscriptPauser final : public Pauser {
public:
    explicit TranscriptPauser(Transcript& transcript)
        : transcript_(transcript) {}
    void pause(std::chrono::microseconds duration) override { transcript_.addPause(duration); }

private:
    Transcript& transcript_;
};

} // namespace kelvarion::sim

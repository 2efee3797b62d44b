#pragma once

#include "camera_profile.h"
#include "frame_source.h"
#include "platform/usb/control_channel.h"
#include "usbip_device.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <span>
#include <thread>

namespace kelvarion::emu {

// The video function of the emulated camera: the probe and commit controls of the streaming
// interface, and the payloads (UVC header, then picture bytes) that fill the host's bulk or
// isochronous IN URBs at the committed frame rate. Frames are paced by the clock and never
// sent in catch-up bursts; frame data waits for URBs when the host is slow.
// Thread: requests and URBs arrive on the server's connection thread; a streaming thread of
// its own fills and completes the URBs, under the same lock as unlink(), so that a URB's
// RET_SUBMIT is always on the wire before any reply to its unlink.
class UvcStreamer {
public:
    static constexpr std::size_t kProbeSize = 26; // UVC 1.0 streaming control block

    UvcStreamer(const CameraProfile& profile, FrameSource& frames);
    ~UvcStreamer();
    UvcStreamer(const UvcStreamer&) = delete;
    UvcStreamer& operator=(const UvcStreamer&) = delete;

    void start(UrbSink& sink);
    void stop(); // drops pending URBs without completing them

    // A class request to the streaming interface; returns a usbip status (0 or -EPIPE).
    int request(const ControlRequest& r, std::span<std::uint8_t> data);
    void setAlternateSetting(std::uint8_t alt);
    void clearHalt();

    void submit(usbip::Urb urb);
    bool unlink(std::uint32_t seqnum);

    struct Stats {
        std::uint64_t framesSent = 0;
        std::uint64_t commits = 0;
        std::chrono::microseconds making{0};  // producing the frames' pictures
        std::chrono::microseconds sending{0}; // waiting for URBs and filling them
    };
    Stats stats() const;

private:
    struct Probe {
        std::uint16_t hint = 0;
        std::uint8_t formatIndex = 1;
        std::uint8_t frameIndex = 1;
        std::uint32_t interval = 0;
        std::uint32_t maxFrameBytes = 0;
        std::uint32_t maxPayloadBytes = 0;
    };

    Probe normalised(Probe p) const;
    Probe defaultProbe() const;
    static Probe decode(std::span<const std::uint8_t> data);
    void encode(const Probe& p, std::span<std::uint8_t> data) const;
    bool activeLocked() const;
    void run();
    // Sends one frame; false when it was abandoned (new commit, stop or shutdown).
    bool sendFrame(std::unique_lock<std::mutex>& lock, const std::vector<std::uint8_t>& frame,
                   std::uint64_t epoch);
    void fill(usbip::Urb& urb, std::span<const std::uint8_t> frame, std::size_t& offset,
              bool& done) const;
    // Frame n of the format, made ahead: the next frames are already being made on worker
    // threads, so that making a picture (slow on an emulated CPU) overlaps sending the last.
    std::vector<std::uint8_t> takeFrame(PixelFormat format, const FrameSpec& spec, std::uint64_t n);

    struct Ahead {
        PixelFormat format;
        std::uint16_t width;
        std::uint16_t height;
        std::uint64_t n;
        std::future<std::vector<std::uint8_t>> data;
    };
    static constexpr std::size_t kFramesAhead = 1;

    const CameraProfile& profile_;
    FrameSource& frames_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    UrbSink* sink_ = nullptr;
    bool running_ = false;
    bool quit_ = false;
    Probe probe_;
    Probe committed_;
    bool isCommitted_ = false;
    std::uint8_t alternate_ = 0;
    std::uint64_t epoch_ = 0; // changes whenever the stream must restart
    std::uint8_t fid_ = 0;
    std::deque<usbip::Urb> pending_;
    std::deque<Ahead> ahead_; // streaming thread only
    Stats stats_;
    std::thread thread_;
};

} // namespace kelvarion::emu

/*
 * Negotiates a stream format through probe and commit requests, then cuts generated frames into
 * payloads for queued URBs. A commit, with a nonzero alternate setting when the transfer is not
 * bulk, makes the stream active; run() then waits for the frame's due time and a pending URB,
 * takes a picture and hands it to sendFrame(). mutex_ guards the state shared between callers and
 * the streaming thread. Each event that restarts the stream raises epoch_, and the streaming
 * thread compares it with the value it started from to abandon a stale frame.
 */
#include "uvc_streamer.h"

#include <algorithm>
#include <cstdlib>

namespace kelvarion::emu {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kSetCur = 0x01;
constexpr std::uint8_t kGetCur = 0x81;
constexpr std::uint8_t kGetMin = 0x82;
constexpr std::uint8_t kGetMax = 0x83;
constexpr std::uint8_t kGetRes = 0x84;
constexpr std::uint8_t kGetLen = 0x85;
constexpr std::uint8_t kGetInfo = 0x86;
constexpr std::uint8_t kGetDef = 0x87;
constexpr std::uint8_t kProbeControl = 1;
constexpr std::uint8_t kCommitControl = 2;

constexpr std::uint8_t kHeaderBytes = 2;
constexpr std::uint8_t kEndOfHeader = 0x80;
constexpr std::uint8_t kEndOfFrame = 0x02;

// Little-endian; the caller must ensure that at + 4 bytes exist, as nothing is checked here.
std::uint32_t le32(std::span<const std::uint8_t> d, std::size_t at) {
    return std::uint32_t{d[at]} | std::uint32_t{d[at + 1]} << 8 | std::uint32_t{d[at + 2]} << 16 |
           std::uint32_t{d[at + 3]} << 24;
}

void put32(std::span<std::uint8_t> d, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) {
        d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

} // namespace

UvcStreamer::UvcStreamer(const CameraProfile& profile, FrameSource& frames)
    : profile_(profile)
    , frames_(frames) {
    probe_ = defaultProbe();
    // Started last, since run() reads the other members at once. It sleeps until start() and a
    // commit have made the stream active.
    thread_ = std::thread([this] { run(); });
}

UvcStreamer::~UvcStreamer() {
    {
        // Setting quit_ under the lock keeps the wake-up from falling between the thread's check
        // of quit_ and its wait, which would leave join() hanging.
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// The sink must stay valid until stop() returns. No wake-up is needed: with isCommitted_ cleared
// the stream stays inactive until the host commits again.
void UvcStreamer::start(UrbSink& sink) {
    std::lock_guard lock(mutex_);
    sink_ = &sink;
    running_ = true;
    probe_ = defaultProbe();
    isCommitted_ = false;
    alternate_ = 0;
    ++epoch_;
}

// URBs are completed with mutex_ held, so once this returns the streaming thread no longer touches
// the old sink.
void UvcStreamer::stop() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        sink_ = nullptr;
        pending_.clear();
        isCommitted_ = false;
        alternate_ = 0;
        ++epoch_;
    }
    wake_.notify_all();
}

UvcStreamer::Stats UvcStreamer::stats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

UvcStreamer::Probe UvcStreamer::defaultProbe() const {
    return normalised(Probe{});
}

// Turns any host proposal into one the profile supports, so committed_ can index the profile
// without further checks. Needs at least one format, one frame per format and one interval per
// frame. Indices count from 1; one out of range becomes 1.
UvcStreamer::Probe UvcStreamer::normalised(Probe p) const {
    if (p.formatIndex < 1 || p.formatIndex > profile_.formats.size()) {
        p.formatIndex = 1;
    }
    const FormatSpec& format = profile_.formats[p.formatIndex - 1];
    if (p.frameIndex < 1 || p.frameIndex > format.frames.size()) {
        p.frameIndex = 1;
    }
    const FrameSpec& frame = format.frames[p.frameIndex - 1];
    // The supported interval closest to the one asked for; the default when none is asked.
    std::uint32_t best = frame.intervals.front();
    if (p.interval != 0) {
        for (std::uint32_t i : frame.intervals) {
            // Subtracts the smaller from the larger, as the unsigned difference would otherwise
            // wrap. With 333333 and 666666 on offer, a request for 400000 is 66667 and 266666
            // away, so 333333 wins; on a tie the earlier entry stays.
            const auto distance = [&](std::uint32_t v) {
                return v > p.interval ? v - p.interval : p.interval - v;
            };
            if (distance(i) < distance(best)) {
                best = i;
            }
        }
    }
    p.interval = best;
    p.maxFrameBytes = frame.maxFrameBytes(format.pixelFormat);
    p.maxPayloadBytes = profile_.maxPayloadBytes();
    return p;
}

UvcStreamer::Probe UvcStreamer::decode(std::span<const std::uint8_t> data) {
    Probe p;
    // The fields read end at byte 7. Shorter data leaves format 1, frame 1 and interval 0, which
    // normalised() turns into the defaults.
    if (data.size() >= 8) {
        p.hint = static_cast<std::uint16_t>(data[0] | data[1] << 8);
        p.formatIndex = data[2];
        p.frameIndex = data[3];
        p.interval = le32(data, 4);
    }
    return p;
}

void UvcStreamer::encode(const Probe& p, std::span<std::uint8_t> data) const {
    std::array<std::uint8_t, kProbeSize> b{};
    b[0] = static_cast<std::uint8_t>(p.hint);
    b[1] = static_cast<std::uint8_t>(p.hint >> 8);
    b[2] = p.formatIndex;
    b[3] = p.frameIndex;
    put32(b, 4, p.interval);
    put32(b, 18, p.maxFrameBytes);
    put32(b, 22, p.maxPayloadBytes);
    // A buffer longer than the 26-byte block gets zeros after it; a shorter one gets only the
    // leading bytes.
    std::fill(data.begin(), data.end(), 0);
    std::copy_n(b.begin(), std::min(data.size(), b.size()), data.begin());
}

int UvcStreamer::request(const ControlRequest& r, std::span<std::uint8_t> data) {
    // The selector is the high byte: a value of 0x0100 addresses the probe control, 0x0200 the
    // commit control.
    const auto selector = static_cast<std::uint8_t>(r.value >> 8);
    if (selector != kProbeControl && selector != kCommitControl) {
        return usbip::kStatusStall;
    }
    std::lock_guard lock(mutex_);
    switch (r.request) {
    case kSetCur: {
        const Probe p = normalised(decode(data));
        if (selector == kProbeControl) {
            probe_ = p;
        } else {
            // Even a commit of unchanged values raises the epoch, so a frame in progress is
            // dropped and pacing starts afresh. A probe alone leaves the running stream untouched.
            committed_ = p;
            probe_ = p;
            isCommitted_ = true;
            ++epoch_;
            ++stats_.commits;
            wake_.notify_all();
        }
        return 0;
    }
    case kGetCur:
        // Before the first commit, reading the commit control returns the current probe values.
        encode(selector == kCommitControl && isCommitted_ ? committed_ : probe_, data);
        return 0;
    case kGetMin:
    case kGetMax:
    case kGetDef:
        encode(defaultProbe(), data);
        return 0;
    case kGetRes:
        std::fill(data.begin(), data.end(), 0);
        return 0;
    case kGetLen:
        if (data.size() < 2) {
            return usbip::kStatusStall;
        }
        data[0] = kProbeSize;
        data[1] = 0;
        return 0;
    case kGetInfo:
        if (data.empty()) {
            return usbip::kStatusStall;
        }
        data[0] = 0x03; // GET and SET supported
        return 0;
    default:
        return usbip::kStatusStall;
    }
}

void UvcStreamer::setAlternateSetting(std::uint8_t alt) {
    {
        std::lock_guard lock(mutex_);
        // Pending URBs stay queued across the change. For a bulk profile the number has no bearing
        // on whether the stream is active, but the current frame is still abandoned.
        alternate_ = alt;
        ++epoch_;
    }
    wake_.notify_all();
}

void UvcStreamer::clearHalt() {
    {
        std::lock_guard lock(mutex_);
        ++epoch_;
    }
    wake_.notify_all();
}

void UvcStreamer::submit(usbip::Urb urb) {
    {
        std::lock_guard lock(mutex_);
        // A URB arriving while stopped is discarded without completion, just as stop() does with
        // those already queued.
        if (!running_) {
            return;
        }
        pending_.push_back(std::move(urb));
    }
    wake_.notify_all();
}

// False means the URB is not queued, for instance because it has already been completed.
// sendFrame() removes and completes a URB without releasing the lock, so no half-filled one can be
// missed here.
bool UvcStreamer::unlink(std::uint32_t seqnum) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(pending_.begin(), pending_.end(),
                                 [&](const usbip::Urb& u) { return u.seqnum == seqnum; });
    if (it == pending_.end()) {
        return false;
    }
    pending_.erase(it);
    return true;
}

bool UvcStreamer::activeLocked() const {
    return running_ && isCommitted_ && (profile_.transfer == TransferKind::Bulk || alternate_ > 0);
}

void UvcStreamer::run() {
    std::unique_lock lock(mutex_);
    std::uint64_t frameNumber = 0;
    // No epoch counted up from 0 matches this start value, so the first active pass sets the
    // pacing clock.
    std::uint64_t pacedEpoch = ~std::uint64_t{0};
    Clock::time_point next = Clock::now();
    while (!quit_) {
        if (!activeLocked()) {
            wake_.wait(lock);
            continue;
        }
        if (pacedEpoch != epoch_) {
            pacedEpoch = epoch_;
            next = Clock::now();
        }
        if (Clock::now() < next) {
            wake_.wait_until(lock, next);
            continue;
        }
        if (pending_.empty()) {
            // The host is not reading: nothing is lost yet, the frame waits for its URBs.
            wake_.wait(lock);
            continue;
        }
        const Probe c = committed_;
        const std::uint64_t epoch = epoch_;
        const FormatSpec& format = profile_.formats[c.formatIndex - 1];
        const FrameSpec& spec = format.frames[c.frameIndex - 1];
        // Making the picture may block, so requests and unlinks must be able to proceed meanwhile.
        // format and spec stay usable because they refer to the constant profile, and c is a copy.
        lock.unlock();
        const auto made = Clock::now();
        const std::vector<std::uint8_t> frame = takeFrame(format.pixelFormat, spec, frameNumber);
        const auto sent = Clock::now();
        lock.lock();
        // The stream may have restarted while unlocked. The picture is dropped and frameNumber
        // stays, so the same number is made again, perhaps in another format.
        if (epoch != epoch_ || quit_) {
            continue;
        }
        if (sendFrame(lock, frame, epoch)) {
            ++frameNumber;
            ++stats_.framesSent;
            stats_.making += std::chrono::duration_cast<std::chrono::microseconds>(sent - made);
            stats_.sending +=
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent);
            // Flipped only after a complete frame, so that the payloads of one frame share the bit
            // and those of the next differ.
            fid_ ^= 1;
        }
        // Keep the frame rate, but after a late frame leave at least most of a period before
        // the next one: a burst of frames would only make the host drop them.
        const auto period = std::chrono::microseconds(c.interval / 10);
        next = std::max(next + period, Clock::now() + period * 3 / 4);
    }
    lock.unlock();
    // Destroying a future from std::async waits for its task, so no worker still uses frames_ once
    // the thread is joined. The lock is released first to avoid blocking callers during that wait.
    ahead_.clear();
}

std::vector<std::uint8_t> UvcStreamer::takeFrame(PixelFormat format, const FrameSpec& spec,
                                                 std::uint64_t n) {
    // The interval is not compared, since pictures do not depend on it.
    const auto matches = [&](const Ahead& a, std::uint64_t number) {
        return a.format == format && a.width == spec.width && a.height == spec.height &&
               a.n == number;
    };
    if (!ahead_.empty() && !matches(ahead_.front(), n)) {
        ahead_.clear(); // another format, or frames were skipped
    }
    // For n = 5 and an empty queue this starts 5 and 6; the call for 6 then finds it in front and
    // starts 7.
    while (ahead_.size() < kFramesAhead + 1) {
        const std::uint64_t next = ahead_.empty() ? n : ahead_.back().n + 1;
        ahead_.push_back({format, spec.width, spec.height, next,
                          std::async(std::launch::async, [this, format, spec, next] {
                              return frames_.frame(format, spec.width, spec.height, next);
                          })});
    }
    std::vector<std::uint8_t> frame = ahead_.front().data.get();
    ahead_.pop_front();
    return frame;
}

// Called and left with the lock held; only the wait releases it, which is why every condition is
// tested again afterwards.
bool UvcStreamer::sendFrame(std::unique_lock<std::mutex>& lock,
                            const std::vector<std::uint8_t>& frame, std::uint64_t epoch) {
    std::size_t offset = 0;
    bool done = false;
    while (!done) {
        while (pending_.empty() && !quit_ && running_ && epoch_ == epoch) {
            wake_.wait(lock);
        }
        if (quit_ || !running_ || epoch_ != epoch || sink_ == nullptr) {
            return false;
        }
        usbip::Urb urb = std::move(pending_.front());
        pending_.pop_front();
        fill(urb, frame, offset, done);
        // Runs under mutex_, which is not recursive, so complete() must not call back into this
        // object.
        sink_->complete(urb);
    }
    return true;
}

// offset and done carry the position in the frame from one URB to the next. A bulk URB takes one
// payload, an isochronous one a payload per packet, each with its own header.
void UvcStreamer::fill(usbip::Urb& urb, std::span<const std::uint8_t> frame, std::size_t& offset,
                       bool& done) const {
    urb.data.resize(urb.bufferLength);
    urb.status = 0;
    // One payload: header, then as much of the frame as fits; returns its length.
    const auto payload = [&](std::span<std::uint8_t> out) -> std::uint32_t {
        const std::size_t room = std::min<std::size_t>(out.size(), profile_.maxPayloadBytes());
        // Once the frame has ended, the remaining packets of an isochronous URB stay empty; the
        // next frame begins in a new URB.
        if (done || room <= kHeaderBytes) {
            return 0;
        }
        // With room for 6 bytes, a 10-byte frame goes out as 4, 4 and 2 picture bytes, the last
        // payload carrying the end-of-frame bit. An empty frame still yields one payload, of just
        // the header.
        const std::size_t chunk = std::min(room - kHeaderBytes, frame.size() - offset);
        const bool last = offset + chunk == frame.size();
        out[0] = kHeaderBytes;
        out[1] = static_cast<std::uint8_t>(kEndOfHeader | fid_ | (last ? kEndOfFrame : 0));
        std::copy_n(frame.begin() + static_cast<std::ptrdiff_t>(offset), chunk,
                    out.begin() + kHeaderBytes);
        offset += chunk;
        done = last;
        return static_cast<std::uint32_t>(kHeaderBytes + chunk);
    };
    if (urb.isIso()) {
        for (usbip::IsoPacket& p : urb.isoPackets) {
            p.status = 0;
            p.actualLength = 0;
            // A packet reaching past the buffer is reported as empty and takes no frame data.
            if (p.offset + p.length <= urb.data.size()) {
                p.actualLength = payload(std::span(urb.data).subspan(p.offset, p.length));
            }
        }
        urb.actualLength = 0;
    } else {
        urb.actualLength = payload(urb.data);
    }
}

} // namespace kelvarion::emu

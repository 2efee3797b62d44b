/*
 * Turns each USB/IP URB into an immediate completion, a queued video transfer or a request left
 * pending. submit() splits by endpoint; control() decodes the setup packet, picks one of three
 * handlers and fills in status and length, while standardRequest() and descriptor() serve
 * enumeration. connected() has to run before submit(), because it supplies the sink and the
 * responder that submit() and control() dereference. The configuration and alternate setting live
 * here, and the host's changes of alternate setting are passed on to the streamer.
 */
#include "emulated_camera.h"

#include <algorithm>
#include <cstdio>

namespace kelvarion::emu {

namespace {

constexpr std::uint8_t kTypeMask = 0x60;
constexpr std::uint8_t kTypeStandard = 0x00;
constexpr std::uint8_t kRecipientMask = 0x1f;
constexpr std::uint8_t kRecipientInterface = 0x01;
constexpr std::uint8_t kRecipientEndpoint = 0x02;

// Any status other than success or a stall ends as a protocol error. control() takes
// usbstatus::kTimeout out beforehand, so a timeout is not turned into an error here.
int fromResponderStatus(int status) {
    switch (status) {
    case usbstatus::kSuccess:
        return 0;
    case usbstatus::kStall:
        return usbip::kStatusStall;
    default:
        return usbip::kStatusProtocol;
    }
}

} // namespace

// The parameter is moved into profile_ first, so the descriptors and the streamer are built from
// the member. This relies on profile_ being declared before both of them in the class.
EmulatedCamera::EmulatedCamera(CameraProfile profile, ResponderFactory makeResponder,
                               FrameSource& frames, bool verbose)
    : profile_(std::move(profile))
    , descriptors_(profile_)
    , makeResponder_(std::move(makeResponder))
    , streamer_(profile_, frames)
    , verbose_(verbose) {
}

usbip::DeviceRecord EmulatedCamera::record() const {
    usbip::DeviceRecord r;
    r.path = "/sys/devices/platform/kelvarion-emulator/usb1/1-1";
    r.busId = "1-1";
    r.busNumber = 1;
    r.deviceNumber = 2;
    r.speed = usbip::kSpeedHigh;
    r.vendorId = profile_.vendorId;
    r.productId = profile_.productId;
    r.bcdDevice = profile_.bcdDevice;
    // 0xEF/0x02/0x01 is the USB class triple for a device that groups its interfaces by
    // association. The two interfaces below are video class 0x0E: subclass 1 is control, subclass
    // 2 is streaming.
    r.deviceClass = 0xEF;
    r.deviceSubClass = 0x02;
    r.deviceProtocol = 0x01;
    r.configurationValue = 1;
    r.numConfigurations = 1;
    r.interfaces = {{0x0E, 0x01, 0x00}, {0x0E, 0x02, 0x00}};
    return r;
}

// Puts the device into its unconfigured state, with a new responder, before the streamer starts
// with the new sink.
void EmulatedCamera::connected(UrbSink& sink) {
    sink_ = &sink;
    responder_ = makeResponder_();
    configuration_ = 0;
    streamingAlternate_ = 0;
    streamer_.start(sink);
}

void EmulatedCamera::disconnected() {
    // The streamer was given the sink in connected(), so it is stopped before the sink is dropped.
    streamer_.stop();
    sink_ = nullptr;
    unanswered_.clear();
}

bool EmulatedCamera::unlink(std::uint32_t seqnum) {
    // A pending control URB is known only by its seqnum in unanswered_. Anything not found there
    // can only be a video URB, so the streamer decides the result.
    if (unanswered_.erase(seqnum) > 0)
        return true;
    return streamer_.unlink(seqnum);
}

void EmulatedCamera::submit(usbip::Urb urb) {
    if (urb.endpoint == 0) {
        if (control(urb))
            sink_->complete(urb);
        else
            unanswered_.insert(urb.seqnum);
        return;
    }
    // The endpoint address carries the direction in its top bit, but the URB holds the bare number
    // and the direction apart, hence the mask and isIn().
    if (urb.endpoint == (UvcDescriptors::kVideoEndpoint & 0x0f) && urb.isIn()) {
        urb.data.resize(urb.bufferLength);
        streamer_.submit(std::move(urb));
        return;
    }
    // An endpoint or direction the camera does not have is answered with a stall at once, so the
    // host is not left waiting.
    urb.status = usbip::kStatusStall;
    urb.actualLength = 0;
    sink_->complete(urb);
}

bool EmulatedCamera::control(usbip::Urb& urb) {
    // Setup fields are little-endian: bytes 2 and 3 of 00 04 give the value 0x0400.
    const auto& s = urb.setup;
    const ControlRequest r{s[0], s[1], static_cast<std::uint16_t>(s[2] | s[3] << 8),
                           static_cast<std::uint16_t>(s[4] | s[5] << 8)};
    const std::uint16_t length = static_cast<std::uint16_t>(s[6] | s[7] << 8);
    urb.data.resize(length);
    // A device-to-host answer counts as full length unless standardRequest() shortens it. The
    // streamer and the responder have no way to report a shorter one.
    std::uint32_t actual = r.isIn() ? length : 0;
    int status = 0;
    if ((r.requestType & kTypeMask) == kTypeStandard) {
        status = standardRequest(r, urb.data, actual);
    } else if ((r.requestType & kRecipientMask) == kRecipientInterface &&
               (r.index & 0xff) == UvcDescriptors::kStreamingInterface) {
        status = streamer_.request(r, urb.data);
    } else {
        const int answer = responder_->handle(r, urb.data);
        if (answer == usbstatus::kTimeout) {
            if (verbose_)
                std::fprintf(stderr, "emulator: control %02x %02x %04x %04x %u left unanswered\n",
                             r.requestType, r.request, r.value, r.index, length);
            // Returning before status and length are set is fine, since submit() does not complete
            // this URB but only remembers its seqnum.
            return false;
        }
        status = fromResponderStatus(answer);
    }
    if (status != 0) {
        actual = 0;
    }
    urb.status = status;
    urb.actualLength = r.isIn() ? actual : 0;
    if (verbose_) {
        std::fprintf(stderr, "emulator: control %02x %02x %04x %04x %u -> %d (%u bytes)\n",
                     r.requestType, r.request, r.value, r.index, length, status, actual);
    }
    return true;
}

int EmulatedCamera::standardRequest(const ControlRequest& r, std::span<std::uint8_t> data,
                                    std::uint32_t& actual) {
    constexpr std::uint8_t kGetStatus = 0x00;
    constexpr std::uint8_t kClearFeature = 0x01;
    constexpr std::uint8_t kSetFeature = 0x03;
    constexpr std::uint8_t kSetAddress = 0x05;
    constexpr std::uint8_t kGetDescriptor = 0x06;
    constexpr std::uint8_t kGetConfiguration = 0x08;
    constexpr std::uint8_t kSetConfiguration = 0x09;
    constexpr std::uint8_t kGetInterface = 0x0A;
    constexpr std::uint8_t kSetInterface = 0x0B;

    switch (r.request) {
    // Status is two bytes, both zero for every recipient; a longer buffer is zeroed but still
    // reports 2.
    case kGetStatus:
        std::fill(data.begin(), data.end(), 0);
        actual = static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), 2));
        return 0;
    case kClearFeature:
        if ((r.requestType & kRecipientMask) == kRecipientEndpoint &&
            r.index == UvcDescriptors::kVideoEndpoint) {
            streamer_.clearHalt();
        }
        return 0;
    case kSetFeature:
    case kSetAddress:
        return 0;
    case kGetDescriptor:
        return descriptor(r.value, data, actual);
    case kGetConfiguration:
        if (data.empty()) {
            return usbip::kStatusStall;
        }
        data[0] = configuration_;
        actual = 1;
        return 0;
    case kSetConfiguration:
        // A new configuration puts the streaming interface back to alternate 0, so the streamer
        // has to be told as well.
        configuration_ = static_cast<std::uint8_t>(r.value);
        streamingAlternate_ = 0;
        streamer_.setAlternateSetting(0);
        return 0;
    case kGetInterface:
        if (data.empty()) {
            return usbip::kStatusStall;
        }
        data[0] = (r.index & 0xff) == UvcDescriptors::kStreamingInterface ? streamingAlternate_ : 0;
        actual = 1;
        return 0;
    case kSetInterface:
        if ((r.index & 0xff) == UvcDescriptors::kStreamingInterface) {
            const bool iso = profile_.transfer == TransferKind::Isochronous;
            // Isochronous video has alternates 0 and 1, bulk has only 0. The check comes before
            // the narrowing cast; otherwise 256 would pass as 0.
            if (r.value > (iso ? 1 : 0)) {
                return usbip::kStatusStall;
            }
            streamingAlternate_ = static_cast<std::uint8_t>(r.value);
            streamer_.setAlternateSetting(streamingAlternate_);
            return 0;
        }
        return r.value == 0 ? 0 : usbip::kStatusStall;
    default:
        return usbip::kStatusStall;
    }
}

int EmulatedCamera::descriptor(std::uint16_t value, std::span<std::uint8_t> data,
                               std::uint32_t& actual) {
    constexpr std::uint8_t kDevice = 1;
    constexpr std::uint8_t kConfiguration = 2;
    constexpr std::uint8_t kString = 3;
    constexpr std::uint8_t kQualifier = 6;

    std::vector<std::uint8_t> d;
    // The high byte of the value is the descriptor type and the low byte the index, which only
    // strings use here: 0x0302 asks for string 2.
    switch (value >> 8) {
    case kDevice:
        d = descriptors_.device();
        break;
    case kConfiguration:
        d = descriptors_.configuration();
        break;
    case kQualifier:
        d = descriptors_.deviceQualifier();
        break;
    case kString: {
        auto s = descriptors_.string(static_cast<std::uint8_t>(value & 0xff));
        if (!s) {
            return usbip::kStatusStall;
        }
        d = std::move(*s);
        break;
    }
    default:
        return usbip::kStatusStall;
    }
    // The host may ask for less than the whole: a 9-byte request for the configuration gets its
    // first 9 bytes, and 255 bytes asked of an 18-byte descriptor return 18.
    actual = static_cast<std::uint32_t>(std::min(d.size(), data.size()));
    std::copy_n(d.begin(), actual, data.begin());
    return 0;
}

} // namespace kelvarion::emu

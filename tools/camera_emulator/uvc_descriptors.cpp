/*
 * Builds the USB descriptors of the emulated camera from a CameraProfile, once, in the
 * constructor: device, device qualifier and a configuration that holds both video interfaces.
 * Numbers are little-endian here, unlike in the USB/IP headers around them. Blocks whose total
 * length is known only at the end are written with 0 in that field, which put16() fills in
 * afterwards, so descriptors must be appended in their final order. String descriptors are made on
 * request from the stored names.
 */
#include "uvc_descriptors.h"

#include <array>

namespace kelvarion::emu {

namespace {

constexpr std::uint8_t kCsInterface = 0x24;
constexpr std::uint8_t kVideoClass = 0x0E;
// Class version 1.0, which also sets descriptor layouts: the processing unit below has 11 bytes,
// without the video standards byte that 1.1 added.
constexpr std::uint16_t kBcdUvc = 0x0100;

// Little-endian byte builder. The appending methods return the object, so a descriptor reads as
// one chain in field order; the first byte of each chain is its length and must equal the number
// of bytes the chain appends.
class Bytes {
public:
    Bytes& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& u16(std::uint16_t v) {
        return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8));
    }
    Bytes& u32(std::uint32_t v) {
        return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16));
    }
    Bytes& raw(const std::vector<std::uint8_t>& v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    template <std::size_t N>
    Bytes& raw(const std::array<std::uint8_t, N>& v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    // Overwrites two bytes that are already there; at + 1 must be below size().
    void put16(std::size_t at, std::uint16_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    std::size_t size() const { return b.size(); }

    std::vector<std::uint8_t> b;
};

// The extension units' codes: three vendor GUIDs of this emulator.
std::array<std::uint8_t, 16> extensionGuid(std::uint8_t unit) {
    return {0x4b, 0x45, 0x4c, 0x56, 0x2d, 0x45, 0x4d, 0x55,
            0x2d, 0x58, 0x55, 0x00, 0x00, 0x00, 0x00, unit};
}

constexpr std::array<std::uint8_t, 16> kYuy2Guid = {'Y',  'U',  'Y',  '2',  0x00, 0x00, 0x10, 0x00,
                                                    0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

// The units form one path, each naming the previous one as its source: camera terminal 1,
// extension units 2, 3 and 4, processing unit 5, output terminal. Inserting a unit means changing
// the source id of the one after it.
void videoControl(Bytes& c) {
    // Standard VC interface, no status endpoint.
    c.u8(9)
        .u8(0x04)
        .u8(UvcDescriptors::kControlInterface)
        .u8(0)
        .u8(0)
        .u8(kVideoClass)
        .u8(0x01)
        .u8(0x00)
        .u8(0);
    // The total length counts from here, so the standard interface descriptor above is not part of
    // it.
    const std::size_t header = c.size();
    c.u8(13)
        .u8(kCsInterface)
        .u8(0x01)
        .u16(kBcdUvc)
        .u16(0)
        .u32(48000000)
        .u8(1)
        .u8(UvcDescriptors::kStreamingInterface);
    // Camera terminal 1: no controls.
    c.u8(18)
        .u8(kCsInterface)
        .u8(0x02)
        .u8(1)
        .u16(0x0201)
        .u8(0)
        .u8(0)
        .u16(0)
        .u16(0)
        .u16(0)
        .u8(3)
        .u8(0)
        .u8(0)
        .u8(0);
    // Extension units 2, 3 and 4 in a chain; 32 control selectors each.
    for (std::uint8_t unit = 2; unit <= 4; ++unit) {
        // 24 fixed bytes, one source id and four bytes of control bitmap, in which each of the 32
        // bits announces one selector.
        c.u8(24 + 1 + 4)
            .u8(kCsInterface)
            .u8(0x06)
            .u8(unit)
            .raw(extensionGuid(unit))
            .u8(32)
            .u8(1)
            .u8(static_cast<std::uint8_t>(unit - 1))
            .u8(4)
            .u32(0xffffffff)
            .u8(0);
    }
    // Processing unit 5: no controls.
    c.u8(11).u8(kCsInterface).u8(0x05).u8(5).u8(4).u16(0).u8(2).u16(0).u8(0);
    // Output terminal 6, USB streaming.
    c.u8(9)
        .u8(kCsInterface)
        .u8(0x03)
        .u8(UvcDescriptors::kOutputTerminal)
        .u16(0x0101)
        .u8(0)
        .u8(5)
        .u8(0);
    // The total sits after length, type, subtype and the 16-bit version, at offset 5. It comes to
    // 13 + 18 + 3 * 29 + 11 + 9 = 138.
    c.put16(header + 5, static_cast<std::uint16_t>(c.size() - header));
}

// Needs at least one interval, none of them 0, sorted from shortest to longest, since front() and
// back() are taken as the fastest and slowest rate.
void frameDescriptor(Bytes& c, PixelFormat format, std::uint8_t index, const FrameSpec& f) {
    const std::uint32_t maxBytes = f.maxFrameBytes(format);
    const std::uint32_t fastest = f.intervals.front();
    const std::uint32_t slowest = f.intervals.back();
    const auto bitRate = [&](std::uint32_t interval) {
        // Intervals are in units of 100 ns, so 10000000 / interval is the frame rate. A
        // 614400-byte frame at interval 400000 (25 per second) gives 122880000 bits per second.
        // The product exceeds 32 bits, hence the 64-bit start.
        return static_cast<std::uint32_t>(std::uint64_t{maxBytes} * 8 * 10000000 / interval);
    };
    // 26 fixed bytes and 4 per interval, so three intervals give 38. The length is a single byte,
    // which allows at most 57 intervals.
    c.u8(static_cast<std::uint8_t>(26 + 4 * f.intervals.size()))
        .u8(kCsInterface)
        .u8(format == PixelFormat::Mjpeg ? 0x07 : 0x05)
        .u8(index)
        .u8(0)
        .u16(f.width)
        .u16(f.height)
        .u32(bitRate(slowest))
        .u32(bitRate(fastest))
        .u32(maxBytes)
        .u32(fastest)
        .u8(static_cast<std::uint8_t>(f.intervals.size()));
    for (std::uint32_t interval : f.intervals) {
        c.u32(interval);
    }
}

// Setting 0 carries the endpoint only for bulk. For isochronous transfer it has none and so
// reserves no bandwidth; the host selects setting 1 to stream.
void videoStreaming(Bytes& c, const CameraProfile& p) {
    const bool bulk = p.transfer == TransferKind::Bulk;
    c.u8(9)
        .u8(0x04)
        .u8(UvcDescriptors::kStreamingInterface)
        .u8(0)
        .u8(bulk ? 1 : 0)
        .u8(kVideoClass)
        .u8(0x02)
        .u8(0x00)
        .u8(0);
    const std::size_t header = c.size();
    const auto formats = static_cast<std::uint8_t>(p.formats.size());
    c.u8(static_cast<std::uint8_t>(13 + formats))
        .u8(kCsInterface)
        .u8(0x01)
        .u8(formats)
        .u16(0)
        .u8(UvcDescriptors::kVideoEndpoint)
        .u8(0)
        .u8(UvcDescriptors::kOutputTerminal)
        .u8(0)
        .u8(0)
        .u8(0)
        .u8(1);
    // One control byte per format, matching the size of 1 given just above and the formats term in
    // the length; 0 announces no controls.
    for (std::uint8_t i = 0; i < formats; ++i) {
        c.u8(0);
    }
    // Format and frame indexes count from 1 in profile order, so index k means element k - 1 of
    // p.formats or of its frames.
    for (std::uint8_t i = 0; i < formats; ++i) {
        const FormatSpec& f = p.formats[i];
        const auto frames = static_cast<std::uint8_t>(f.frames.size());
        if (f.pixelFormat == PixelFormat::Mjpeg) {
            c.u8(11)
                .u8(kCsInterface)
                .u8(0x06)
                .u8(i + 1)
                .u8(frames)
                .u8(0x01)
                .u8(1)
                .u8(0)
                .u8(0)
                .u8(0)
                .u8(0);
        } else {
            c.u8(27)
                .u8(kCsInterface)
                .u8(0x04)
                .u8(i + 1)
                .u8(frames)
                .raw(kYuy2Guid)
                .u8(16)
                .u8(1)
                .u8(0)
                .u8(0)
                .u8(0)
                .u8(0);
        }
        for (std::uint8_t j = 0; j < frames; ++j) {
            frameDescriptor(c, f.pixelFormat, j + 1, f.frames[j]);
        }
    }
    // Patched before the endpoint is added, because the total covers only the header, formats and
    // frames. One MJPEG format with one frame size and one interval gives 14 + 11 + 30 = 55. The
    // field is at offset 4 here, as this header has a format count and no version before it.
    c.put16(header + 4, static_cast<std::uint16_t>(c.size() - header));
    if (bulk) {
        // 512 is the packet size that USB 2.0 requires of high-speed bulk endpoints.
        c.u8(7).u8(0x05).u8(UvcDescriptors::kVideoEndpoint).u8(0x02).u16(512).u8(0);
    } else {
        // Alternate setting 1: isochronous, three 1024-byte transactions per microframe.
        c.u8(9)
            .u8(0x04)
            .u8(UvcDescriptors::kStreamingInterface)
            .u8(1)
            .u8(1)
            .u8(kVideoClass)
            .u8(0x02)
            .u8(0x00)
            .u8(0);
        // In 0x1400 the low 11 bits are 1024, the packet size, and bits 11 and 12 hold 2, the
        // extra transactions: 3 * 1024 = 3072 bytes per microframe.
        c.u8(7).u8(0x05).u8(UvcDescriptors::kVideoEndpoint).u8(0x05).u16(0x1400).u8(1);
    }
}

} // namespace

// The order of strings_ fixes the string indexes used in the descriptors: 1 manufacturer, 2
// product, 3 serial number. An empty serial number is announced as index 0, which means no string.
UvcDescriptors::UvcDescriptors(const CameraProfile& p)
    : strings_{p.manufacturer, p.productName, p.serialNumber} {
    Bytes d;
    // Miscellaneous class with interface association: how video-class functions present.
    d.u8(18)
        .u8(0x01)
        .u16(0x0200)
        .u8(0xEF)
        .u8(0x02)
        .u8(0x01)
        .u8(64)
        .u16(p.vendorId)
        .u16(p.productId)
        .u16(p.bcdDevice)
        .u8(1)
        .u8(2)
        .u8(p.serialNumber.empty() ? 0 : 3)
        .u8(1);
    device_ = d.b;

    // Describes the device as it would be at the other speed, so it repeats the version, class and
    // packet size fields.
    Bytes q;
    q.u8(10).u8(0x06).u16(0x0200).u8(0xEF).u8(0x02).u8(0x01).u8(64).u8(1).u8(0);
    qualifier_ = q.b;

    Bytes c;
    // The total length at offset 2 is 0 until the end. The 2 after it is the interface count, and
    // 250 is in units of 2 mA, so 500 mA.
    c.u8(9).u8(0x02).u16(0).u8(2).u8(1).u8(0).u8(0x80).u8(250);
    // Interface association of the video function.
    c.u8(8).u8(0x0B).u8(kControlInterface).u8(2).u8(kVideoClass).u8(0x03).u8(0x00).u8(2);
    videoControl(c);
    videoStreaming(c, p);
    // Covers the whole block, because a host reads the first 9 bytes and then asks for this many.
    c.put16(2, static_cast<std::uint16_t>(c.size()));
    configuration_ = c.b;
}

// Index 0 returns the language list, with US English (0x0409) as its one entry. An index past the
// stored names, or one whose name is empty, gives nullopt.
std::optional<std::vector<std::uint8_t>> UvcDescriptors::string(std::uint8_t index) const {
    if (index == 0) {
        return std::vector<std::uint8_t>{4, 0x03, 0x09, 0x04};
    }
    if (index > strings_.size() || strings_[index - 1].empty()) {
        return std::nullopt;
    }
    const std::string& s = strings_[index - 1];
    // Two bytes of header and two per character: a name of 3 characters gives 8. The length is one
    // byte, so names can have at most 126 characters.
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(2 + 2 * s.size()), 0x03};
    for (char ch : s) {
        out.push_back(static_cast<std::uint8_t>(ch)); // ASCII names: UTF-16LE low byte
        out.push_back(0);
    }
    return out;
}

} // namespace kelvarion::emu

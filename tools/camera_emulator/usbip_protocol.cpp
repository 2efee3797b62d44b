/*
 * Converts between the USB/IP structs and their big-endian byte streams, without doing any I/O
 * itself. Encoders append fields in wire order to a Writer and return its bytes; decoders pick
 * fields out of a span at fixed offsets. The two sides are tied only by those offsets, so a change
 * to writeDevice() has to be matched in decodeImportReply(). The decoders of URB headers check no
 * lengths and expect a full kUrbHeaderSize buffer, which the caller must have read beforehand.
 */
#include "usbip_protocol.h"

#include <algorithm>

namespace kelvarion::emu::usbip {

void Writer::u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v >> 8));
    u8(static_cast<std::uint8_t>(v));
}

void Writer::u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v >> 16));
    u16(static_cast<std::uint16_t>(v));
}

// The field takes exactly width bytes and ends in at least one zero, so width must be 1 or more.
// With width 32, a 3-character id is followed by 29 zeros, and a 40-character one is cut to 31 and
// one zero.
void Writer::text(const std::string& s, std::size_t width) {
    const std::size_t n = std::min(s.size(), width - 1);
    bytes.insert(bytes.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    zeros(width - n);
}

// No bounds check: at + 1 must lie inside b, and for readU32() at + 3.
std::uint16_t readU16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

std::uint32_t readU32(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{readU16(b, at)} << 16) | readU16(b, at + 2);
}

namespace {

// Writes kDeviceRecordSize bytes: 256 + 32 of text, three 32-bit numbers, three 16-bit numbers and
// six single bytes make 312. Only the number of interfaces is included; their descriptions are
// added by the device list alone.
void writeDevice(Writer& w, const DeviceRecord& d) {
    w.text(d.path, 256);
    w.text(d.busId, kBusIdSize);
    w.u32(d.busNumber);
    w.u32(d.deviceNumber);
    w.u32(d.speed);
    w.u16(d.vendorId);
    w.u16(d.productId);
    w.u16(d.bcdDevice);
    w.u8(d.deviceClass);
    w.u8(d.deviceSubClass);
    w.u8(d.deviceProtocol);
    w.u8(d.configurationValue);
    w.u8(d.numConfigurations);
    w.u8(static_cast<std::uint8_t>(d.interfaces.size()));
}

} // namespace

std::vector<std::uint8_t> encodeImportRequest(const std::string& busId) {
    Writer w;
    w.u16(kVersion);
    w.u16(kOpReqImport);
    w.u32(0);
    w.text(busId, kBusIdSize);
    return w.bytes;
}

// A short reply, another operation code or a nonzero status gives false and leaves device
// untouched. The interface count in the last byte is not read, so device.interfaces keeps what it
// held.
bool decodeImportReply(std::span<const std::uint8_t> reply, DeviceRecord& device) {
    if (reply.size() < kOpHeaderSize + kDeviceRecordSize || readU16(reply, 2) != kOpRepImport ||
        readU32(reply, 4) != 0) {
        return false;
    }
    const std::span<const std::uint8_t> d = reply.subspan(kOpHeaderSize);
    const auto text = [&](std::size_t at, std::size_t width) {
        std::string s(reinterpret_cast<const char*>(d.data() + at), width);
        // Without a zero in the field, find() returns npos and the full width is kept.
        return s.substr(0, s.find('\0'));
    };
    device.path = text(0, 256);
    device.busId = text(256, kBusIdSize);
    device.busNumber = readU32(d, 288);
    device.deviceNumber = readU32(d, 292);
    device.speed = readU32(d, 296);
    device.vendorId = readU16(d, 300);
    device.productId = readU16(d, 302);
    device.bcdDevice = readU16(d, 304);
    device.deviceClass = d[306];
    device.deviceSubClass = d[307];
    device.deviceProtocol = d[308];
    device.configurationValue = d[309];
    device.numConfigurations = d[310];
    return true;
}

std::vector<std::uint8_t> encodeDevlistReply(const DeviceRecord& device) {
    Writer w;
    w.u16(kVersion);
    w.u16(kOpRepDevlist);
    w.u32(0);
    w.u32(1);
    writeDevice(w, device);
    for (const auto& i : device.interfaces) {
        w.u8(i.interfaceClass);
        w.u8(i.interfaceSubClass);
        w.u8(i.interfaceProtocol);
        // Padding: each interface takes four bytes on the wire.
        w.u8(0);
    }
    return w.bytes;
}

// A refusal is the 8-byte header alone, with status 1, so the receiver must look at the status
// before it waits for a record.
std::vector<std::uint8_t> encodeImportReply(const DeviceRecord* device) {
    Writer w;
    w.u16(kVersion);
    w.u16(kOpRepImport);
    w.u32(device != nullptr ? 0 : 1);
    if (device != nullptr) {
        writeDevice(w, *device);
    }
    return w.bytes;
}

BasicHeader decodeBasicHeader(std::span<const std::uint8_t> header) {
    return {readU32(header, 0), readU32(header, 4), readU32(header, 8), readU32(header, 12),
            readU32(header, 16)};
}

// Leaves data and isoPackets alone, since those bytes follow the header on the connection and the
// caller reads them.
void decodeSubmitHeader(std::span<const std::uint8_t> header, Urb& urb) {
    const BasicHeader basic = decodeBasicHeader(header);
    urb.seqnum = basic.seqnum;
    urb.devId = basic.devId;
    urb.direction = basic.direction;
    urb.endpoint = basic.endpoint;
    urb.transferFlags = readU32(header, 20);
    urb.bufferLength = readU32(header, 24);
    urb.startFrame = static_cast<std::int32_t>(readU32(header, 28));
    urb.numberOfPackets = static_cast<std::int32_t>(readU32(header, 32));
    urb.interval = static_cast<std::int32_t>(readU32(header, 36));
    std::copy_n(header.begin() + 40, 8, urb.setup.begin());
}

std::uint32_t decodeUnlinkSeqnum(std::span<const std::uint8_t> header) {
    return readU32(header, 20);
}

// Precondition for IN: data covers actualLength bytes or, for iso, the offset + actualLength of
// each packet, because the spans below are taken unchecked.
std::vector<std::uint8_t> encodeRetSubmit(const Urb& urb) {
    Writer w;
    std::uint32_t actual = urb.actualLength;
    if (urb.isIso()) {
        actual = 0;
        for (const auto& p : urb.isoPackets) {
            actual += p.actualLength;
        }
    }
    // An OUT transfer counts as all or nothing. This comes after the iso sum and replaces it for
    // iso OUT.
    if (!urb.isIn()) {
        actual = urb.status == 0 ? urb.bufferLength : 0;
    }
    w.u32(kRetSubmit);
    w.u32(urb.seqnum);
    // The reply's devid, direction and endpoint are not used by the receiver; zero like the
    // kernel's own server.
    w.u32(0);
    w.u32(0);
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(urb.status));
    w.u32(actual);
    w.u32(static_cast<std::uint32_t>(urb.startFrame));
    w.u32(static_cast<std::uint32_t>(urb.isoPackets.size()));
    std::uint32_t errors = 0;
    for (const auto& p : urb.isoPackets) {
        errors += p.status != 0 ? 1 : 0;
    }
    w.u32(errors);
    w.zeros(8);
    if (urb.isIn()) {
        if (urb.isIso()) {
            for (const auto& p : urb.isoPackets) {
                // Gaps between packets are left out: packets at offsets 0 and 3072 with 1000 and
                // 500 valid bytes give 1500 bytes here and an actual length of 1500, while the
                // descriptors below still say 0 and 3072.
                w.raw(std::span(urb.data).subspan(p.offset, p.actualLength));
            }
        } else {
            w.raw(std::span(urb.data).first(actual));
        }
    }
    for (const auto& p : urb.isoPackets) {
        w.u32(p.offset);
        w.u32(p.length);
        w.u32(p.actualLength);
        w.u32(static_cast<std::uint32_t>(p.status));
    }
    return w.bytes;
}

// Six words and 24 zeros fill the same 48 bytes as a RET_SUBMIT header. seqnum is that of the
// unlink command, not of the URB it targets.
std::vector<std::uint8_t> encodeRetUnlink(std::uint32_t seqnum, std::uint32_t devId,
                                          std::int32_t status) {
    Writer w;
    w.u32(kRetUnlink);
    w.u32(seqnum);
    w.u32(devId);
    w.u32(0);
    w.u32(0);
    w.u32(static_cast<std::uint32_t>(status));
    w.zeros(24);
    return w.bytes;
}

} // namespace kelvarion::emu::usbip

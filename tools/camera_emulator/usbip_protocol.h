#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The USB/IP wire format (all numbers big-endian): the device list and import operations on a
// fresh connection, then URB commands and replies once a device is imported.
namespace kelvarion::emu::usbip {

inline constexpr std::uint16_t kVersion = 0x0111;
inline constexpr std::uint16_t kOpReqDevlist = 0x8005;
inline constexpr std::uint16_t kOpRepDevlist = 0x0005;
inline constexpr std::uint16_t kOpReqImport = 0x8003;
inline constexpr std::uint16_t kOpRepImport = 0x0003;

inline constexpr std::uint32_t kCmdSubmit = 1;
inline constexpr std::uint32_t kCmdUnlink = 2;
inline constexpr std::uint32_t kRetSubmit = 3;
inline constexpr std::uint32_t kRetUnlink = 4;

inline constexpr std::uint32_t kDirOut = 0;
inline constexpr std::uint32_t kDirIn = 1;

inline constexpr std::size_t kOpHeaderSize = 8; // version, code, status
inline constexpr std::size_t kBusIdSize = 32;
inline constexpr std::size_t kDeviceRecordSize = 312;
inline constexpr std::size_t kUrbHeaderSize = 48; // basic header and command part
inline constexpr std::size_t kIsoDescriptorSize = 16;

// Linux errno values carried in URB status fields.
inline constexpr std::int32_t kStatusStall = -32;     // EPIPE
inline constexpr std::int32_t kStatusUnlinked = -104; // ECONNRESET
inline constexpr std::int32_t kStatusProtocol = -71;  // EPROTO

inline constexpr std::uint32_t kSpeedHigh = 3;

// What the device list and the import reply say about the exported device.
struct DeviceRecord {
    std::string path;  // sysfs-like path of the exported device
    std::string busId; // "1-1"
    std::uint32_t busNumber = 1;
    std::uint32_t deviceNumber = 1;
    std::uint32_t speed = kSpeedHigh;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t bcdDevice = 0;
    std::uint8_t deviceClass = 0;
    std::uint8_t deviceSubClass = 0;
    std::uint8_t deviceProtocol = 0;
    std::uint8_t configurationValue = 1;
    std::uint8_t numConfigurations = 1;
    struct Interface {
        std::uint8_t interfaceClass = 0;
        std::uint8_t interfaceSubClass = 0;
        std::uint8_t interfaceProtocol = 0;
    };
    std::vector<Interface> interfaces;

    std::uint32_t devId() const { return (busNumber << 16) | deviceNumber; }
};

struct IsoPacket {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t actualLength = 0;
    std::int32_t status = 0;
};

// One CMD_SUBMIT, and what the device puts into its RET_SUBMIT.
struct Urb {
    std::uint32_t seqnum = 0;
    std::uint32_t devId = 0;
    std::uint32_t direction = kDirOut;
    std::uint32_t endpoint = 0; // number without the direction bit
    std::uint32_t transferFlags = 0;
    std::uint32_t bufferLength = 0;
    std::int32_t startFrame = 0;
    std::int32_t numberOfPackets = 0; // 0 for control and bulk; -1 (0xffffffff) also means none
    std::int32_t interval = 0;
    std::array<std::uint8_t, 8> setup{};
    // OUT: the payload. IN: the transfer buffer (bufferLength bytes, iso packets at their
    // offsets); actualLength says how much of it is valid for non-iso transfers.
    std::vector<std::uint8_t> data;
    std::vector<IsoPacket> isoPackets;
    std::int32_t status = 0;
    std::uint32_t actualLength = 0;

    bool isIn() const { return direction == kDirIn; }
    bool isIso() const { return !isoPackets.empty(); }
};

struct BasicHeader {
    std::uint32_t command = 0;
    std::uint32_t seqnum = 0;
    std::uint32_t devId = 0;
    std::uint32_t direction = 0;
    std::uint32_t endpoint = 0;
};

class Writer {
public:
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void raw(std::span<const std::uint8_t> data) {
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    void text(const std::string& s, std::size_t width); // zero-padded, truncated to width - 1
    void zeros(std::size_t n) { bytes.insert(bytes.end(), n, 0); }

    std::vector<std::uint8_t> bytes;
};

std::uint16_t readU16(std::span<const std::uint8_t> b, std::size_t at);
std::uint32_t readU32(std::span<const std::uint8_t> b, std::size_t at);

std::vector<std::uint8_t> encodeImportRequest(const std::string& busId);
std::vector<std::uint8_t> encodeDevlistReply(const DeviceRecord& device);
std::vector<std::uint8_t> encodeImportReply(const DeviceRecord* device); // nullptr: refused

// The device of an OP_REP_IMPORT (header and record, kOpHeaderSize + kDeviceRecordSize bytes);
// false when the server refused the import.
bool decodeImportReply(std::span<const std::uint8_t> reply, DeviceRecord& device);

BasicHeader decodeBasicHeader(std::span<const std::uint8_t> header);
// Fills everything of urb that the 48-byte header carries.
void decodeSubmitHeader(std::span<const std::uint8_t> header, Urb& urb);
std::uint32_t decodeUnlinkSeqnum(std::span<const std::uint8_t> header);

// RET_SUBMIT with its IN data (iso packets packed back to back) and iso descriptors.
std::vector<std::uint8_t> encodeRetSubmit(const Urb& urb);
std::vector<std::uint8_t> encodeRetUnlink(std::uint32_t seqnum, std::uint32_t devId,
                                          std::int32_t status);

} // namespace kelvarion::emu::usbip

#include "platform/usb/usb_device_info.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace kelvarion {

namespace {

constexpr std::size_t kNibbleLevels = 6;
constexpr std::uint32_t kCodeMask = 0x000FFFFF; // bits 0-19 of an ID outside the nibble form

bool fitsNibbleForm(std::span<const std::uint8_t> portPath) {
    if (portPath.size() > kNibbleLevels)
        return false;
    for (std::uint8_t port : portPath)
        if (port == 0 || port > 0x0F)
            return false;
    return true;
}

// The codes handed out to the paths that do not fit the nibble form, per bus. A path keeps its
// code for the life of the process, so a device unplugged and plugged in again at the same
// place has the same ID; a code another path holds is passed over.
class WidePathCodes {
public:
    std::uint32_t codeFor(std::uint8_t busNumber, std::span<const std::uint8_t> portPath) {
        const std::lock_guard lock(mutex_);
        Key key{busNumber, std::vector<std::uint8_t>(portPath.begin(), portPath.end())};
        if (auto it = codes_.find(key); it != codes_.end())
            return it->second;
        std::set<std::uint32_t>& taken = taken_[busNumber];
        std::uint32_t code = firstChoice(portPath);
        while (taken.count(code))
            code = (code & kCodeMask) == kCodeMask ? 1 : code + 1;
        taken.insert(code);
        codes_.emplace(std::move(key), code);
        return code;
    }

private:
    using Key = std::pair<std::uint8_t, std::vector<std::uint8_t>>;
    // FNV-1a of the path folded to 20 bits, never 0 (0 with bits 20-23 clear is the root hub).
    static std::uint32_t firstChoice(std::span<const std::uint8_t> portPath) {
        std::uint32_t hash = 2166136261u;
        for (std::uint8_t port : portPath)
            hash = (hash ^ port) * 16777619u;
        hash ^= std::uint32_t(portPath.size());
        const std::uint32_t code = (hash ^ (hash >> 20)) & kCodeMask;
        return code == 0 ? 1 : code;
    }

    std::mutex mutex_;
    std::map<Key, std::uint32_t> codes_;
    std::map<std::uint8_t, std::set<std::uint32_t>> taken_;
};

WidePathCodes& widePathCodes() {
    static WidePathCodes codes;
    return codes;
}

} // namespace

std::uint32_t makeUsbLocationId(std::uint8_t busNumber, std::span<const std::uint8_t> portPath) {
    const std::uint32_t id = std::uint32_t(busNumber) << 24;
    if (!fitsNibbleForm(portPath))
        return id | widePathCodes().codeFor(busNumber, portPath);
    int shift = 20;
    std::uint32_t ports = 0;
    for (std::uint8_t port : portPath) {
        ports |= std::uint32_t(port) << shift;
        shift -= 4;
    }
    return id | ports;
}

std::uint32_t UsbDeviceInfo::locationId() const {
    return makeUsbLocationId(busNumber, portPath);
}

QString captureDeviceUniqueId(std::uint32_t locationId, std::uint16_t vendorId,
                              std::uint16_t productId) {
    return QStringLiteral("0x%1%2%3")
        .arg(locationId, 8, 16, QLatin1Char('0'))
        .arg(vendorId, 4, 16, QLatin1Char('0'))
        .arg(productId, 4, 16, QLatin1Char('0'));
}

QString plainDeviceText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            out += c;
    return out.trimmed();
}

} // namespace kelvarion

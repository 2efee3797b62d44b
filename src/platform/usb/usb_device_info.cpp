#include "platform/usb/usb_device_info.h"

namespace kelvarion {

std::uint32_t makeUsbLocationId(std::uint8_t busNumber, std::span<const std::uint8_t> portPath) {
    std::uint32_t id = std::uint32_t(busNumber) << 24;
    int shift = 20;
    for (std::uint8_t port : portPath) {
        if (shift < 0)
            break;
        id |= std::uint32_t(port & 0x0F) << shift;
        shift -= 4;
    }
    return id;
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

#pragma once

#include <QVariantList>

namespace kelvarion {

// Tells the cameras built on the Sonix chipset, which this application does not drive.
class KelvarionSonixDriver {
public:
    KelvarionSonixDriver() = delete;

    // True when the "QeltProductID" of any USB device record is 0x0610, 0x0611, 0x0613, 0x0614,
    // 0x0615 or 0x0617. Thread: any.
    static bool devicesUseSonixDriver(const QVariantList& records);
};

} // namespace kelvarion

#pragma once

#include <QString>

namespace kelvarion {

// The names cameras are listed under. Thread: any.
class OrvaKestDevice {
public:
    // The name shown for a camera, from its USB product name and product ID.
    static QString deviceName(const QString& usbProductName, int pid);
};

} // namespace kelvarion

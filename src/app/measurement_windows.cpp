/*
 * Logs the picture's path instead of opening it, for builds without measurement windows.
 */
#include "app/measurement_windows.h"

#include "platform/system_log.h"

namespace kelvarion {

void NoMeasurementWindows::openThisMeasurementImage(const QString& path) {
    systemLogFormat("Measurement windows are not available in this build; not opening %@", path);
}

} // namespace kelvarion

/*
 * Builds a new formatter on each call from one of two fixed patterns, keeping no state.
 */
#include "capture/kelvarion_time_stamp.h"

namespace kelvarion {

DateFormatter KelvarionTimeStamp::screenFormatter() const {
    return DateFormatter(QString::fromLatin1(kScreenFormat));
}

DateFormatter KelvarionTimeStamp::fileFormatter() const {
    return DateFormatter(QString::fromLatin1(kFileFormat));
}

} // namespace kelvarion

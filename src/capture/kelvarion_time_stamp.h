#pragma once

#include "capture/date_formatter.h"

namespace kelvarion {

// Makes the application's two time-stamp formatters, both in the system time zone. Thread: any.
class KelvarionTimeStamp {
public:
    static constexpr char kScreenFormat[] = "yyyy-MM-dd HH:mm:ss.SSS Z";
    static constexpr char kFileFormat[] = "yyyyMMdd_HHmmssSSS";

    // The live and frozen-frame time stamps.
    DateFormatter screenFormatter() const;
    // Base names of picture and movie files.
    DateFormatter fileFormatter() const;
};

} // namespace kelvarion

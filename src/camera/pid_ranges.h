#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace kelvarion {

// An inclusive range of USB product IDs; one ID is a range of one.
struct PidRange {
    constexpr PidRange(std::uint16_t only)
        : first(only)
        , last(only) {}
    constexpr PidRange(std::uint16_t from, std::uint16_t to)
        : first(from)
        , last(to) {}
    std::uint16_t first;
    std::uint16_t last;
};

constexpr bool inRanges(int pid, std::span<const PidRange> ranges) {
    for (const PidRange& range : ranges)
        if (pid >= range.first && pid <= range.last)
            return true;
    return false;
}

// The product-ID string used for table lookups: "0%x" (0x09E0 gives "09e0", 0x97 gives "097").
QString pidStringFor(int pid);

// The product ID a product-ID string was made from; none for any other string.
std::optional<int> pidFromString(const QString& pidString);

// Whether the string is the product-ID string of an ID in the ranges.
bool pidStringInRanges(const QString& pidString, std::span<const PidRange> ranges);

} // namespace kelvarion

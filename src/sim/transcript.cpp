/*
 * Appends control requests and pauses to one list in arrival order, and turns each entry into a
 * line of text on demand. Both add methods fill a fresh entry and leave the other kind's fields at
 * their defaults, so isPause decides which fields mean something. lines() passes the entries
 * through describe(), which picks a form from the request's type and code, then adds data and
 * status. Text is never stored, so a change of format also applies to entries already recorded.
 */
#include "sim/transcript.h"

#include <cstdio>

namespace kelvarion::sim {

namespace {

std::string hex(unsigned value, int digits) {
    // The digits are a minimum width: 0x5 with 2 gives "05", while a wider value is printed whole
    // and still fits the buffer.
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string bytes(const std::vector<std::uint8_t>& data) {
    std::string out;
    for (std::uint8_t b : data) {
        if (!out.empty())
            out += ' ';
        out += hex(b, 2);
    }
    return out;
}

std::string statusName(int status) {
    switch (status) {
    case usbstatus::kNotOpen:
        return "notopen";
    case usbstatus::kTimeout:
        return "timeout";
    case usbstatus::kStall:
        return "stall";
    case usbstatus::kNoDevice:
        return "nodevice";
    case usbstatus::kAccess:
        return "access";
    case usbstatus::kIoError:
        return "io";
    case usbstatus::kShortTransfer:
        return "short";
    case usbstatus::kNotAnswering:
        return "notanswering";
    default:
        return std::to_string(status);
    }
}

} // namespace

void Transcript::addRequest(const ControlRequest& request, std::span<const std::uint8_t> data,
                            std::size_t length, int status) {
    Entry entry;
    entry.request = request;
    // The span only borrows the caller's bytes, so the entry takes its own copy.
    entry.data.assign(data.begin(), data.end());
    entry.length = length;
    entry.status = status;
    entries_.push_back(std::move(entry));
}

void Transcript::addPause(std::chrono::microseconds duration) {
    Entry entry;
    entry.isPause = true;
    entry.pause = duration;
    entries_.push_back(std::move(entry));
}

std::size_t Transcript::requestCount() const {
    std::size_t count = 0;
    for (const Entry& entry : entries_)
        count += entry.isPause ? 0 : 1;
    return count;
}

std::vector<std::string> Transcript::lines() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const Entry& entry : entries_)
        out.push_back(describe(entry));
    return out;
}

std::string Transcript::describe(const Entry& entry) {
    if (entry.isPause)
        return "pause " + std::to_string(entry.pause.count());

    const ControlRequest& r = entry.request;
    const bool failed = entry.status != usbstatus::kSuccess;
    const std::string length = " [" + std::to_string(entry.length) + "]";
    std::string text;
    // A failed read shows no data even if some was recorded; a failed write still shows its
    // payload.
    bool showData = !failed || !r.isIn();

    if (r.requestType == 0x41 && r.request == 0x08) {
        text = "GPIO-W " + hex(r.value, 4);
    } else if (r.requestType == 0xC1 && r.request == 0x00) {
        text = "GPIO-R " + hex(r.value, 4) + length;
    } else if ((r.requestType == 0x21 && r.request == 0x01) ||
               (r.requestType == 0xA1 && (r.request == 0x81 || r.request == 0x85))) {
        // A zero low byte means interface 0, so the high byte alone names the unit: 0x0400 gives
        // "u4". Otherwise the whole index is kept, as 0x0401 gives "i0401".
        const std::string target =
            (r.index & 0xFF) == 0 ? "u" + std::to_string(r.index >> 8) : "i" + hex(r.index, 4);
        if (r.requestType == 0x21) {
            text = "SET " + target + " " + hex(r.value, 4);
        } else if (r.request == 0x81) {
            text = "GET " + target + " " + hex(r.value, 4) + length;
        } else {
            text = "LEN " + target + " " + hex(r.value, 4) + length;
            showData = false;
        }
    } else {
        text = "REQ " + hex(r.requestType, 2) + " " + hex(r.request, 2) + " " + hex(r.value, 4) +
               " " + hex(r.index, 4) + length;
    }
    if (showData && !entry.data.empty())
        text += ": " + bytes(entry.data);
    // Status comes last, after any payload, as in "SET u4 0200: 05 0F !stall".
    if (failed)
        text += " !" + statusName(entry.status);
    return text;
}

} // namespace kelvarion::sim

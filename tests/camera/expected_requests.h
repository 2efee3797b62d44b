#pragma once

// Expected transcript lines of the camera's messages, written from the message layouts the
// cameras take (independently of the code that builds them), for compact expected tables.

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace kelvarion::expect {

using Lines = std::vector<std::string>;

inline std::string hex2(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", v & 0xFF);
    return text;
}

inline std::string bytes(std::initializer_list<unsigned> values) {
    std::string out;
    for (unsigned v : values) {
        if (!out.empty())
            out += ' ';
        out += hex2(v);
    }
    return out;
}

// Concatenation of tables.
inline Lines cat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Lines pause(int us) {
    return {"pause " + std::to_string(us)};
}

// Format A: unit 4, selector 2.
inline Lines aWrite(unsigned reg, unsigned value, unsigned target = 0x62) {
    return {"SET u4 0200: " + bytes({0x05, value, 0x00, reg, 0x00, target, 0x00})};
}
inline Lines aRead(unsigned reg, unsigned value) {
    return {"SET u4 0200: " + bytes({0xE0, 0x00, 0x00, reg, 0x00, 0x62, 0x00}),
            "GET u4 0200 [5]: " + bytes({0xE0, value, 0x00, reg, 0x00})};
}
// Format B: unit 3, wValue 0x0302 (write) and 0x0303 (read).
inline Lines bWrite(unsigned reg, unsigned value) {
    return {"SET u3 0302: " + bytes({0x62, reg, value})};
}
inline Lines bRead(unsigned reg, unsigned value) {
    return {"SET u3 0303: " + bytes({0x62, reg}), "GET u3 0303 [1]: " + bytes({value})};
}
// Format C: selector 3 prefix, then selector 5 (write) or selectors 5 and 4 (read).
inline Lines cWrite(unsigned reg, unsigned value) {
    return {"SET u4 0300: 80 01 F5", "SET u4 0500: " + bytes({0x62, 0x02, 0x01, reg, value})};
}
inline Lines dRead(unsigned reg, unsigned value) {
    return {"SET u4 0500: " + bytes({0x62, 0x01, 0x00, reg}), "SET u4 0400: 62 01 01",
            "GET u4 0400 [1]: " + bytes({value})};
}
inline Lines cRead(unsigned reg, unsigned value) {
    return cat({{"SET u4 0300: 06 01 04"}, dRead(reg, value)});
}
inline Lines dWrite(unsigned reg, unsigned value) {
    return {"SET u4 0500: " + bytes({0x62, 0x02, 0x01, reg, value})};
}
// Format E: selectors 0x15 (write) and 0x14 (read), the read with its two pauses.
inline Lines eWrite(unsigned reg, unsigned value) {
    return {"SET u4 1500: " + bytes({0x00, 0x62, 0x00, 0x01, reg, 0x01, value})};
}
inline Lines eRead(unsigned reg, unsigned value) {
    return {"SET u4 1400: " + bytes({0x00, 0x62, 0x00, 0x01, reg, 0x01}), "pause 50",
            "GET u4 1400 [2]: " + bytes({0x00, value}), "pause 50"};
}

enum class Format { A, B, C, D, E };

inline Lines read(Format f, unsigned reg, unsigned value) {
    switch (f) {
    case Format::A:
        return aRead(reg, value);
    case Format::B:
        return bRead(reg, value);
    case Format::C:
        return cRead(reg, value);
    case Format::D:
        return dRead(reg, value);
    case Format::E:
        return eRead(reg, value);
    }
    return {};
}

} // namespace kelvarion::expect

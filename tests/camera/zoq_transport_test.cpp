/*
 * Checks the register transport below the lighting calls: which request format ZoqVexAxiControl
 * picks for a product, what it sends, and what it returns when a request fails.
 * initMeasurementSupportForPID has to run before pic_read_msg, which chooses its read format from
 * the product id, while the write methods used here need no id. The last test calls the encoding
 * and decoding functions directly, with no camera.
 */
#include "zoq_rig.h"

#include <gtest/gtest.h>

namespace kelvarion {
namespace {

using namespace expect;

struct FormatCase {
    int pid;
    Format format;
};

// One camera of each read family.
constexpr FormatCase kFamilies[] = {
    {0x0975, Format::A}, {0x09B0, Format::B}, {0x09C3, Format::C},
    {0x09E0, Format::D}, {0x09F0, Format::E},
};

TEST(ZoqTransport, ReadsInTheFormatOfTheFamily) {
    for (const FormatCase& c : kFamilies) {
        ZoqRig rig;
        rig.camera.setPicRegister(0x80, 0x43);
        rig.zoq.initMeasurementSupportForPID(c.pid);
        EXPECT_EQ(rig.zoq.pic_read_msg(rig.channel, 0x80), 0x43) << std::hex << c.pid;
        EXPECT_EQ(rig.lines(), read(c.format, 0x80, 0x43)) << std::hex << c.pid;
    }
}

TEST(ZoqTransport, WritesEachFormat) {
    ZoqRig rig;
    // No product is initialised: the method, not an id, fixes the format. picWriteUnit3 sends a
    // format B request as formatBWrite does but adds a pause, and picWriteSelector5 sends format
    // C.
    rig.zoq.formatAWrite(rig.channel, 0x04, 0x0F);
    rig.zoq.formatBWrite(rig.channel, 0x12, 0x1F);
    rig.zoq.picWriteUnit3(rig.channel, 0x13, 0x20);
    rig.zoq.picWriteSelector5(rig.channel, 0x03, 0x06);
    rig.zoq.formatDWrite(rig.channel, 0x14, 0x07);
    rig.zoq.formatEWrite(rig.channel, 0x15, 0x1E);
    EXPECT_EQ(rig.lines(),
              cat({aWrite(0x04, 0x0F), bWrite(0x12, 0x1F), bWrite(0x13, 0x20), pause(50),
                   cWrite(0x03, 0x06), dWrite(0x14, 0x07), eWrite(0x15, 0x1E)}));
    const std::pair<std::uint8_t, std::uint8_t> written[] = {
        {0x04, 0x0F}, {0x12, 0x1F}, {0x13, 0x20}, {0x03, 0x06}, {0x14, 0x07}, {0x15, 0x1E}};
    for (auto [reg, value] : written)
        EXPECT_EQ(rig.camera.picRegister(reg), value);

    // The format C read of its own.
    rig.clear();
    // 0x07 was written to register 0x14 in format D above; reading it back in format C works
    // because the simulated registers are shared by the formats.
    EXPECT_EQ(rig.zoq.picReadSelector5(rig.channel, 0x14), 0x07);
    EXPECT_EQ(rig.lines(), cRead(0x14, 0x07));
}

TEST(ZoqTransport, FamilyRangesAreStringComparisons) {
    struct Case {
        int pid;
        const char* pidString;
        std::optional<Format> format; // none: reads 0 and sends nothing
    };
    // The ids are lower-case hexadecimal strings compared character by character, and a string
    // equal to a bound is outside. So "096" has no format, while "0960" is longer and sorts after
    // it; "099f" still lies below "099g".
    const Case cases[] = {
        {0x0097, "097", Format::A}, // "096" < "097" < "099g"
        {0x0096, "096", std::nullopt},  {0x0960, "0960", Format::A},
        {0x099F, "099f", Format::A},    {0x0870, "0870", Format::C},
        {0x091F, "091f", Format::C},    {0x0920, "0920", std::nullopt},
        {0x09A0, "09a0", Format::C},    {0x09AE, "09ae", Format::C},
        {0x09AF, "09af", std::nullopt}, {0x09B0, "09b0", Format::B},
        {0x09BF, "09bf", Format::B},    {0x09C0, "09c0", Format::C},
        {0x09DE, "09de", Format::C},    {0x09DF, "09df", std::nullopt},
        {0x09E0, "09e0", Format::D},    {0x09E5, "09e5", Format::D},
        {0x09E6, "09e6", Format::D}, // Tovan beyond the range: read as its series
        {0x09E7, "09e7", std::nullopt}, {0x09F0, "09f0", Format::E},
        {0x09F5, "09f5", Format::E},    {0x09F6, "09f6", Format::E}, // Drelk beyond the range
        {0x09F7, "09f7", std::nullopt}, {0x0850, "0850", std::nullopt},
    };
    for (const Case& c : cases) {
        ZoqRig rig;
        rig.camera.setPicRegister(0x84, 0x02);
        rig.zoq.initMeasurementSupportForPID(c.pid);
        EXPECT_EQ(ZoqVexAxiControl::pidString(), QLatin1String(c.pidString));
        const std::uint8_t value = rig.zoq.pic_read_msg(rig.channel, 0x84);
        if (c.format) {
            EXPECT_EQ(value, 0x02) << c.pidString;
            EXPECT_EQ(rig.lines(), read(*c.format, 0x84, 0x02)) << c.pidString;
        } else {
            EXPECT_EQ(value, 0) << c.pidString;
            EXPECT_TRUE(rig.lines().empty()) << c.pidString;
        }
    }
}

TEST(ZoqTransport, RangeResultsCompareTheBoundsWithTheString) {
    const ZoqFamilyRanges r = ZoqFamilyRanges::compare(QStringLiteral("09e0"));
    // Each result is the order of the bound against the string: -1 when the bound sorts first, 0
    // when they are equal. A at -1 and B at 1 mean inside, as for Tovan here; -1 twice means that
    // the string lies past the range, and the 0 for "09e6" leaves it outside.
    EXPECT_EQ(r.picCompareResultMorritTovan_A, -1);
    EXPECT_EQ(r.picCompareResultMorritTovan_B, 1);
    EXPECT_EQ(r.picCompareResultMorritDrelk_A, 1);
    EXPECT_EQ(r.picCompareResultMorrit_5M_A, -1);
    EXPECT_EQ(r.picCompareResultMorrit_5M_B, -1);
    EXPECT_EQ(ZoqFamilyRanges::compare(QStringLiteral("09e6")).picCompareResultMorritTovan_B, 0);
}

TEST(ZoqTransport, FailedFinalReadGivesBlankWhateverTheAnswer) {
    for (const FormatCase& c : kFamilies) {
        ZoqRig rig;
        rig.camera.setPicRegister(0x80, 0x43);
        rig.camera.failWhere([](const ControlRequest& r) { return r.request == 0x81; },
                             usbstatus::kStall);
        rig.zoq.initMeasurementSupportForPID(c.pid);
        EXPECT_EQ(rig.zoq.pic_read_msg(rig.channel, 0x80), 0xFF) << std::hex << c.pid;
        // A failed request before the final one is not looked at.
        rig.camera.failWhere([](const ControlRequest& r) { return r.request == 0x01; },
                             usbstatus::kStall);
        // Request 0x81 has to succeed again here, so the second failure rule must have taken the
        // place of the first.
        EXPECT_NE(rig.zoq.pic_read_msg(rig.channel, 0x80), 0xFF) << std::hex << c.pid;
    }
}

TEST(ZoqTransport, WithoutAnOpenInterfaceNothingIsSent) {
    ZoqVexAxiControl none(nullptr);
    // A known family is set so that the read gets as far as the missing channel; an id without a
    // format would give 0 and not 0xFF.
    none.initMeasurementSupportForPID(0x0975);
    EXPECT_EQ(none.pic_read_msg(nullptr, 0x80), 0xFF);
    EXPECT_EQ(none.picReadSelector5(nullptr, 0x80), 0xFF);
    none.formatAWrite(nullptr, 0x04, 0x0F);
    none.picWriteUnit3(nullptr, 0x04, 0x0F);

    ZoqRig closed;
    closed.channel->close();
    closed.zoq.initMeasurementSupportForPID(0x09B0);
    EXPECT_EQ(closed.zoq.pic_read_msg(closed.channel, 0x80), 0xFF);
    closed.zoq.formatBWrite(closed.channel, 0x04, 0x0F);
    EXPECT_EQ(closed.camera.transcript().requestCount(), 0u);
}

TEST(ZoqTransport, MessageEncodingsMatchTheirLayouts) {
    // The lens drivers take format A and D messages with their own address.
    ZoqMessage a = encodeRegisterWrite(ZoqFormat::A, 0x00, 0x5A, 0x46);
    // The count is asserted first because the next check reads steps[0]. There 0x5A stands in byte
    // 1 and the address 0x46 in byte 5.
    ASSERT_EQ(a.count, 1u);
    EXPECT_EQ(std::vector<std::uint8_t>(a.steps[0].bytes.begin(), a.steps[0].bytes.begin() + 7),
              (std::vector<std::uint8_t>{0x05, 0x5A, 0x00, 0x00, 0x00, 0x46, 0x00}));
    const std::uint8_t answerA[] = {0xE0, 0x12, 0x34, 0x56, 0x78};
    const std::uint8_t answerE[] = {0x9A, 0xBC};
    const std::uint8_t answer1[] = {0xDE};
    // A format A answer carries the value in its second byte and a format E answer in the last of
    // two, while B, C and D answer with the value alone.
    EXPECT_EQ(decodeRegisterValue(ZoqFormat::A, answerA), 0x12);
    EXPECT_EQ(decodeRegisterValue(ZoqFormat::E, answerE), 0xBC);
    for (ZoqFormat f : {ZoqFormat::B, ZoqFormat::C, ZoqFormat::D})
        EXPECT_EQ(decodeRegisterValue(f, answer1), 0xDE);
}

} // namespace
} // namespace kelvarion

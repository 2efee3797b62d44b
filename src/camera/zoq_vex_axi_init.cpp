/*
 * Brings the camera's microcontroller, lens driver and LEDs into a known state for one product id,
 * and later releases them. initFeaturesForPID drives the sequence: the id becomes a string, the
 * string sets the series flags, and the flags decide which messages go out. Register values are
 * mirrored in n89x_ and the process values, and the lens, magnification and lighting steps work
 * from those copies, so the register pass has to come before them. The earlier revision sends the
 * series start messages before that pass, the later one after everything else. The lighting
 * methods rely on the same flags and mirror.
 */
#include "camera/pid_ranges.h"
#include "camera/request_shapes.h"
#include "camera/zoq_features.h"
#include "camera/zoq_vex_axi_control.h"
#include "platform/revision.h"

#include <array>
#include <initializer_list>

namespace kelvarion {

using namespace requests;
using std::chrono::microseconds;

namespace {

constexpr std::uint8_t kUnit3 = 3;
constexpr std::uint8_t kUnit4 = 4;
constexpr microseconds kPause10{10};
constexpr microseconds kPause15{15};
constexpr microseconds kPause50{50};
constexpr microseconds kSleep50ms{50000};

// One table entry. It says what to read and whether to wait afterwards; readRegisterList decides
// where the value is stored and may skip the entry.
struct ListedRead {
    std::uint8_t reg;
    bool pauseAfter; // 10 us
};

// The registers the initialisation mirrors, in the order they are read.
constexpr ListedRead kRegisterList[] = {
    {0x80, false}, {0x83, false}, {0x84, false}, {0xC1, true},  {0xC2, true},  {0xC3, true},
    {0xC4, true},  {0xC5, true},  {0xC9, true},  {0xCA, true},  {0xCB, true},  {0xCC, true},
    {0x40, true},  {0x41, true},  {0x42, true},  {0x43, true},  {0x44, true},  {0x45, true},
    {0x46, true},  {0x47, true},  {0x48, true},  {0x49, true},  {0x4A, true},  {0x4B, true},
    {0x50, false}, {0x5E, false}, {0x5F, true},  {0x60, false}, {0x61, false}, {0x62, false},
    {0x63, false}, {0x64, true},  {0x65, false}, {0x66, false}, {0x67, false}, {0x68, false},
    {0x69, true},  {0x6A, false}, {0x6B, false}, {0x6C, false}, {0x6D, false}, {0x6E, false},
    {0x6F, false},
};

// Copies the payload into a local buffer because send takes a span of writable bytes, which an
// initializer list can't provide. The payload may hold at most 8 bytes; the longest one used here
// has five. The span covers just the n bytes filled, so the zero padding isn't sent.
int sendBytes(const DeviceInterface& device, const ControlRequest& request,
              std::initializer_list<std::uint8_t> payload) {
    std::array<std::uint8_t, 8> bytes{};
    std::size_t n = 0;
    for (std::uint8_t b : payload)
        bytes[n++] = b;
    return send(device, request, std::span<std::uint8_t>(bytes.data(), n));
}

} // namespace

// Stores the string and recomputes ranges_ from it in one go, so the two can't describe different
// products.
void ZoqVexAxiControl::makePidString(int pid) {
    processValues().pidString = pidStringFor(pid);
    ranges_ = ZoqFamilyRanges::compare(pidString());
}

// Prepares the string and the ranges without any device traffic. Series flags and mirrored
// registers stay as they were, so this doesn't replace initFeaturesForPID.
void ZoqVexAxiControl::initMeasurementSupportForPID(int pid) {
    makePidString(pid);
}

// Derives the flags from the current pid string, so makePidString has to run first. The Axi and
// UQT tests also look at the mirrored feature registers. Nothing here makes the flags exclude one
// another, which is why the order of the else-if chains that test them matters.
void ZoqVexAxiControl::setSeriesFlags() {
    const QString& s = pidString();
    const ZoqFeatureRegisters regs = featureRegisters();
    series_.jorvelSeries = ZoqSeries::deviceIsJorvelSeries(s);
    series_.biskelSeries = ZoqSeries::deviceIsBiskelSeries(s);
    series_.vintraSeries = ZoqSeries::deviceIsVintraSeries(s);
    series_.sornetSeries = ZoqSeries::deviceIsSornetSeries(s);
    series_.tovanSeries = ZoqSeries::deviceIsTovanSeries(s);
    series_.wembraSeries = ZoqSeries::deviceIsWembraSeries(s);
    series_.zostarSeries = ZoqSeries::deviceIsZostarSeries(s);
    series_.greltanSeries = ZoqSeries::deviceIsGreltanSeries(s);
    series_.meskelSeries = ZoqSeries::deviceIsMeskelSeries(s);
    series_.drelkSeries = ZoqSeries::deviceIsDrelkSeries(s);
    series_.axiSeries = ZoqSeries::deviceIsAxiSeries(s, regs);
    series_.uqtSeries = ZoqSeries::deviceIsUQTSeries(s, regs);
    series_.pellow_2_Series = ZoqSeries::deviceIsPellow_2_Series(s);
    series_.pellow_3_Series = ZoqSeries::deviceIsPellow_3_Series(s);
    series_.tulloSeries = ZoqSeries::deviceIsTulloSeries(s);
    series_.quenbySeries = ZoqSeries::deviceIsQuenbySeries(s);
    series_.raldoSeries = ZoqSeries::deviceIsRaldoSeries(s);
    series_.haffinSeries = ZoqSeries::deviceIsHaffinSeries(s);
    series_.nelkin_2_Series = ZoqSeries::deviceIsNelkin_2_Series(s);
    series_.nelkin_3_Series = ZoqSeries::deviceIsNelkin_3_Series(s);
    series_.jorvel_2_Series = ZoqSeries::deviceIsJorvel_2_Series(s);
    series_.jorvel_3_Series = ZoqSeries::deviceIsJorvel_3_Series(s);
}

// Walks the table in order and issues one read per entry. withLensOffsets is false for the earlier
// revision, which then neither reads the two offset registers nor changes their stored values.
void ZoqVexAxiControl::readRegisterList(bool withLensOffsets) {
    const DeviceInterface& dev = deviceInterface_;
    ZoqProcessValues& values = processValues();
    for (const ListedRead& entry : kRegisterList) {
        const bool offset =
            entry.reg == zoqreg::kLensOffsetMinus || entry.reg == zoqreg::kLensOffsetPlus;
        if (offset && !withLensOffsets)
            continue;
        const std::uint8_t value = pic_read_msg(dev, entry.reg);
        switch (entry.reg) {
        case zoqreg::kConfigC2:
            break; // read, not kept
        // The driver type and the two offsets go to the process values, where writeLensBaseValue
        // looks for them. Their slots in n89x_ are not refreshed by this pass.
        case zoqreg::kLensDriverType:
            values.lensDriverType = value;
            break;
        case zoqreg::kLensOffsetMinus:
            values.lensOffsetMinus = value;
            break;
        case zoqreg::kLensOffsetPlus:
            values.lensOffsetPlus = value;
            break;
        default:
            n89x_[entry.reg] = value;
            break;
        }
        // Takes wider copies once the fit kind has been mirrored. The other two registers must
        // stand before it in the table, otherwise their copies would date from the previous
        // initialisation.
        if (entry.reg == zoqreg::kFitKind) {
            ulC3_ = std::uint64_t(n89x_[zoqreg::kOlderFormatVariant]);
            ulC4_ = std::uint64_t(n89x_[zoqreg::kLedCorrectionMode]);
            ulC5_ = std::uint64_t(n89x_[zoqreg::kFitKind]);
        }
        // The earlier list has no lens offsets; its pause after them follows 0x50 instead.
        const bool pauseHere =
            entry.pauseAfter || (!withLensOffsets && entry.reg == zoqreg::kLensBase);
        if (pauseHere)
            pause(kPause10);
    }
}

// Records the lens base for every product but writes it to the lens driver just for the EDOF
// series and for Biskel products with bit 7 of the features register set: 0xC3 qualifies, 0x43
// doesn't. It needs the mirror, the driver type and the offsets, so it must follow
// readRegisterList.
void ZoqVexAxiControl::writeLensBaseValueIfNeeded() {
    const QString& s = pidString();
    ZoqProcessValues& values = processValues();
    const int r80 = n89x_[zoqreg::kFeatures];
    if (ZoqSeries::deviceIsEDOFSeries1(s)) {
        // The value has to be stored before the call, because writeLensBaseValue takes its byte
        // from the process values and not from an argument.
        values.lensBaseValue = n89x_[zoqreg::kLensBaseEdof1];
        writeLensBaseValue(deviceInterface_, s);
    } else if (deviceIsEDOFSeries2(s) || (series_.biskelSeries && (r80 & 0x80))) {
        values.lensBaseValue = n89x_[zoqreg::kLensBase];
        writeLensBaseValue(deviceInterface_, s);
    } else {
        // These products keep the value for later use; nothing is sent to the lens driver.
        values.lensBaseValue = n89x_[zoqreg::kLensBase];
    }
}

// Chooses the magnification routine from the registers read by readRegisterList. Products outside
// the ZOQ series are left alone unless they are Biskel with bit 6 of the features register set.
void ZoqVexAxiControl::fitMagnification() {
    const int r80 = n89x_[zoqreg::kFeatures];
    if (!deviceIsZOQSeries(pidString()) && !(series_.biskelSeries && (r80 & 0x40)))
        return;
    // A fit kind of 0xFF counts as not set, and the choice falls back to the older format register
    // below.
    if (ulC5_ != 0xFF) {
        // Just the low four bits select the routine, so 0x12 is kind 2 and runs countZoq_abc,
        // while 0x10 is kind 0 and runs countZoq_abcd.
        const std::uint64_t kind = ulC5_ & 0x0F;
        if (kind == 1)
            countZoq_ab();
        else if (kind == 2)
            countZoq_abc();
        else
            countZoq_abcd();
    } else {
        // Values 2 to 4 share one routine and 1 has its own. Anything else, including 0 and 0xFF,
        // ends in count890abc.
        const int c3 = n89x_[zoqreg::kOlderFormatVariant];
        if (c3 == 2 || c3 == 3 || c3 == 4)
            get890abc();
        else if (c3 == 1)
            count890L2Uabc();
        else
            count890abc();
    }
}

// Turns the configured default lighting into a quadrant mask with the bits 1, 2, 4 and 8. Setting
// 1 gives 0x05, quadrants 1 and 4; setting 2 gives 0x0A, quadrants 2 and 8; setting 4 gives 0x07,
// which leaves out quadrant 8.
void ZoqVexAxiControl::applyDefaultConfiguration() {
    std::uint8_t selection = 0;
    switch (n89x_[zoqreg::kDefaultLighting]) {
    case 1:
        selection = 0x05;
        break;
    case 2:
        selection = 0x0A;
        break;
    case 3:
        selection = 0x0F;
        break;
    case 4:
        selection = 0x07;
        break;
    default:
        // Without a setting from 1 to 4, nothing is written and eVexUIMode_ keeps the 0 given by
        // initFeaturesForPID.
        return;
    }
    eVexUIMode_ = 0xC0;
    formatDWrite(deviceInterface_, zoqreg::kLedSelection, selection);
}

// Sets the UI mode and the first LED state from the mirrored registers. Axi products get the axial
// writes and return; the others go on to the series branches at the end.
void ZoqVexAxiControl::applyLayoutAndAxialDefaults() {
    const DeviceInterface& dev = deviceInterface_;
    const int r80 = n89x_[zoqreg::kFeatures];
    const int r83 = n89x_[zoqreg::kLedDriverVariant];
    const int r84 = n89x_[zoqreg::kDefaultLighting];
    const ZoqSeriesFlags& f = series_;

    // Sub-step 1 decides where to go on: the Axi test, the axial defaults or the others.
    enum class Next { AxiTest, AxialDefaults, Others };
    // Products that skip the block below still need a decision, so they start at the Axi test.
    Next next = Next::AxiTest;
    if ((f.tovanSeries || f.drelkSeries || f.biskelSeries) && r84 == 0xFF) {
        // Variant 4 gets mode 0xA0 whether or not it is an Axi product. For the rest of this block
        // the mode depends on the Axi flag.
        if (r83 == 4) {
            eVexUIMode_ = 0xA0;
            next = Next::AxiTest;
        } else if (f.axiSeries) {
            eVexUIMode_ = 0xA0;
            next = Next::AxialDefaults;
        } else {
            next = Next::Others;
        }
    }
    if (next == Next::AxiTest)
        next = f.axiSeries ? Next::AxialDefaults : Next::Others;

    if (next == Next::AxialDefaults) {
        // This product gets its writes whatever the features register says. If bit 0 is set there
        // too, the series writes below follow as well.
        if (pidString() == QLatin1String("0978")) {
            formatAWrite(dev, zoqreg::kLedSelection, 0x0F);
            pause(kPause50);
            formatAWrite(dev, zoqreg::kLedLevel, 0x07);
            pause(kPause50);
        }
        // 0xFF has bit 0 set, so without the explicit comparison an unset register would pass as
        // an axial product.
        if (r80 != 0xFF && (r80 & 0x01)) {
            // These are the same bases, 0x20 and 7, to which setAxialBrightness adds the
            // brightness.
            const std::uint8_t level = r83 == 4 ? 0x20 : 0x07;
            // Keeps the order selection, then level, with a pause after each write, for whichever
            // message format the series uses. The first matching series below wins.
            auto pair = [&](auto write) {
                write(zoqreg::kLedSelection, std::uint8_t(0x0F));
                pause(kPause50);
                write(zoqreg::kLedLevel, level);
                pause(kPause50);
            };
            if (f.wembraSeries)
                pair([&](std::uint8_t r, std::uint8_t v) { formatAWrite(dev, r, v); });
            else if (f.biskelSeries)
                pair([&](std::uint8_t r, std::uint8_t v) { picWriteUnit3(dev, r, v); });
            else if (f.vintraSeries)
                pair([&](std::uint8_t r, std::uint8_t v) { picWriteSelector5(dev, r, v); });
            else if (f.tovanSeries)
                pair([&](std::uint8_t r, std::uint8_t v) { formatDWrite(dev, r, v); });
            else if (f.drelkSeries)
                pair([&](std::uint8_t r, std::uint8_t v) { formatEWrite(dev, r, v); });
        }
        return;
    }

    if (f.meskelSeries || f.quenbySeries || f.haffinSeries) {
        eVexUIMode_ = 0xC0;
        // Looks at the low three bits: 0x0A masked with 7 is 2, so two quadrants (0x0A) are
        // selected, while 0x06 gives 6 and selects all four.
        picWriteSelector5(dev, zoqreg::kLedSelection, (r80 & 0x07) == 2 ? 0x0A : 0x0F);
        pause(kPause50);
    } else if ((f.jorvelSeries || f.tovanSeries || f.biskelSeries || f.vintraSeries) && r83 != 4 &&
               r84 >= 1 && r84 <= 4) {
        eVexUIMode_ = 0xC0;
    }
}

// Decides whether sendSeriesStartMessages runs. In the earlier revision it also gates the three
// register reads made beforehand, so a series given start messages must be listed here too.
bool ZoqVexAxiControl::hasStartMessages() const {
    const ZoqSeriesFlags& f = series_;
    return f.jorvelSeries || f.biskelSeries || f.vintraSeries || f.sornetSeries || f.tovanSeries ||
           f.wembraSeries || f.meskelSeries || f.drelkSeries;
}

// Writes level and selection for the sub-type found in the low bits of r and notes its number in
// noteJSubType_. The tests overlap on purpose of order: a later match writes again and replaces
// the number. With r = 0x43 in the later revision, the second test sets 11, then the third sets 13
// or 9.
void ZoqVexAxiControl::setBiskelSubType(int r, bool earlier) {
    const DeviceInterface& dev = deviceInterface_;
    auto write = [&](std::uint8_t reg, std::uint8_t value) {
        formatBWrite(dev, reg, value);
    };
    if ((r & 6) == 6) {
        write(zoqreg::kLedLevel, 6);
        pause(kPause15);
        write(zoqreg::kLedSelection, 0x0F);
        noteJSubType_ = 10;
    }
    if ((r & 6) == 2) {
        write(zoqreg::kLedLevel, 6);
        pause(kPause15);
        write(zoqreg::kLedSelection, 0x0A);
        noteJSubType_ = 11;
    }
    if (!earlier) {
        if ((r & 3) == 3) {
            // Tests one bit, so a variant of 0xFF takes this branch as well as 4.
            if (n89x_[zoqreg::kLedDriverVariant] & 0x04) {
                noteJSubType_ = 13;
                write(zoqreg::kLedLevel, 0x1E);
                pause(kPause15);
                write(zoqreg::kLedLevel, 0x1F);
                pause(kPause15);
                write(zoqreg::kLedSelection, 0x20);
                pause(kPause15);
                write(zoqreg::kLedSelection, 0x0F);
                pause(kPause15);
            } else {
                noteJSubType_ = 9;
                write(zoqreg::kLedLevel, 6);
                pause(kPause15);
                write(zoqreg::kLedSelection, 0x0F);
            }
        }
        // 0xFF has also matched the (r & 6) == 6 and (r & 3) == 3 tests above. This block has to
        // come last so that sub-type 12 and selection 0x10 are what remains.
        if (r == 0xFF) {
            write(zoqreg::kLedLevel, 6);
            pause(kPause15);
            write(zoqreg::kLedSelection, 0x10);
            noteJSubType_ = 12;
        }
    }
    // Separates the last write from whatever the caller sends next, also when no test matched.
    pause(kPause15);
}

// Asks for a value through selector 0x1A, fetches two bytes from the same selector and, depending
// on the second byte, writes through 0x1B. The write repeats the three bytes of the request and
// adds the new value.
void ZoqVexAxiControl::imageProcessorCheck() {
    const DeviceInterface& dev = deviceInterface_;
    sendBytes(dev, setCur(kUnit4, selector(0x1A)), {0x00, 0x17, 0x02});
    pause(kPause50);
    // The zeros would pass the test against 0x80 on their own, so after a failed read it is the
    // status that prevents the write.
    std::array<std::uint8_t, 2> answer{};
    const int status = send(dev, getCur(kUnit4, selector(0x1A)), answer);
    pause(kPause50);
    // Only a value actually read decides whether the register is rewritten.
    if (status == usbstatus::kSuccess && answer[1] != 0x80) {
        sendBytes(dev, setCur(kUnit4, selector(0x1B)), {0x00, 0x17, 0x02, 0x54, 0x00});
        pause(kPause50);
    }
}

// Sends the general opening messages first, then those of each series whose flag is set. The
// branches are separate tests, so a product with two flags gets both sets. n89x_ must already hold
// the default lighting, which the Tovan and Drelk branches test.
void ZoqVexAxiControl::sendSeriesStartMessages() {
    const DeviceInterface& dev = deviceInterface_;
    const ZoqSeriesFlags& f = series_;
    const bool earlier = isEarlierRevision();

    vexInit(dev);

    if (f.jorvelSeries)
        formatAWrite(dev, zoqreg::kLedSelection, 0x0F);
    if (f.wembraSeries)
        formatAWrite(dev, zoqreg::kLedSelection, 0x0F);

    if (f.biskelSeries) {
        int r = n89x_[zoqreg::kFeatures];
        // The earlier revision reads the register again after vexInit and refreshes the mirror, so
        // the sub-type rests on the value the device reports at this point.
        if (earlier) {
            r = pic_read_msg(dev, zoqreg::kFeatures);
            n89x_[zoqreg::kFeatures] = r;
        }
        setBiskelSubType(r, earlier);
    }

    if (f.vintraSeries)
        picWriteSelector5(dev, zoqreg::kLedSelection, 0x0F);
    if (f.sornetSeries)
        picWriteSelector5(dev, zoqreg::kLedSelection, 0x0F);

    if (f.tovanSeries) {
        // Selects all four quadrants when no default lighting is configured; a configured product
        // skips this write.
        if (n89x_[zoqreg::kDefaultLighting] == 0xFF) {
            picWriteSelector5(dev, zoqreg::kLedSelection, 0x0F);
            pause(kPause50);
        }
        static constexpr std::array<std::array<std::uint8_t, 5>, 9> kTovanSetup = {{
            {0x01, 0x00, 0x02, 0x01, 0x2E},
            {0x01, 0x00, 0x00, 0x01, 0x2E},
            {0x01, 0x00, 0x01, 0x01, 0x2E},
            {0x01, 0x01, 0x02, 0x01, 0x39},
            {0x01, 0x01, 0x00, 0x01, 0x39},
            {0x01, 0x01, 0x01, 0x01, 0x39},
            {0xD0, 0x10, 0x02, 0x00, 0x2E},
            {0xD8, 0x10, 0x02, 0x00, 0x39},
            {0x00, 0x16, 0x02, 0x87, 0x39},
        }};
        // The loop copies each row because send needs writable bytes and the table is constant.
        // The rows go out in table order, 50 us apart.
        for (std::array<std::uint8_t, 5> payload : kTovanSetup) {
            send(dev, setCur(kUnit4, selector(0x1E)), payload);
            pause(kPause50);
        }
        imageProcessorCheck();
    }

    if (f.drelkSeries) {
        if (n89x_[zoqreg::kDefaultLighting] == 0xFF)
            formatEWrite(dev, zoqreg::kLedSelection, 0x0F);
        // This wait of 50 ms takes place whether or not the selection was written, so the setup
        // rows never follow immediately.
        pause(kSleep50ms);
        static constexpr std::array<std::array<std::uint8_t, 5>, 4> kDrelkSetup = {{
            {0x00, 0x16, 0x02, 0x29, 0x07},
            {0xD0, 0x10, 0x02, 0x37, 0x00},
            {0xD4, 0x10, 0x02, 0x1D, 0x00},
            {0xD8, 0x10, 0x02, 0x3E, 0x00},
        }};
        for (std::array<std::uint8_t, 5> payload : kDrelkSetup) {
            send(dev, setCur(kUnit4, selector(0x1B)), payload);
            pause(kPause50);
        }
        imageProcessorCheck();
    }
}

// Entry point for a newly opened product; it resets the lighting state and runs the whole
// sequence. The string must exist before the flags, the flags before the register-dependent steps,
// and the register list before the lens, magnification and default steps.
void ZoqVexAxiControl::initFeaturesForPID(int pid) {
    ZoqProcessValues& values = processValues();
    values.lastLEDValue = 15;
    values.lastLEDBrightness = 6;
    ledOn_ = true;
    eVexUIMode_ = 0;

    makePidString(pid);
    // The series predicates see the feature registers of the previous initialisation.
    setSeriesFlags();

    // Here the start messages go out before the register list is read. They test mirrored values,
    // so three registers are fetched first; otherwise the tests would see values from the previous
    // initialisation.
    if (isEarlierRevision()) {
        if (hasStartMessages()) {
            for (std::uint8_t reg :
                 {zoqreg::kFeatures, zoqreg::kLedDriverVariant, zoqreg::kDefaultLighting})
                n89x_[reg] = pic_read_msg(deviceInterface_, reg);
            sendSeriesStartMessages();
        }
        readRegisterList(false);
        writeLensBaseValueIfNeeded();
        fitMagnification();
        applyDefaultConfiguration();
        applyLayoutAndAxialDefaults();
        return;
    }

    // The full list comes first here, so the start messages, sent last, act on fresh values. Their
    // LED selection therefore comes after the one made by applyDefaultConfiguration.
    readRegisterList(true);
    writeLensBaseValueIfNeeded();
    fitMagnification();
    applyDefaultConfiguration();
    applyLayoutAndAxialDefaults();
    if (hasStartMessages())
        sendSeriesStartMessages();
}

// Sends the opening messages of one series at most: the first flag that matches in this chain
// wins. Other products get nothing.
void ZoqVexAxiControl::vexInit(const DeviceInterface& device) {
    const ZoqSeriesFlags& f = series_;
    if (f.vintraSeries) {
        pause(kPause50);
        sendBytes(device, setCur(kUnit4, selector(0x03)), {0x80, 0x01, 0xF5});
    } else if (f.jorvelSeries) {
        pause(kPause50);
        sendBytes(device, setCur(kUnit4, selector(0x02)), {0xF2, 0x01});
        pause(kPause50);
        sendBytes(device, setCur(kUnit4, selector(0x02)), {0xF3, 0x01});
    } else if (f.sornetSeries) {
        pause(kPause50);
        sendBytes(device, setCur(kUnit4, selector(0x03)), {0x06, 0x01, 0x04});
        pause(kPause50);
        sendBytes(device, setCur(kUnit4, selector(0x03)), {0x80, 0x01, 0xF5});
    } else if (f.tovanSeries || f.drelkSeries) {
        // Read-modify-write of the bridge register 0x070C.
        pause(kPause50);
        // Names the register, low address byte first (0x0C, 0x07), so that the following get on
        // the same selector returns its two bytes.
        sendBytes(device, setCur(kUnit4, selector(0x0A)), {0x0C, 0x07, 0x02});
        pause(kPause50);
        std::array<std::uint8_t, 2> b{};
        const int status = send(device, getCur(kUnit4, selector(0x0A)), b);
        pause(kPause50);
        // After a failed read b would still be zero, and writing it back would clear the bits that
        // should be kept. On success bits 4 and 5 of the second byte are set and the others stay:
        // 0x41 becomes 0x71.
        if (status == usbstatus::kSuccess)
            sendBytes(device, setCur(kUnit4, selector(0x0B)),
                      {0x0C, 0x07, 0x02, b[0], std::uint8_t(b[1] | 0x30)});
    } else if (f.biskelSeries) {
        pause(kPause50);
        // The same 0xF2 and 0xF3 pairs as for Jorvel, but sent through unit 3 with
        // kMicrocontroller in front.
        sendBytes(device, setCur(kUnit3, 0x0302), {zoqreg::kMicrocontroller, 0xF2, 0x01});
        pause(kPause50);
        sendBytes(device, setCur(kUnit3, 0x0302), {zoqreg::kMicrocontroller, 0xF3, 0x01});
    }
}

// Sends one lens byte as a fixed exchange of two length queries and two writes, with a pause after
// each request. The returned lengths and the statuses are not used, so the caller doesn't learn of
// a failed transfer.
void ZoqVexAxiControl::writeLensDriverByte(const DeviceInterface& device, std::uint8_t v) {
    std::array<std::uint8_t, 2> unused{};
    send(device, getLen(kUnit4, selector(0x01)), unused);
    pause(kPause50);
    sendBytes(device, setCur(kUnit4, selector(0x01)), {0x04});
    pause(kPause50);
    send(device, getLen(kUnit4, selector(0x05)), unused);
    pause(kPause50);
    sendBytes(device, setCur(kUnit4, selector(0x05)), {zoqreg::kLensDriver46, 0x01, 0x00, v});
    pause(kPause50);
}

// Sends the stored lens base by the route that fits the product. The two pid ranges come first,
// then Biskel, and these ignore the driver type; the remaining series choose by lensDriverType.
// Without a match nothing is sent.
void ZoqVexAxiControl::writeLensBaseValue(const DeviceInterface& device, const QString& pidString) {
    const ZoqProcessValues& values = processValues();
    const std::uint8_t b = std::uint8_t(values.lensBaseValue);
    const ZoqSeriesFlags& f = series_;
    // Compares as strings and excludes both ends. The letter g sorts after the hexadecimal digits,
    // so "098" to "099g" takes in "0980" up to "099F" but not "098" itself.
    auto between = [&](const char* lower, const char* upper) {
        return QString::compare(QLatin1String(lower), pidString) < 0 &&
               QString::compare(QLatin1String(upper), pidString) > 0;
    };
    auto driver46 = [&] {
        ZoqMessage m = encodeRegisterWrite(ZoqFormat::A, 0x00, b, zoqreg::kLensDriver46);
        sendMessage(device, m);
    };

    if (between("098", "099g")) {
        driver46();
        return;
    }
    if (between("091", "091g")) {
        writeLensDriverByte(device, b);
        return;
    }
    if (f.biskelSeries) {
        sendBytes(device, setCur(kUnit3, 0x0304), {zoqreg::kLensDriver46, b});
        return;
    }

    auto driver18 = [&] {
        std::uint8_t hi = 0;
        std::uint8_t lo = 0;
        std::uint8_t direction = 0;
        if (isEarlierRevision()) {
            // Works with the distance from 128. For b = 200, hi is 72 and lo is 801 % 256 = 33,
            // with direction 1; for b = 100, hi is 28 and lo is 113, with direction 2.
            if (b > 127) {
                hi = std::uint8_t(b - 128);
                lo = std::uint8_t((b * 4 + 1) % 256);
                direction = 1;
            } else {
                hi = std::uint8_t(128 - b);
                lo = std::uint8_t(((128 - b) * 4 + 1) % 256);
                direction = 2;
            }
        } else {
            int offset = 0;
            // An offset of 0xFF in either register means no correction. Otherwise a non-zero plus
            // value takes precedence and counts double: plus 3 gives 6, while plus 0 with minus 5
            // gives -10.
            if (values.lensOffsetMinus != 0xFF && values.lensOffsetPlus != 0xFF)
                offset = values.lensOffsetPlus > 0 ? 2 * values.lensOffsetPlus
                                                   : -2 * values.lensOffsetMinus;
            // Splits the corrected distance from 128 into sixteenths. With b = 150 and offset 6, t
            // is 28, so hi is 1, lo is 0xC1 (remainder 12 in the upper half, lowest bit set) and
            // direction is 1.
            const int t = int(b) + offset - 128;
            hi = std::uint8_t(t / 16);
            lo = std::uint8_t(((t & 0x0F) * 16) | 1);
            direction = t >= 0 ? 1 : 2;
        }
        for (int i = 0; i < 2; ++i) {
            ZoqMessage m = encodeRegisterWrite(ZoqFormat::A, lo, hi, zoqreg::kLensDriver18);
            sendMessage(device, m);
        }
        for (int i = 0; i < 2; ++i)
            formatAWrite(device, zoqreg::kLensDirection, direction);
    };

    const int type = values.lensDriverType;
    // Driver types other than 0, 1 and 2 match no branch, so an unset 0xFF sends nothing.
    if (f.zostarSeries || f.wembraSeries || f.greltanSeries) {
        if (type == 2)
            driver18();
        else if (type == 0 || type == 1)
            driver46();
    } else if (f.vintraSeries || f.tovanSeries || f.drelkSeries) {
        if (type == 2) {
            driver18();
        } else if (type == 0 || type == 1) {
            if (f.vintraSeries) {
                writeLensDriverByte(device, b);
            } else if (f.tovanSeries) {
                sendBytes(device, setCur(kUnit4, selector(0x0B)), {0x06, 0x00, 0x01, 0x04});
                pause(kPause50);
                sendBytes(device, setCur(kUnit4, selector(0x05)),
                          {zoqreg::kLensDriver46, 0x02, 0x01, 0x00, b});
                pause(kPause50);
            }
        }
    }
}

// Reads the lens base straight from the device and passes it to the lens driver, without using the
// mirror or the series flags. Clearing the last hexadecimal digit groups the products: 0x0985
// becomes 0x0980 and uses the kLensBaseEdof1 register. Ids outside the four groups return before
// any traffic.
void ZoqVexAxiControl::setV0(int pid) {
    const int g = pid & ~0x0F;
    std::uint8_t reg = 0;
    if (g == 0x0910 || g == 0x0980)
        reg = zoqreg::kLensBaseEdof1;
    else if (g == 0x0970 || g == 0x0990)
        reg = zoqreg::kLensBase;
    else
        return;
    const std::uint8_t v = pic_read_msg(deviceInterface_, reg);
    if (g == 0x0910) {
        writeLensDriverByte(deviceInterface_, v);
    } else if (pid >= 0x0970 && pid <= 0x099F) {
        ZoqMessage m = encodeRegisterWrite(ZoqFormat::A, 0x00, v, zoqreg::kLensDriver46);
        sendMessage(deviceInterface_, m);
    }
}

// Sends Jorvel products the vexInit messages again with 0x00 in place of 0x01, then clears the pid
// string. Series flags and mirrored registers stay until the next initialisation. Without a device
// it returns early and the string is kept.
void ZoqVexAxiControl::closeDevice() {
    if (!deviceInterface_)
        return;
    if (series_.jorvelSeries) {
        pause(kPause50);
        sendBytes(deviceInterface_, setCur(kUnit4, selector(0x02)), {0xF2, 0x00});
        pause(kPause50);
        sendBytes(deviceInterface_, setCur(kUnit4, selector(0x02)), {0xF3, 0x00});
    }
    processValues().pidString.clear();
}

// Gathers the stored state for featuresFrom. The later revision uses the mirrored features
// register and so needs a completed initFeaturesForPID; the earlier one reads it from the device
// on each call.
std::uint8_t ZoqVexAxiControl::featuresAvailable(int pid) {
    ZoqFeatureInputs in;
    in.productID = pid;
    in.pidString = pidString();
    in.mirrors = featureRegisters();
    in.register80 = isEarlierRevision() ? pic_read_msg(deviceInterface_, zoqreg::kFeatures)
                                        : n89x_[zoqreg::kFeatures];
    in.eVexUIMode = eVexUIMode_;
    in.sornetSeries = series_.sornetSeries;
    in.meskelSeries = series_.meskelSeries;
    return featuresFrom(in, isEarlierRevision());
}

} // namespace kelvarion

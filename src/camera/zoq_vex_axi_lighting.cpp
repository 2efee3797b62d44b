/*
 * Controls the LEDs by writing selection, level and quadrant registers in the message format each
 * series understands. The methods pick the format from the series flags and adapt values and order
 * to the feature, driver variant and default lighting registers mirrored during initialisation,
 * which must therefore have run. Most writes go out directly with pauses between them. Group
 * brightness and some mode changes are instead packed into steps and handed to LightingStepChains.
 * The last mask and brightness are kept in the process values, and ledOn_ is worked out from the
 * two.
 */
#include "camera/lighting_step_chains.h"
#include "camera/request_shapes.h"
#include "camera/zoq_vex_axi_control.h"
#include "platform/revision.h"

#include <initializer_list>
#include <vector>

namespace kelvarion {

using std::chrono::microseconds;

namespace {

constexpr microseconds kPause50{50};
constexpr microseconds kSleep50ms{50000};
constexpr std::uint8_t kLevel = zoqreg::kLedLevel;
constexpr std::uint8_t kSelection = zoqreg::kLedSelection;
// Written to quadrant registers and to the selection register alike, wherever a plain zero or an
// off state would otherwise be sent.
constexpr std::uint8_t kOff = zoqreg::kQuadrantOff;
// One bit per quadrant, so masks combine them: 0x05 is quadrants 1 and 4, 0x0F all four.
constexpr std::uint8_t kQuadrants[] = {1, 2, 4, 8};

// Accepts a single quadrant bit. A combined mask such as 3 has no register of its own and gives 0,
// which setLEDQuadrant takes as a reason to do nothing.
std::uint8_t quadrantRegister(int quadrant) {
    switch (quadrant) {
    case 1:
        return zoqreg::kQuadrant1Level;
    case 2:
        return zoqreg::kQuadrant2Level;
    case 4:
        return zoqreg::kQuadrant4Level;
    case 8:
        return zoqreg::kQuadrant8Level;
    default:
        return 0;
    }
}

// How a register write reaches the microcontroller: the message formats, and the format B write
// followed by its 50 us pause (picWriteUnit3).
enum class Path { A, B, Unit3, C, D, E };

// Holds plain values without references, so a step can keep its own copy.
struct Write {
    Path path;
    std::uint8_t reg;
    std::uint8_t value;
};

// A write of a step chain: the chain may outlive the microcontroller object, so it carries what
// it needs by value.
void sendWrite(Pauser* pauser, const DeviceInterface& device, const Write& write) {
    ZoqFormat format = ZoqFormat::A;
    switch (write.path) {
    case Path::A:
        format = ZoqFormat::A;
        break;
    case Path::B:
    // Both use format B; they differ in the extra pause at the end of this function.
    case Path::Unit3:
        format = ZoqFormat::B;
        break;
    case Path::C:
        format = ZoqFormat::C;
        break;
    case Path::D:
        format = ZoqFormat::D;
        break;
    case Path::E:
        format = ZoqFormat::E;
        break;
    }
    ZoqMessage message = encodeRegisterWrite(format, write.reg, write.value);
    // A message may consist of several requests, each with its own pause. The pause has to follow
    // its request before the next one goes out. Send results are not looked at, so a failed
    // request doesn't stop the rest.
    for (ControlStep& step : message.requests()) {
        requests::send(device, step.request, step.data());
        if (step.pauseAfter.count() > 0)
            pauser->pause(step.pauseAfter);
    }
    if (write.path == Path::Unit3)
        pauser->pause(kPause50);
}

// Moves the writes into the step, which then owns them and can run after the caller has returned.
// The pauser is held by pointer and must still exist when the step runs. An empty list gives a
// step that sends nothing.
LightingStepChains::Step stepOf(Pauser* pauser, std::vector<Write> writes) {
    return [pauser, writes = std::move(writes)](const DeviceInterface& device) {
        for (const Write& write : writes)
            sendWrite(pauser, device, write);
    };
}

} // namespace

// Stores the mask before writing, so a later brightness change can tell whether any quadrant is
// selected, even for a series that gets no write here.
void ZoqVexAxiControl::setLEDQuadrants(int mask) {
    ZoqProcessValues& values = processValues();
    values.lastLEDValue = mask;
    // Bit 0x10 alone doesn't count as lit: masks 0 and 0x10 both give off, while 0x05 gives on
    // provided the last brightness is above zero.
    ledOn_ = (mask | 0x10) != 0x10 && values.lastLEDBrightness > 0;
    const DeviceInterface& dev = deviceInterface_;
    const auto m = std::uint8_t(mask);
    if (series_.jorvelSeries)
        formatAWrite(dev, kSelection, m);
    if (series_.wembraSeries)
        formatAWrite(dev, kSelection, m);
    else if (series_.vintraSeries)
        picWriteSelector5(dev, kSelection, m);
    else if (series_.tovanSeries)
        formatDWrite(dev, kSelection, m);
    else if (series_.biskelSeries)
        formatBWrite(dev, kSelection, m);
}

// Handles one quadrant. Jorvel and Biskel first get the LED mask in the quadrant's register; then,
// if bit 1 of the features register is set, Tovan, Drelk and Biskel get a level.
void ZoqVexAxiControl::setLEDQuadrant(int quadrant, int brightnessA, int brightnessB,
                                      std::uint8_t ledValue) {
    const std::uint8_t r = quadrantRegister(quadrant);
    if (r == 0)
        return;
    const DeviceInterface& dev = deviceInterface_;
    // The earlier revision flips the quadrant's bit before sending: mask 0x05 with quadrant 4
    // becomes 0x01. The later one sends 0x05 unchanged. A result of zero is replaced by kOff.
    std::uint8_t w = isEarlierRevision() ? std::uint8_t(ledValue ^ quadrant) : ledValue;
    if (w == 0)
        w = kOff;
    if (series_.jorvelSeries)
        formatAWrite(dev, r, w);
    if (series_.biskelSeries)
        picWriteUnit3(dev, r, w);
    if (n89x_[zoqreg::kFeatures] & 0x02) {
        // Brightness A applies to a quadrant whose bit is set in ledValue, B to the others. With
        // ledValue 0x05, A = 20 and B = 8, quadrant 4 gets 20 and quadrant 2 gets 8.
        auto level = std::uint8_t((ledValue & quadrant) == quadrant ? brightnessA : brightnessB);
        if (level == 0)
            level = kOff;
        if (series_.tovanSeries)
            formatDWrite(dev, r, level);
        if (series_.drelkSeries)
            formatEWrite(dev, r, level);
        if (series_.biskelSeries)
            picWriteUnit3(dev, r, level);
        // The two waits add up to 100 us and also happen when no series matched.
        pause(kPause50);
        pause(kPause50);
    }
}

// Stores the brightness and applies it to the whole ring. Zero is handled through the selection
// register, other values mainly through the level register. The stored mask isn't changed, so it
// survives switching off.
void ZoqVexAxiControl::setLEDBrightness(int brightness) {
    ZoqProcessValues& values = processValues();
    values.lastLEDBrightness = brightness;
    const DeviceInterface& dev = deviceInterface_;
    const ZoqSeriesFlags& f = series_;
    const auto b = std::uint8_t(brightness);
    const int r80 = n89x_[zoqreg::kFeatures];
    const bool earlier = isEarlierRevision();

    if (brightness == 0) {
        ledOn_ = false;
        if (f.jorvelSeries)
            formatAWrite(dev, kSelection, 0x10);
        else if (f.biskelSeries)
            formatBWrite(dev, kSelection, 0x10);
        else if (f.vintraSeries || f.sornetSeries)
            picWriteSelector5(dev, kSelection, 0x10);
        else if (f.tovanSeries)
            formatDWrite(dev, kSelection, 0x10);
        else if (f.meskelSeries)
            picWriteSelector5(dev, kSelection, 0x10);
        return;
    }

    // A brightness above zero counts as on just when the last mask selects a quadrant; with a
    // stored mask of 0 or 0x10 the flag stays false.
    ledOn_ = (values.lastLEDValue | 0x10) != 0x10;
    // The LED driver variant that takes its levels per quadrant.
    const bool s = !earlier && r80 == 0x43 && n89x_[zoqreg::kLedDriverVariant] == 4 &&
                   n89x_[zoqreg::kDefaultLighting] == 0xFF;
    if (f.jorvelSeries) {
        formatAWrite(dev, kLevel, b);
    } else if (f.biskelSeries) {
        if (earlier) {
            formatBWrite(dev, kLevel, b);
        } else if (s) {
            // This variant ignores the requested brightness here: the four quadrants are set to
            // 0x1F, and the common selection and level follow after them.
            for (std::uint8_t q : kQuadrants) {
                picWriteUnit3(dev, quadrantRegister(q), 0x1F);
                pause(kPause50);
            }
            picWriteUnit3(dev, kSelection, kOff);
            pause(kPause50);
            picWriteUnit3(dev, kLevel, 0x1F);
        } else {
            picWriteUnit3(dev, kLevel, b);
        }
    } else if (f.vintraSeries) {
        picWriteSelector5(dev, kLevel, b);
    } else if (f.sornetSeries) {
        // Brightness 0 leaves 0x10 in the selection register, so the four quadrants are selected
        // again before the level is set.
        picWriteSelector5(dev, kSelection, 0x0F);
        pause(kPause50);
        picWriteSelector5(dev, kLevel, b);
    } else if (f.drelkSeries || f.tovanSeries) {
        // The earlier revision sends Drelk no level, though the brightness and ledOn_ have already
        // been updated.
        if (f.drelkSeries && earlier)
            return;
        auto write = [&](std::uint8_t reg, std::uint8_t value) {
            if (f.drelkSeries)
                formatEWrite(dev, reg, value);
            else
                formatDWrite(dev, reg, value);
        };
        if (s) {
            // As with Biskel, the level doesn't depend on the requested brightness; it goes to
            // 0x1E and then to 0x1F.
            write(kSelection, kOff);
            pause(kPause50);
            write(kLevel, 0x1E);
            pause(kPause50);
            write(kLevel, 0x1F);
        } else {
            write(kLevel, b);
        }
    } else if (f.meskelSeries) {
        // Compares the whole low nibble, so 0x46 qualifies, but 0x4E and an unset 0xFF don't.
        if ((r80 & 0x0F) == 6) {
            picWriteSelector5(dev, kSelection, 0x0F);
            pause(kPause50);
            picWriteSelector5(dev, kLevel, b);
        }
    }
}

// Sets brightness for an LED mode and chooses the quadrants from the features and default lighting
// registers. Unlike setLEDBrightness(int), it leaves the stored brightness and ledOn_ alone.
void ZoqVexAxiControl::seteVexLEDBrightness(int brightness, std::uint8_t ledMode) {
    const DeviceInterface& dev = deviceInterface_;
    const ZoqSeriesFlags& f = series_;
    const auto b = std::uint8_t(brightness);
    const int r = n89x_[zoqreg::kFeatures];
    const int m84 = n89x_[zoqreg::kDefaultLighting];
    auto select = [&](std::uint8_t value) {
        picWriteSelector5(dev, kSelection, value);
    };

    if (brightness == 0) {
        if (f.meskelSeries)
            select(0x10);
        if (f.sornetSeries)
            select(0x10);
        if (f.tovanSeries)
            select(0x10);
        if (f.drelkSeries)
            formatEWrite(dev, kSelection, 0x10);
        if (f.vintraSeries)
            select(0x10);
        pause(kPause50);
        return;
    }

    // Tests bits 1 and 2 together, so 0x06, 0x0E and 0xFF all end here. ledMode plays no part for
    // these products.
    if ((r & 6) == 6) {
        if (f.meskelSeries || f.vintraSeries) {
            select(0x0F);
            pause(kPause50);
            picWriteSelector5(dev, kLevel, b);
            pause(kPause50);
        } else if (f.sornetSeries) {
            select(0x0F);
            // Sornet waits 50 ms between selection and level, a thousand times longer than the 50
            // us of the other two series.
            pause(kSleep50ms);
            picWriteSelector5(dev, kLevel, b);
            pause(kPause50);
        }
        return;
    }

    // What remains needs bits 1 and 3 set, or exactly 2 in the low three bits. 0x02 and 0x0B pass;
    // 0x03 fails both tests and returns.
    if ((r & 0x0A) != 0x0A && (r & 7) != 2)
        return;
    const bool quenbyTwo = f.quenbySeries && (r & 7) == 2;
    if (ledMode == 16 || ledMode == 17) {
        // Uses the same masks as applyDefaultConfiguration. The tests after the switch may write
        // the selection again, and the last write is the one that stays.
        switch (m84) {
        case 1:
            select(0x05);
            break;
        case 2:
            select(0x0A);
            break;
        case 3:
            select(0x0F);
            break;
        case 4:
            select(0x07);
            break;
        default:
            break;
        }
        // Meskel and Vintra narrow the choice to one quadrant: default lighting 2 ends with 0x02
        // and 1 with 0x01. Mode 1 below swaps the two.
        if (f.meskelSeries || f.vintraSeries) {
            if (m84 == 2)
                select(0x02);
            else if (m84 == 1)
                select(0x01);
        }
        if (quenbyTwo)
            select(0x0A);
        else if (f.sornetSeries)
            select(0x0F);
        picWriteSelector5(dev, kLevel, b);
        pause(kPause50);
    } else if (ledMode == 1) {
        // Default lighting 4 gets 0x08, the one quadrant missing from the 0x07 used in modes 16
        // and 17. Setting 3 writes no selection at this point.
        if (m84 == 4)
            select(0x08);
        else if (m84 == 2)
            select(0x01);
        else if (m84 == 1)
            select(0x02);
        if (quenbyTwo)
            select(0x05);
        else if (f.sornetSeries)
            select(0x0F);
        picWriteSelector5(dev, kLevel, b);
    }
}

// Variant with an LED mode that sends everything through picWriteSelector5. It acts on features
// nibbles 2, 6 and 10 and returns without a write for others. The stored brightness and ledOn_
// stay unchanged.
void ZoqVexAxiControl::setLEDBrightness(int brightness, std::uint8_t ledMode) {
    const DeviceInterface& dev = deviceInterface_;
    const ZoqSeriesFlags& f = series_;
    const auto b = std::uint8_t(brightness);
    const int l = n89x_[zoqreg::kFeatures] & 0x0F;
    const int m84 = n89x_[zoqreg::kDefaultLighting];
    auto select = [&](std::uint8_t value) {
        picWriteSelector5(dev, kSelection, value);
    };

    if (brightness == 0) {
        // Zero switches off just these two series; for others nothing is sent.
        if (f.sornetSeries || f.meskelSeries)
            select(0x10);
        return;
    }
    if (l == 6) {
        select(0x0F);
        pause(kPause50);
        picWriteSelector5(dev, kLevel, b);
        return;
    }
    if (l != 2 && l != 10)
        return;
    // Decides between split groups, 0x0A for modes 16 and 17 and 0x05 for mode 1, and all four
    // quadrants. Nibble 10 uses 0x0F in both cases unless the product is Sornet.
    const bool twoGroups = l == 2 || f.sornetSeries;
    if (ledMode == 16 || ledMode == 17) {
        // The configured value goes out first and the group mask replaces it. With nibble 2 and
        // default lighting 1 the selection receives 0x01 and then 0x0A, followed by the level.
        select(std::uint8_t(m84));
        select(twoGroups ? 0x0A : 0x0F);
    } else if (ledMode == 1) {
        if (m84 == 2)
            select(0x01);
        else if (m84 == 1)
            select(0x02);
        select(twoGroups ? 0x05 : 0x0F);
    } else {
        return;
    }
    pause(kPause50);
    picWriteSelector5(dev, kLevel, b);
}

// The group of quadrants set in ledValue (A) or clear in it (B) at one brightness: quadrant by
// quadrant as a step chain, in the earlier revision all at once.
static void groupBrightness(ZoqVexAxiControl& zoq, Pauser& pauser, bool groupA, int brightness,
                            std::uint8_t ledValue) {
    const ZoqSeriesFlags& f = zoq.seriesFlags();
    Path path = Path::D;
    if (f.tovanSeries)
        path = Path::D;
    else if (f.drelkSeries)
        path = Path::E;
    else if (f.biskelSeries)
        path = Path::Unit3;
    else
        return;

    const bool earlier = isEarlierRevision();
    // The earlier revision took group A from the clear bits.
    const bool setBits = earlier ? !groupA : groupA;
    const auto b = std::uint8_t(brightness);
    auto quadrantWrites = [&](std::uint8_t q) -> std::vector<Write> {
        // With ledValue 0x05 in the later revision, group A covers quadrants 1 and 4 and group B
        // covers 2 and 8. Quadrants of the other group give an empty list.
        if (((ledValue & q) != 0) != setBits)
            return {};
        const std::uint8_t r = quadrantRegister(q);
        // Zero needs its own case, since b - 1 would wrap around to 255.
        if (brightness == 0)
            return {{path, r, kOff}};
        // The level is approached from one below: brightness 20 is sent as 19 and then 20.
        return {{path, r, std::uint8_t(b - 1)}, {path, r, b}};
    };

    const DeviceInterface& dev = zoq.deviceInterface();
    const bool drelkLevelFirst = f.drelkSeries && groupA && brightness != 0;
    // Drelk's common level register gets kOff before group A receives its quadrant levels. Group B
    // and brightness 0 go without this.
    if (drelkLevelFirst) {
        sendWrite(&pauser, dev, {Path::E, kLevel, kOff});
        pauser.pause(kPause50);
    }
    // The earlier revision sends everything before returning, with a pause after each quadrant
    // that belongs to the group.
    if (earlier) {
        for (std::uint8_t q : kQuadrants) {
            const std::vector<Write> writes = quadrantWrites(q);
            if (writes.empty())
                continue;
            for (const Write& write : writes)
                sendWrite(&pauser, dev, write);
            pauser.pause(kPause50);
        }
        return;
    }
    std::vector<LightingStepChains::Step> steps;
    if (drelkLevelFirst)
        steps.push_back(stepOf(&pauser, {{Path::E, kLevel, kOff}}));
    // Quadrants outside the group still take a step, an empty one, so the number of steps doesn't
    // depend on ledValue.
    for (std::uint8_t q : kQuadrants)
        steps.push_back(stepOf(&pauser, quadrantWrites(q)));
    LightingStepChains::start(dev, std::move(steps));
}

void ZoqVexAxiControl::setLEDABrightness(int brightness, std::uint8_t ledValue) {
    groupBrightness(*this, pauser_, true, brightness, ledValue);
}

void ZoqVexAxiControl::setLEDBBrightness(int brightness, std::uint8_t ledValue) {
    groupBrightness(*this, pauser_, false, brightness, ledValue);
}

// Sets the axial light. Product "0978" is treated first, then products with bit 4 of the features
// register set, then the remaining axial products by series. The brightness isn't stored.
void ZoqVexAxiControl::setAxialBrightness(int brightness) {
    const DeviceInterface& dev = deviceInterface_;
    const ZoqSeriesFlags& f = series_;
    const bool earlier = isEarlierRevision();
    const auto b = std::uint8_t(brightness);
    const int r80 = n89x_[zoqreg::kFeatures];
    const int m83 = n89x_[zoqreg::kLedDriverVariant];
    const int m84 = n89x_[zoqreg::kDefaultLighting];
    // The brightness is added to a base that depends on the driver variant: 10 becomes 0x2A with
    // variant 4 and 17 with the others.
    const auto level = std::uint8_t(m83 == 4 ? b + 0x20 : b + 7);
    const std::uint8_t axialOn = earlier ? 0x18 : 0x1C;

    bool skipInvertedLevel = false;
    if (pidString() == QLatin1String("0978")) {
        // The earlier revision writes the level and goes on to the series tests below, but past
        // the inverted branch. The later one finishes this product here.
        if (earlier) {
            formatAWrite(dev, kLevel, std::uint8_t(b + 7));
            pause(kPause50);
            skipInvertedLevel = true;
        } else {
            // With default lighting 7 the light is switched through the selection register.
            // Otherwise just the level is written, so brightness 0 sends 7.
            if (m84 == 7) {
                if (brightness != 0) {
                    formatAWrite(dev, kSelection, 0x1C);
                    formatAWrite(dev, kLevel, std::uint8_t(b + 0x20));
                } else {
                    formatAWrite(dev, kSelection, kOff);
                }
            } else {
                formatAWrite(dev, kLevel, std::uint8_t(b + 7));
            }
            pause(kPause50);
            return;
        }
    }

    if (!skipInvertedLevel && (r80 & 0x10)) {
        // This LED driver takes the axial level inverted.
        auto write = [&](std::uint8_t reg, std::uint8_t value) {
            if (f.tovanSeries)
                formatDWrite(dev, reg, value);
            else
                formatEWrite(dev, reg, value);
        };
        if (f.tovanSeries || f.drelkSeries) {
            // A higher brightness gives a smaller value: 20 is sent as 0x4C - 20 = 56. Zero would
            // give the largest value, so it goes through the selection register instead.
            if (brightness != 0)
                write(kLevel, std::uint8_t(0x4C - b));
            else
                write(kSelection, 0x30);
            pause(kPause50);
        }
        return;
    }

    // An unset 0xFF also has bits 0 and 4 set. It normally returns in the branch above and reaches
    // this test just by the earlier route of product "0978".
    if (r80 == 0xFF || (r80 & 0x01) == 0)
        return;

    if (f.wembraSeries) {
        if (brightness == 0) {
            formatAWrite(dev, kSelection, kOff);
        } else {
            formatAWrite(dev, kSelection, axialOn);
            pause(kPause50);
            formatAWrite(dev, kLevel, level);
            pause(kPause50);
        }
    }
    if (f.biskelSeries) {
        // Without variant 4 the selection isn't touched, and brightness 0 still writes the base
        // level. With variant 4, zero selects kOff and other values select the light before
        // setting its level.
        if (earlier) {
            picWriteUnit3(dev, kLevel, level);
        } else if (m83 == 4 && brightness != 0) {
            picWriteUnit3(dev, kSelection, axialOn);
            pause(kPause50);
            picWriteUnit3(dev, kLevel, level);
            pause(kPause50);
        } else if (m83 == 4) {
            picWriteUnit3(dev, kSelection, kOff);
        } else {
            picWriteUnit3(dev, kLevel, std::uint8_t(b + 7));
        }
    }
    // Shared sequence for the three series below. The level is skipped at zero, where selecting
    // kOff is enough.
    auto selectThenLevel = [&](auto write) {
        if (brightness == 0) {
            write(kSelection, kOff);
            pause(kPause50);
        } else {
            write(kSelection, axialOn);
            pause(kPause50);
            write(kLevel, level);
            pause(kPause50);
        }
    };
    if (f.vintraSeries)
        selectThenLevel([&](std::uint8_t r, std::uint8_t v) { picWriteSelector5(dev, r, v); });
    if (f.tovanSeries)
        selectThenLevel([&](std::uint8_t r, std::uint8_t v) { formatDWrite(dev, r, v); });
    if (f.drelkSeries)
        selectThenLevel([&](std::uint8_t r, std::uint8_t v) { formatEWrite(dev, r, v); });
}

// Switches between modes 0, 1 and 16; other values and the earlier revision return without a
// write. Product "0978" and Biskel are written directly, while Drelk and Tovan go through step
// chains.
void ZoqVexAxiControl::setLedMode(std::uint8_t mode) {
    if (isEarlierRevision() || (mode != 0 && mode != 1 && mode != 16))
        return;
    const DeviceInterface& dev = deviceInterface_;
    const int m83 = n89x_[zoqreg::kLedDriverVariant];
    // Modes 1 and 16 are limited to variant 4 and the unset 0xFF, so "not variant 4" below means
    // 0xFF for them. Mode 0 works with any variant.
    if (mode != 0 && m83 != 0xFF && m83 != 4)
        return;
    const bool variant4 = m83 == 4;

    const bool product0978 = pidString() == QLatin1String("0978");
    if (product0978 || series_.biskelSeries) {
        auto write = [&](std::uint8_t reg, std::uint8_t value) {
            if (product0978)
                formatAWrite(dev, reg, value);
            else
                picWriteUnit3(dev, reg, value);
        };
        // Used for all but the last write of a sequence, which needs no pause after it.
        auto writeThenPause = [&](std::uint8_t reg, std::uint8_t value) {
            write(reg, value);
            pause(kPause50);
        };
        if (mode == 16 && !variant4) {
            writeThenPause(kSelection, 0x0F);
            writeThenPause(kSelection, kOff);
            write(kLevel, 0x06);
        } else if (mode == 16) {
            // Variant 4 has its levels per quadrant, so these are set before the selection
            // changes; the branch above uses the common level register.
            for (std::uint8_t q : kQuadrants)
                writeThenPause(quadrantRegister(q), 0x1F);
            writeThenPause(kSelection, 0x0F);
            write(kSelection, kOff);
        } else if (mode == 1 && !variant4) {
            writeThenPause(kSelection, 0x1C);
            writeThenPause(kSelection, 0x10);
            write(kLevel, 0x26);
        } else if (mode == 1) {
            writeThenPause(kLevel, 0x26);
            writeThenPause(kSelection, 0x10);
            write(kSelection, 0x1C);
        } else {
            writeThenPause(kSelection, kOff);
            write(kSelection, 0x10);
        }
        return;
    }

    Path path = Path::D;
    if (series_.drelkSeries)
        path = Path::E;
    else if (series_.tovanSeries)
        path = Path::D;
    else
        return;
    Pauser* pauser = &pauser_;
    // Turns each register and value pair into a step of its own, in the order given, and starts
    // them as one chain.
    auto chain = [&](std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> writes) {
        std::vector<LightingStepChains::Step> steps;
        for (const auto& [reg, value] : writes)
            steps.push_back(stepOf(pauser, {{path, reg, value}}));
        LightingStepChains::start(dev, std::move(steps));
    };
    if (mode == 16 && !variant4) {
        chain({{kLevel, 0x07}, {kSelection, 0x0F}, {kLevel, 0x06}});
    } else if (mode == 16) {
        // Starts three chains one after another: the quadrant levels at 0x1E, the same registers
        // at 0x1F, and the selection.
        chain({{zoqreg::kQuadrant1Level, 0x1E},
               {zoqreg::kQuadrant2Level, 0x1E},
               {zoqreg::kQuadrant4Level, 0x1E},
               {zoqreg::kQuadrant8Level, 0x1E}});
        chain({{zoqreg::kQuadrant1Level, 0x1F},
               {zoqreg::kQuadrant2Level, 0x1F},
               {zoqreg::kQuadrant4Level, 0x1F},
               {zoqreg::kQuadrant8Level, 0x1F}});
        chain({{kSelection, kOff}, {kSelection, 0x0F}});
    } else if (mode == 1 && !variant4) {
        chain({{kSelection, 0x10}, {kLevel, 0x0D}});
    } else if (mode == 1) {
        chain({{kLevel, 0x26}, {kSelection, 0x10}, {kSelection, 0x1C}});
    } else {
        chain({{kSelection, kOff}, {kSelection, 0x10}});
    }
}

} // namespace kelvarion

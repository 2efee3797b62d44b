/*
 * Keeps a constant table of demo cameras and turns a row of it into a simulated USB device and
 * matching video options. findDemoModel leads from a product ID in text to a row; demoCamera and
 * demoVideoOptions then work separately, so both need the same row for the picture to fit the
 * device. Rows are handed out as pointers or a span into the static table, so callers do not own
 * them.
 */
#include "sim/demo_models.h"

#include "sim/calibrated_tovan_camera.h"
#include "sim/simulated_camera.h"

#include <array>

namespace kelvarion::sim {

namespace {

// A camera without a microcontroller of its own: its LEDs hang on the bridge's GPIO lines or
// its extension unit's LED byte, which the model keeps whatever the product.
std::unique_ptr<SimulatedCamera> makePlainCamera() {
    return std::make_unique<SimulatedCamera>();
}

const std::array<DemoModel, 4> kModels{{
    {0x09E0, "OrvaGlim Tovan Microscope",
     "13 MP; lighting window with quadrants, lens and magnification reading",
     &makeCalibratedTovanCamera},
    {0x0970, "OrvaGlim Jorvel Microscope",
     "5 MP; colour adjustment, lighting window with quadrants", &makeCalibratedTovanCamera},
    {0x0900, "OrvaGlim 5M Microscope", "5 MP; colour adjustment, LED button switches all LEDs",
     &makePlainCamera},
    {0x0825, "OrvaGlim VGA Microscope", "640 x 480; LED button steps through the LED groups",
     &makePlainCamera, true},
}};

} // namespace

std::span<const DemoModel> demoModels() {
    return kModels;
}

const DemoModel* findDemoModel(const QString& productId) {
    QString text = productId.trimmed().toLower();
    if (text.startsWith(QLatin1String("0x")))
        text = text.mid(2);
    // Four hexadecimal digits are the most a 16-bit product ID can have. "0x" alone is empty by
    // now and is refused here too.
    if (text.isEmpty() || text.size() > 4)
        return nullptr;
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok)
        return nullptr;
    for (const DemoModel& model : kModels)
        if (model.productId == value)
            return &model;
    return nullptr;
}

SimulatedDevice demoCamera(const DemoModel& model) {
    SimulatedDevice device;
    device.vendorId = KELVARION_USB_VENDOR_ID;
    device.productId = model.productId;
    device.busNumber = 1;
    device.portPath = {1};
    device.productName = QString::fromLatin1(model.productName);
    // The shared pointer takes over a newly made camera, so two devices of the same model share no
    // registers.
    device.responder = std::shared_ptr<SimulatedCamera>(model.makeCamera());
    return device;
}

SyntheticVideoOptions demoVideoOptions(const DemoModel& model) {
    SyntheticVideoOptions options;
    if (model.vga) {
        std::vector<CaptureDeviceFormat> small;
        for (const CaptureDeviceFormat& format : options.formats)
            if (format.width <= 640)
                small.push_back(format);
        options.formats = small;
        // The index counts within the filtered list, where the earlier choice may no longer exist.
        options.activeFormat = 0;
    }
    return options;
}

QString demoModelList() {
    QString list;
    for (const DemoModel& model : kModels) {
        list += QStringLiteral("%1  %2: %3\n")
                    .arg(model.productId, 4, 16, QLatin1Char('0'))
                    .arg(QString::fromLatin1(model.productName),
                         QString::fromLatin1(model.description));
    }
    return list;
}

} // namespace kelvarion::sim

#pragma once

#include "measurement/measured_picture_export.h"
#include "measurement/measured_picture_saving.h"
#include "measurement/measurement_controller.h"

namespace kelvarion {

// The unsaved-changes sheet's "save under a new name", done by the window's own export: the save
// panel on the window, and the window closed once the picture is written. Thread: main.
class ExportedPictureSaving final : public MeasuredPictureSaving {
public:
    void saveImageAndClose(MeasurementController& window) override {
        window.pictureExport().saveImageAndClose(true);
    }
};

} // namespace kelvarion

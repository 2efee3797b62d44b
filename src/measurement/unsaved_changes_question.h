#pragma once

namespace kelvarion {

class MeasurementController;

// What a measurement window whose picture has unsaved changes asks before it closes: the window
// stays open and the answer comes later through the window's discardChangesAndClose() or
// writeChangesBackAndClose(); no answer keeps it open with its changes. The unsaved-changes sheet
// implements it; a window without one closes at once. Thread: main.
class UnsavedChangesQuestion {
public:
    virtual ~UnsavedChangesQuestion() = default;

    virtual void askToClose(MeasurementController& window) = 0;
};

} // namespace kelvarion

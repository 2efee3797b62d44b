#pragma once

namespace kelvarion {

class MeasurementController;

// Saves a measurement window's picture, every overlay burned in, under a new name: the save
// panel as a sheet on the window, for the unsaved-changes sheet's third answer. Once the picture
// is saved the saving calls the window's discardChangesAndClose(); a save cancelled while the
// application quits does the same, and one that could not be written while quitting calls
// cancelPendingQuit(), so the window keeps its changes for another try. Thread: main.
class MeasuredPictureSaving {
public:
    virtual ~MeasuredPictureSaving() = default;

    virtual void saveImageAndClose(MeasurementController& window) = 0;
};

} // namespace kelvarion

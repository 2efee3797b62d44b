#pragma once

#include "measurement/unsaved_changes_question.h"

class QButtonGroup;
class QDialog;

namespace kelvarion {

// The unsaved-changes sheet: a window-modal sheet on the measurement window with its three
// options, one row each (0 close without saving, 1 write the changes into the picture's file,
// 2 save under a new name, offered only where the window can), and the buttons Cancel (tag 0)
// and OK (tag 1); Esc cancels. The answer goes to the window's closeSaveAsImageWindow. A window
// asked again while its sheet is up gets that sheet in front. Thread: main.
class UnsavedChangesSheet final : public UnsavedChangesQuestion {
public:
    static constexpr int kCancelTag = 0;
    static constexpr int kConfirmTag = 1;

    void askToClose(MeasurementController& window) override;

    // The window's open sheet and its options, or null.
    static QDialog* sheetOf(const MeasurementController& window);
    static QButtonGroup* optionsOf(const QDialog* sheet);
};

} // namespace kelvarion

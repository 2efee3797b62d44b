// The application controller's side of the main menu: where each item goes and what its
// validation reads.
#include "app/controller_camera.h"
#include "app/kelvarion_controller.h"
#include "app/kelvarion_main_window.h"
#include "app/main_menu.h"
#include "app/measurement_windows.h"
#include "library/grid/kelvarion_snapshot_clips_matrix.h"
#include "measurement/live_overlay_router.h"
#include "platform/process_state.h"

#include <QAction>
#include <QGuiApplication>
#include <QWindow>

namespace kelvarion {

// Every connection takes windowConnections_ as its context, so the lambdas that capture this are
// disconnected when that member is destroyed. Call it once per menu: a second call would add a
// second set of connections, and one click would then run its action twice. The camera side, the
// live overlay and the measurement windows must exist by then if the main window is set, because
// the closing validation reads them.
void KelvarionController::connectMainMenu(MainMenu& menu) {
    QObject* context = &windowConnections_;
    const auto onTriggered = [&](QAction* item, auto action) {
        connect(item, &QAction::triggered, context, action);
    };
    onTriggered(menu.preferencesAction(), [this] { showKelvarionPrefs(); });
    onTriggered(menu.openSelectedImageAction(), [this] { openImageClipInMeasurementWindow(); });
    onTriggered(menu.saveAsAction(), [this] { services_.measurementWindows->saveKeyWindowAs(); });
    onTriggered(menu.shareAction(), [this] { services_.measurementWindows->shareKeyWindow(); });
    onTriggered(menu.pageSetupAction(), [this] { runPageLayout(); });
    onTriggered(menu.printAction(), [this] { print(); });

    // Both items share one handler and differ only in the number stored in their data, which is
    // read at the click. The pointer is captured by value because the loop variable is gone by
    // then.
    for (QAction* zoom : {menu.zoomInAction(), menu.zoomOutAction()})
        onTriggered(zoom, [this, zoom] { getDigitalZoom(true, zoom->data().toInt()); });
    onTriggered(menu.liveTimeStampAction(), [this] { toggleLiveTimeStamp(); });
    onTriggered(menu.fullScreenAction(), [this] { toggleFullScreenFromMainWindow(); });
    onTriggered(menu.fontPanelAction(), [this] { openFontPanel(); });
    onTriggered(menu.colorsAction(), [this] { openSetColors(); });
    onTriggered(menu.liveMeasurementAction(), [this] { openLiveMeasurementControls(); });
    onTriggered(menu.magnifierAction(),
                [this] { services_.measurementWindows->openMagnifyingGlassWindow(); });

    onTriggered(menu.snapshotAction(), [this] { camera_->snapshots().takeSnapshot(); });
    onTriggered(menu.capturePictureAction(), [this] { capturePicture(); });
    onTriggered(menu.captureRealTimeMovieAction(), [this] { captureRealTimeMovie(true); });
    onTriggered(menu.captureTimeLapseMovieAction(), [this] { captureTimeLapseMovie(true); });
    onTriggered(menu.freezeAction(), [this] { camera_->setUp().getFreezeImage(); });

    // The item's data is the compression tag handed to the camera set-up; data that is not a
    // number would arrive as 0.
    for (QAction* compression : menu.compressionActions())
        onTriggered(compression, [this, compression] {
            camera_->setUp().changeFirstUVC_DeviceCompression(compression->data().toLongLong());
        });

    connect(&menu, &MainMenu::validationDue, context, [this] { validateMenuItems(); });
    // Print and the camera button's items follow the key window.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, context,
                [this] { validateMenuItems(); });
    // Sets the items' first state, since neither signal above need have fired yet.
    validateMenuItems();
}

// Reads everything afresh on each call and keeps nothing. Only the main window may be null here.
MenuState KelvarionController::menuState() const {
    const ProcessState& state = processState();
    CameraSetUpController& setUp = camera_->setUp();
    const CaptureButtonPoller& button = camera_->button();
    MenuState menu;
    menu.microscopeConnected = state.microscopeConnected;
    menu.movieRecording = state.movieRecording;
    menu.previewingImageClip = previewingImageClip;
    menu.previewingMovieClip = previewingMovieClip;
    menu.mainWindowIsKey = camera_->host().mainWindowIsKey();
    menu.liveOverlayIsKey = liveOverlay_->overlayWindowIsKey();
    menu.measurementWindowIsKey = services_.measurementWindows->hasKeyWindow();
    menu.measurementWindowsOpen = services_.measurementWindows->count();
    // Without a main window this is false, and the grid is not touched.
    menu.pictureSelected =
        kelvarionWindow && kelvarionWindow->snapshotClipsMatrix()->model().selectedCount() > 0;
    menu.snapKeySupported = state.snapKeySupported;
    menu.selectedFormatIndex = setUp.selectedFormatIndex();
    menu.selectedCompressionTag = setUp.selectedCompressionTag();
    // The bits of both modes are merged, so the result is zero only when both are zero: action
    // mode 0 with trigger mode 1 gives 1.
    menu.snapKeyModes = button.snapKeyActionMode() | button.snapKeyTriggerMode();
    menu.currentSelectedDeviceIndex = setUp.currentSelectedDeviceIndex();
    return menu;
}

// Until the main window is set this does nothing, and menuState() is not evaluated either, so an
// early focus change does no work.
void KelvarionController::validateMenuItems() {
    if (kelvarionWindow)
        kelvarionWindow->mainMenu().validate(menuState());
}

} // namespace kelvarion

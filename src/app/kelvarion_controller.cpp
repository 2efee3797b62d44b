/*
 * Builds the application's parts and links them by hooks and signals, then forwards menu commands
 * and notifications to the part in charge. Start-up runs in stages: preferences, observers, a
 * thumbnail thread, then back on the main thread the libraries and a camera search that repeats
 * until a camera is found. Quitting starts in requestTermination(), may wait for measurement
 * windows that hold unsaved changes, and ends in applicationWillTerminate(), where the order of
 * the steps decides what still gets saved. Flags that other parts and threads read, such as
 * quitting and movieRecording, are kept in processState().
 */
#include "app/kelvarion_controller.h"

#include "app/controller_camera.h"
#include "app/controller_recording_host.h"
#include "app/exported_picture_saving.h"
#include "app/kelvarion_main_window.h"
#include "app/measurement_color_receiver.h"
#include "app/measurement_window_list.h"
#include "app/measurement_windows.h"
#include "app/picture_movie_location.h"
#include "app/preference_windows.h"
#include "app/sharing_panels.h"
#include "app/update_check.h"
#include "camera/find_connected_cameras.h"
#include "camera/kelvarion_sonix_driver.h"
#include "capture/capture_system.h"
#include "capture/kelvarion_av_controller.h"
#include "library/clips/clip_actions.h"
#include "library/clips/clip_previews.h"
#include "library/clips/picture_grid_adapter.h"
#include "library/clips/preview_comment_controller.h"
#include "library/grid/kelvarion_movie_clips_matrix.h"
#include "library/grid/kelvarion_snapshot_clips_matrix.h"
#include "library/grid/picture_albums.h"
#include "library/grid/thumbnail_grid_controller.h"
#include "liveview/color_adjustment_controller.h"
#include "liveview/kelvarion_draw_view.h"
#include "liveview/live_view_window_handler.h"
#include "measurement/live_measurement_controller.h"
#include "measurement/live_overlay_router.h"
#include "measurement/picture_printer.h"
#include "measurement/unsaved_changes_sheet.h"
#include "platform/main_thread.h"
#include "platform/notification_names.h"
#include "platform/pauser.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/system_log.h"
#include "platform/temporary_share_folder.h"
#include "recording/movie_recording.h"
#include "recording/recording_actions.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QWindow>

#include <chrono>

namespace kelvarion {

namespace {
// Wait between two searches: after one that finds nothing, checkForNewDevice() runs again 2000 ms,
// or 2 s, later.
constexpr std::chrono::milliseconds kCameraSearchInterval{2000};

// Has static storage, so the pointer that withDefaults() gives out stays valid for the whole run.
NoUpdateCheck g_noUpdateCheck;

// Fills in only what the caller left null and keeps the rest. The measurement windows are not
// handled here: their default needs parts that the constructor has yet to build.
ControllerServices withDefaults(ControllerServices services) {
    if (!services.settings)
        services.settings = &SettingsStore::standard();
    if (!services.pauser)
        services.pauser = &defaultPauser();
    if (!services.updateCheck)
        services.updateCheck = &g_noUpdateCheck;
    if (!services.quitApplication)
        // Not quit(): that first asks every window to close, and the main window refuses.
        services.quitApplication = [] {
            QCoreApplication::exit(0);
        };
    return services;
}
} // namespace

// withDefaults() has to come first, because preferences_ dereferences the settings a caller may
// have left null. The recording host refers to the camera side and the recording actions refer to
// the host, so each is made after what it uses.
KelvarionController::KelvarionController(ControllerServices services, QObject* parent)
    : QObject(parent)
    , services_(withDefaults(std::move(services)))
    , preferences_(*services_.settings)
    , camera_(std::make_unique<ControllerCamera>(
          ControllerCamera::Services{services_.usbBus, services_.scheduler, services_.settings,
                                     services_.pauser, &preferences_, services_.captureSystem}))
    , recordingHost_(std::make_unique<ControllerRecordingHost>(*camera_))
    , recording_(std::make_unique<RecordingActions>(*recordingHost_, *services_.scheduler))
    , preferenceWindows_(std::make_unique<PreferenceWindows>(PreferenceWindows::Services{
          services_.settings, services_.updateCheck, services_.folderChooser}))
    , pictureMovieLocation_(
          std::make_unique<PictureMovieLocation>(preferences_, *services_.settings))
    , sharingPanels_(std::make_unique<SharingPanels>(
          SharingPanels::Services{services_.settings, services_.mailComposer}))
    , grids_(std::make_unique<ThumbnailGridController>())
    , albums_(std::make_unique<PictureAlbums>(*services_.settings)) {
    // The caller must supply these three; withDefaults() has nothing to put in their place.
    Q_ASSERT(services_.scheduler && services_.usbBus && services_.power);
    printer_ = std::make_unique<PicturePrinter>();
    unsavedChangesSheet_ = std::make_unique<UnsavedChangesSheet>();
    // Windows supplied by the caller are used as they are. ownMeasurementWindows_ then stays null,
    // which is why later code tests it before reaching for the router, the calibration or the
    // colour receivers.
    if (!services_.measurementWindows) {
        MeasurementRouter::Services routing;
        // Asked at each use instead of stored, because the library opens long after this
        // constructor; until then the answer is null.
        routing.imageLibrary = [this] {
            return camera_->imageClipsDataManager();
        };
        routing.cameraProductId = [this] {
            return camera_->setUp().firstOrvaKestUSBProductID();
        };
        routing.calibrationSettings = &preferences_.availableCalibrationSettings();
        routing.settings = services_.settings;
        routing.liveMagnification = [this] {
            return camera_->setUp().liveMagnificationLevelFirstDevice();
        };
        routing.setLiveMagnification = [this](float level) {
            camera_->setUp().setLiveMagnificationLevelFirstDevice(level);
        };
        MeasurementController::Services windows;
        windows.scheduler = services_.scheduler;
        windows.commentOverlay = PreviewCommentController::factory();
        windows.printer = printer_.get();
        windows.unsavedChanges = unsavedChangesSheet_.get();
        windows.mailComposer = &sharingPanels_->mailComposer();
        windows.settings = services_.settings;
        // Each window shows the main window's menu in a bar of its own.
        windows.addMenuBar = [this](QWidget* window) {
            if (kelvarionWindow)
                kelvarionWindow->mainMenu().addMenuBar(window);
        };
        // "CaptureImage" asks snapshot saving for the next picture.
        CalibrationRouter::Services calibration;
        // These are addresses, not copies: the calibration side and snapshot saving work on the
        // same two variables, so what one sets the other sees. The snapshot controller therefore
        // has to outlive the calibration router.
        calibration.takeSnapshotFirstWindow = &camera_->snapshots().takeSnapshotFirstWindow;
        calibration.requestCalibrationImageOpen = &camera_->snapshots().requestCalibrationImageOpen;
        calibration.microscopeConnected = [] {
            return processState().microscopeConnected.load();
        };
        ownMeasurementWindows_ = std::make_unique<MeasurementWindowList>(
            std::move(routing), std::move(windows), std::move(calibration));
        // A window that keeps its unsaved changes calls the waiting quit off; this is the negative
        // answer to a TerminateLater.
        ownMeasurementWindows_->setQuitCancelled(
            [this] { replyToApplicationShouldTerminate(false); });
        measuredPictureSaving_ = std::make_unique<ExportedPictureSaving>();
        ownMeasurementWindows_->setMeasuredPictureSaving(measuredPictureSaving_.get());
        // From here on the rest of the class uses one pointer, whether the windows are its own or
        // the caller's.
        services_.measurementWindows = ownMeasurementWindows_.get();
    }
    // The three calls follow the block above because connectLiveOverlay() wires the router of
    // ownMeasurementWindows_. They also make the clip actions, previews and live overlay, which
    // setMainWindow() uses without a null test.
    connectGrids();
    connectClipActions();
    connectLiveOverlay();
    // Before any camera: every capture controller makes its movie side with these timers.
    if (services_.captureSystem && !services_.captureSystem->recorderFactory())
        services_.captureSystem->setRecorderFactory(MovieRecording::factory(*services_.scheduler));
    // Without it every start is taken back as not started.
    recording_->setRecorderProvider([this] { return currentMovieRecording(); });
    recordingHost_->connectTo(*recording_);
    connect(&camera_->setUp(), &CameraSetUpController::colorAdjustmentRequested, this,
            &KelvarionController::openColorAdjustmentWindow);
    // Every status code the live view is given is reported, and the menus follow the camera.
    connect(&camera_->setUp(), &CameraSetUpController::statusChanged, this, [this](int code) {
        emit microscopeStatusChanged(code);
        validateMenuItems();
    });
    // The camera button's record action: a real-time movie without its sheet, or its stop.
    connect(&camera_->button(), &CaptureButtonPoller::realTimeMovieStartRequested, this,
            [this] { recording_->automaticallyStartRealTimeForFirstVideo(); });
    connect(&camera_->button(), &CaptureButtonPoller::recordingStopRequested, this,
            [this] { manuallyStopRecording(); });
    // This state belongs to the process and not to the controller, so whatever an earlier
    // controller left is cleared. A leftover powerNotificationsRegistered, for example, would keep
    // checkForNewDevice() from registering.
    ProcessState& state = processState();
    state.connectedCameras.clear();
    state.microscopeConnected = false;
    state.quitting = false;
    state.asleep = false;
    state.movieRecording = false;
    state.stopRecordingRequested = false;
    state.powerNotificationsRegistered = false;
    state.recordingMode = 0;
}

KelvarionController::~KelvarionController() {
    // The colour receivers go with the preferences windows, before the windows they list.
    preferenceWindows_->colorReceivers().setLiveMeasurementController(nullptr);
    if (ownMeasurementWindows_)
        ownMeasurementWindows_->setColorReceivers(nullptr);
    // The timer's callback holds this, so a pending search must not fire once the controller is
    // gone.
    if (cameraSearchTimer_)
        services_.scheduler->cancel(cameraSearchTimer_);
    // Ends the notification handlers while the parts they forward to still exist.
    observers_.clear();
    // After a normal quit the flag is already false and this is skipped; it matters when the
    // controller goes without applicationWillTerminate() having run.
    if (processState().powerNotificationsRegistered) {
        services_.power->deregisterForSystemPower();
        processState().powerNotificationsRegistered = false;
    }
    grids_->stop();
    joinWorkerThreads();
    // The main window is this sheet's parent and may have deleted it already. The QPointer is null
    // in that case, and deleting null does nothing.
    delete colorAdjustmentController_.data();
}

void KelvarionController::connectLiveOverlay() {
    // Refers to the object camera_ points to, which lives as long as this controller, so the
    // lambdas below may keep the reference.
    ControllerCamera& camera = *camera_;
    LiveOverlayRouter::Services overlay;
    overlay.scheduler = services_.scheduler;
    overlay.liveResolution = [&camera] {
        return camera.setUp().getNativeMicroscopeResolution();
    };
    overlay.digitalZoom = [this] {
        // With no window handler there is no zoom, and 1.0 leaves lengths unscaled.
        return windowHandler_ ? windowHandler_->digitalZoom().zoomFactor() : 1.0f;
    };
    overlay.liveMagnification = [&camera] {
        return camera.setUp().liveMagnificationLevelFirstDevice();
    };
    overlay.cameraProductId = [&camera] {
        return camera.setUp().firstOrvaKestUSBProductID();
    };
    overlay.calibrationSettings = &preferences_.availableCalibrationSettings();
    overlay.mainWindowIsKey = [&camera] {
        return camera.host().mainWindowIsKey();
    };
    liveOverlay_ = std::make_unique<LiveOverlayRouter>(std::move(overlay));
    // Snapshots taken while the overlay is shown carry it.
    camera.setLiveOverlayImage([this] { return liveOverlay_->measurementImage(); });
    connect(&camera.button(), &CaptureButtonPoller::magnificationRead, this,
            [this](int device, float) { updateLiveMeasurementMagnificationLevel(device); });
    // Finds the live measurement controller anew for each colour change, so the receiver can be
    // registered now although the controller itself may come and go.
    liveOverlayColors_ = std::make_unique<MeasurementColorReceiver<LiveMeasurementController>>(
        [this] { return liveOverlay_->liveMeasurementController(); });
    preferenceWindows_->colorReceivers().setLiveMeasurementController(liveOverlayColors_.get());
    // The picture the calibration window asked for opens in a measurement window.
    connect(&camera.snapshots(), &SnapshotController::calibrationPictureSaved, this,
            [this](const QString& path) { openThisMeasurementImage(path); });
    // What follows needs the router and the calibration of the controller's own windows; windows
    // supplied by the caller are wired by whoever made them.
    if (!ownMeasurementWindows_)
        return;
    MeasurementRouter& router = ownMeasurementWindows_->router();
    router.setLiveOverlay(liveOverlay_.get());
    pictureGridAccess_ = std::make_unique<PictureGridAdapter>(*grids_);
    router.setPictureGrid(pictureGridAccess_.get());
    connect(&router, &MeasurementRouter::liveOverlayCountChanged, this,
            [&camera](std::int32_t count) {
                camera.snapshots().whichLiveMeasurementOverlayActive = count;
            });
    ownMeasurementWindows_->setColorReceivers(&preferenceWindows_->colorReceivers());
    CalibrationRouter& calibration = ownMeasurementWindows_->calibration();
    // The two connections run in opposite directions: the calibration tells set-up whether its
    // manager is open, and set-up tells the calibration when its camera changes.
    connect(&calibration, &CalibrationRouter::calibrationManagerOpenedChanged, this,
            [&camera](bool open) { camera.setUp().setCalibrationManagerIsOpened(open); });
    connect(&camera.setUp(), &CameraSetUpController::calibrationCameraChanged, this,
            [&calibration](bool connected) { calibration.setWhichMicroscopeConnected(connected); });
}

void KelvarionController::openLiveMeasurementControls() {
    liveOverlay_->openLiveMeasurementControls();
}

void KelvarionController::updateLiveMeasurementMagnificationLevel(std::int32_t device) {
    liveOverlay_->updateLiveMeasurementMagnificationLevel(device);
}

// Accepts null to detach the window: each part is told so, the window handler goes, and the
// function returns before making connections.
void KelvarionController::setMainWindow(KelvarionMainWindow* window) {
    kelvarionWindow = window;
    camera_->setMainWindow(window);
    recordingHost_->setWindow(window);
    // The camera side holds a plain pointer to the handler, so it is cleared before the handler is
    // destroyed on the next line.
    camera_->setWindowHandler(nullptr);
    windowHandler_.reset();
    preferenceWindows_->setMainWindow(window);
    sharingPanels_->setMainWindow(window);
    grids_->setGrids(window ? window->snapshotClipsMatrix() : nullptr,
                     window ? window->movieClipsMatrix() : nullptr);
    grids_->setSheetWindow(window);
    grids_->setAlbumPopup(window ? window->pictureAlbumPopupButton() : nullptr);
    albums_->setPopup(window ? window->pictureAlbumPopupButton() : nullptr);
    albums_->setPictureGrid(window ? window->snapshotClipsMatrix() : nullptr);
    albums_->setSheetWindow(window);
    clipActions_->setMainWindow(window, window ? window->microscopeDrawView() : nullptr,
                                window ? window->pictureAlbumPopupButton() : nullptr);
    // Stays empty when there is no window, which tells the previews that they have nothing to draw
    // on.
    ClipPreviews::Window previewWindow;
    if (window)
        previewWindow = {window,
                         window->microscopeDrawView(),
                         window->statusMessageText(),
                         window->qtActualImageResolutionText(),
                         {window->snapshotButton(), window->captureRealTimeVideoButton(),
                          window->captureTimeLapseButton()}};
    clipPreviews_->setMainWindow(previewWindow);
    liveOverlay_->setMainWindow(window, window ? window->microscopeDrawView() : nullptr);
    if (!window)
        return;
    // The answer is ignored because the window does not close itself on this request; the quit
    // that starts here ends the application.
    connect(window, &KelvarionMainWindow::closeRequested, this,
            [this] { (void)windowShouldClose(); });
    connect(window, &KelvarionMainWindow::quitRequested, this,
            &KelvarionController::requestTermination);

    windowHandler_ = std::make_unique<LiveViewWindowHandler>(window->microscopeDrawView(), window,
                                                             nullptr, services_.settings);
    camera_->setWindowHandler(windowHandler_.get());
    // The overlays, the grids' tracking areas and the live overlay's font come with the features
    // that own them.
    connect(windowHandler_.get(), &LiveViewWindowHandler::liveTimeStampChanged, this,
            [this](bool draw) {
                // The capture controller is looked up when the signal comes; without a camera
                // there is nothing to tell.
                if (SetUpCaptureController* av = camera_->setUp().avFirstController())
                    av->setDrawLiveTimeStamp(draw);
            });
    connect(windowHandler_.get(), &LiveViewWindowHandler::recordingStopRequested, this,
            &KelvarionController::manuallyStopRecording);
    connect(windowHandler_.get(), &LiveViewWindowHandler::measurementFullScreenExitRequested, this,
            [this] { services_.measurementWindows->leaveFullScreen(); });
    connect(windowHandler_.get(), &LiveViewWindowHandler::measurementWindowsFontChosen, this,
            [this](QWidget* front, const QFont& font) {
                services_.measurementWindows->setFontOfWindowsIn(front, font);
            });
    connect(windowHandler_.get(), &LiveViewWindowHandler::zoomTextChanged, this,
            [this](const QString& text) {
                if (kelvarionWindow)
                    kelvarionWindow->digitalZoomText()->setText(text);
                // Lengths over the live video follow the zoom they are drawn at.
                liveOverlay_->setDigitalZoom(windowHandler_->digitalZoom().zoomFactor());
            });
    connect(windowHandler_.get(), &LiveViewWindowHandler::liveOverlayGeometryChanged, this,
            [this](const QRect& mainFrame, const QRect& liveViewFrame) {
                liveOverlay_->updateMainWindowRect(mainFrame, liveViewFrame);
            });
    connect(windowHandler_.get(), &LiveViewWindowHandler::commentOverlayGeometryChanged, this,
            [this] { clipPreviews_->updateGeometry(); });
    connect(windowHandler_.get(), &LiveViewWindowHandler::liveOverlayFontChosen, this,
            [this](QWidget*, const QFont& font) { liveOverlay_->setFontAttributes(font); });
    windowHandler_->setLiveOverlayWindowTest(
        [this](QWidget* front) { return liveOverlay_->isLiveOverlayWindow(front); });
    window->setWillResize([this](const QSize& proposed) { return windowWillResize(proposed); });
    connect(windowHandler_.get(), &LiveViewWindowHandler::thumbnailTrackingRectsObsolete, this,
            [this](const QString& grid) {
                // The signal names the grid concerned. Only the picture grid is acted on here; any
                // other name is passed over.
                if (kelvarionWindow && grid == QLatin1String(names::kImageClips))
                    kelvarionWindow->snapshotClipsMatrix()->removeThumbnailTrackingRects();
            });

    QObject* context = &windowConnections_;
    connect(window, &KelvarionMainWindow::liveViewAreaResized, context,
            [this] { windowDidResize(); });
    connect(window, &KelvarionMainWindow::moved, context, [this] { windowDidMove(); });
    connect(window, &KelvarionMainWindow::thumbnailTabChanged, context,
            [this](int index) { tabViewWillSelectTabViewItem(index); });
    connect(window->snapshotClipsMatrix(), &ClipsMatrix::doubleAction, context,
            [this] { openImageClipInMeasurementWindow(); });
    connect(window->movieClipsMatrix(), &ClipsMatrix::doubleAction, context,
            [this] { openMovieClipWithAnotherApplication(); });
    connect(window->toggleFullScreenButton(), &QPushButton::clicked, context,
            [this] { toggleFullScreenFromMainWindow(); });
    // false marks a click on the window's own button, so captureRealTimeMovie() skips the
    // key-window test it makes for menu items.
    connect(window->captureRealTimeVideoButton(), &QPushButton::clicked, context,
            [this] { captureRealTimeMovie(false); });
    connect(window->captureTimeLapseButton(), &QPushButton::clicked, context,
            [this] { captureTimeLapseMovie(false); });
    connectMainMenu(window->mainMenu());
}

// ---- Printing

void KelvarionController::printImage(const QString& path) {
    const QFileInfo file(path);
    // A missing file or a folder ends here, before any panel is shown.
    if (!file.isFile())
        return;
    // The job is named after the file without its last suffix: "leaf.edge.png" prints as
    // "leaf.edge". The lambda keeps its own copy of the path, since the panel may be confirmed
    // after this function has returned.
    printer_->runPrintPanel(kelvarionWindow, file.completeBaseName(), [path] {
        // Read only once the panel is confirmed; a file that is no picture prints an empty page.
        QImageReader reader(path);
        return reader.read();
    });
}

void KelvarionController::runPageLayout() {
    // The active main window gets the panel itself; otherwise the measurement windows find the one
    // that has the focus.
    if (kelvarionWindow && kelvarionWindow->isActiveWindow()) {
        printer_->runPageLayout(kelvarionWindow);
        return;
    }
    services_.measurementWindows->runPageLayoutForKeyWindow();
}

void KelvarionController::print() {
    // The main window prints nothing of its own.
    services_.measurementWindows->printKeyWindow();
}

// For codes the controller sets itself. Those from camera set-up are passed on by the
// statusChanged connection in the constructor, so both kinds leave through the same signal.
void KelvarionController::setMicroscopeStatus(int code) {
    if (kelvarionWindow)
        kelvarionWindow->microscopeDrawView()->setMicroscopeStatusMessage(code);
    emit microscopeStatusChanged(code);
}

// ---- Start-up

void KelvarionController::awakeFromNib() {
    // No camera has been searched for yet, so the four buttons start disabled and the live view
    // draws no video.
    processState().microscopeConnected = false;
    if (kelvarionWindow) {
        for (QPushButton* button :
             {kelvarionWindow->toggleLEDButton(), kelvarionWindow->snapshotButton(),
              kelvarionWindow->captureRealTimeVideoButton(),
              kelvarionWindow->captureTimeLapseButton()})
            button->setEnabled(false);
        kelvarionWindow->microscopeDrawView()->setDrawMicroscopeVideoImage(false);
    }
    setMicroscopeStatus(0);
}

void KelvarionController::applicationDidFinishLaunching() {
    // After the current event: the window is on screen before the start-up work blocks.
    mainthread::runOnMain(this, [this] { continueLaunchingApplication(); });
}

void KelvarionController::continueLaunchingApplication() {
    // This call was posted to the event loop, and a quit may have been carried out before its turn
    // came. Going on would start a thread and observers that the quit has already dealt with.
    if (terminated_)
        return;
    // Defaults come first, then the user's own values. Both precede the font hand-over below,
    // which reads the restored font name and font.
    preferences_.setDefaultPreferences();
    preferences_.restoreUserPreferences();
    if (processState().firstTimeLaunch && kelvarionWindow)
        kelvarionWindow->centerOnScreen();
    addNotificationObservers();
    if (windowHandler_) {
        windowHandler_->setFontNameSetting(processState().fontNameSetting.get());
        windowHandler_->setCurrentFont(preferences_.currentFont());
    }
    startLookingForMicroscope(true);
}

void KelvarionController::addNotificationObservers() {
    // A second call would register every handler again, and each notification would then be
    // handled twice.
    if (!observers_.empty())
        return;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    using Handler = void (KelvarionController::*)(const Notification&);
    // Two helpers, because some handlers take the notification and others have no parameter. Each
    // observer is kept in observers_, and clearing that list ends them all.
    const auto observe = [&](const char* name, Handler handler) {
        observers_.emplace_back(center, QString::fromLatin1(name),
                                [this, handler](const Notification& n) { (this->*handler)(n); });
    };
    const auto observePlain = [&](const char* name, void (KelvarionController::*handler)()) {
        observers_.emplace_back(center, QString::fromLatin1(name),
                                [this, handler](const Notification&) { (this->*handler)(); });
    };
    observe(names::kReleaseMeasurementWindow, &KelvarionController::releaseMeasurementWindow);
    observe(names::kReleaseThisWindow, &KelvarionController::releaseThisWindow);
    observe(names::kUpdateMeasurementData, &KelvarionController::updateMeasurementData);
    observePlain(names::kExitFullScreen, &KelvarionController::cancelFullScreenMode);
    observePlain(names::kStopRecordingMovie, &KelvarionController::manuallyStopRecording);
    observe(names::kCalibration, &KelvarionController::calibrationAction);
    observe(names::kDeleteSelectedClips, &KelvarionController::deleteSelectedClips);
    observe(names::kPreviewClip, &KelvarionController::previewClip);
    observe(names::kRequestSnapshot, &KelvarionController::takeSnapshotMouseDownInView);
    observe(names::kContextualMenuAction, &KelvarionController::contextualMenuAction);
    observe(names::kChangedPictureMovieLocation, &KelvarionController::changedPictureMovieLocation);
    observe(names::kVexLedController, &KelvarionController::vexLEDControllerAction);
    observe(names::kImageCaptured, &KelvarionController::imageCapturedNotification);
    observe(names::kMovieStatus, &KelvarionController::movieStatusUpdate);
    observe(names::kUserApprovedCameraUsage, &KelvarionController::userApprovedCameraUsage);
    observe(names::kOpenMeasurementTextComment, &KelvarionController::openMeasurementTextComment);
    observe(names::kMeasurementTextCommentTextField,
            &KelvarionController::measurementTextCommentTextFieldAction);
}

void KelvarionController::startLookingForMicroscope(bool start) {
    if (!start)
        return;
    // Status 2 is shown only when automatic update checks are on; status 3 follows in either case,
    // and 5 comes once the thumbnails are loaded.
    if (processState().checkForAutoUpdatesEnabled) {
        setMicroscopeStatus(2);
        services_.updateCheck->autoCheckForUpdates();
    }
    // The digital zoom state comes with the live view.
    setMicroscopeStatus(3);
    // Assigning to a std::thread that is still joinable would end the program, so an earlier run
    // is joined before the new one is stored.
    joinWorkerThreads();
    thumbnailThread_ = std::thread([this] { loadThumbnails(); });
}

void KelvarionController::loadThumbnails() {
    // Thread: start-up thumbnail thread. It only lists folders and hands the grids' cells over;
    // the quit stops the grids' fills first, then joins it.
    if (services_.thumbnailLoadHook)
        services_.thumbnailLoadHook();
    // Its last steps run on the main thread after the cells: the libraries open, the camera
    // search begins. They go with the grids' controller, which this controller owns.
    grids_->loadThumbnails([this] { loadThumbnailsCompleted(); });
}

void KelvarionController::connectGrids() {
    // The move of loose pictures into "Default" when the folders are set up.
    preferences_.setMovePicturesToDefaultFolder(
        [this](bool withMessage) { albums_->movePicturesToDefaultFolderWithMessage(withMessage); });
    albums_->setGridController(grids_.get());
    albums_->setScheduler(services_.scheduler);
    grids_->setAlbumNamesLoader([this] { albums_->loadAlbumNames(); });
    // The flag is fetched when the grid asks, so a change of mode needs no further message.
    grids_->setReplacePictureMode(
        [this] { return camera_->snapshots().replacePictureMode.load(); });
    connect(grids_.get(), &ThumbnailGridController::statusTextChanged, this,
            [this](const QString& text) {
                if (kelvarionWindow)
                    kelvarionWindow->statusMessageText()->setText(text);
            });
    // The first hook reloads the picture grid, the second the movie grid; the bool passed to
    // reloadGridForNewLocation() tells them apart.
    pictureMovieLocation_->setGridHooks({[this] { reloadGridForNewLocation(true); },
                                         [this] {
                                             reloadGridForNewLocation(false);
                                         }});
    // A saved picture's cell, before its record; then its cell is selected.
    SnapshotController& snapshots = camera_->snapshots();
    connect(&snapshots, &SnapshotController::pictureAdded, this,
            [this](const QString& path) { grids_->addImage(path); });
    connect(&snapshots, &SnapshotController::pictureSaved, this,
            [this] { grids_->selectLastImageRowAndColumn(); });
    connect(&snapshots, &SnapshotController::pictureReplaced, this,
            [this](const QString& thumbnail) {
                grids_->updateChangedImageThumbnailAtRow(-1, -1, thumbnail);
            });
    connect(recording_.get(), &RecordingActions::movieAdded, this,
            [this](const QVariantMap& movie) {
                // The cell has to be added before the last one is selected, or the previous movie
                // would end up selected.
                grids_->addMovie(movie);
                grids_->selectLastMovieRowAndColumn();
            });
}

void KelvarionController::connectClipActions() {
    ClipPreviews::Hooks previews;
    previews.imageLibrary = [this] {
        return camera_->imageClipsDataManager();
    };
    previews.movieLibrary = [this] {
        return camera_->movieClipsDataManager();
    };
    previews.movieRecording = [] {
        return processState().movieRecording.load();
    };
    previews.microscopeConnected = [] {
        return processState().microscopeConnected.load();
    };
    // Gives null until the colour sheet has been opened once, as the sheet is made on first use.
    previews.colorAdjustment = [this] {
        return colorAdjustmentController();
    };
    previews.setNativeMicroscopeResolution = [this](const QSize& size) {
        camera_->setUp().setNativeMicroscopeResolution(size);
    };
    previews.getFirstVideoChannelSize = [this] {
        return camera_->setUp().getFirstVideoChannelSize();
    };
    previews.setActualImageResolutionText = [this](const QSize& size) {
        camera_->setUp().setActualImageResolutionText(size);
    };
    // Made before clipActions_, whose hooks for ending a preview and playing a movie call into it.
    clipPreviews_ = std::make_unique<ClipPreviews>(*grids_, std::move(previews));
    connect(clipPreviews_.get(), &ClipPreviews::previewingChanged, this,
            [this](bool imageClip, bool movieClip) {
                // Copies of the preview state, kept current so that users of this controller can
                // read them without knowing the previews.
                previewingImageClip = imageClip;
                previewingMovieClip = movieClip;
            });

    ClipActions::Hooks hooks;
    hooks.imageLibrary = [this] {
        return camera_->imageClipsDataManager();
    };
    hooks.openThisMeasurementImage = [this](const QString& path) {
        openThisMeasurementImage(path);
    };
    hooks.movePicturesToFolder = [this](const QString& album) {
        albums_->movePicturesToFolder(album);
    };
    hooks.printImage = [this](const QString& path) {
        printImage(path);
    };
    hooks.shareSelectedImageClips = [this](const QStringList& paths) {
        shareSelectedImageClips(paths);
    };
    hooks.saveImageAs = [this](const QString& path) {
        saveImageAs(path);
    };
    hooks.previewTeardown = [this] {
        clipPreviews_->previewTeardown();
    };
    hooks.previewMovieClip = [this] {
        clipPreviews_->previewMovieClip();
    };
    hooks.setReplacePictureMode = [this](bool on, const QString& path) {
        // The still-completion thread reads the flag, then the name: the name is set before the
        // flag goes up and is left as it is when the flag goes down.
        SnapshotController& snapshots = camera_->snapshots();
        if (on)
            snapshots.replacePictureModeFilename.set(path);
        snapshots.replacePictureMode = on;
    };
    clipActions_ = std::make_unique<ClipActions>(*grids_, std::move(hooks));
}

// Empties one grid after its folder has changed. For movies that is all; for pictures the album
// list is rebuilt as well.
void KelvarionController::reloadGridForNewLocation(bool pictures) {
    grids_->showThumbnailMessageWindow();
    ClipsMatrix* grid = nullptr;
    // The casts to the shared base are needed because the two branches give pointers to different
    // classes, for which the conditional operator finds no common type.
    if (kelvarionWindow)
        grid = pictures ? static_cast<ClipsMatrix*>(kelvarionWindow->snapshotClipsMatrix())
                        : static_cast<ClipsMatrix*>(kelvarionWindow->movieClipsMatrix());
    if (grid) {
        grid->model().selectCell(0, 0);
        grid->model().selectAll();
    }
    grids_->clearThumbnailList(
        QString::fromLatin1(pictures ? names::kImageClips : names::kMovieClips));
    // Movies have no albums, so the rest concerns pictures alone.
    if (!pictures)
        return;
    // The new root's albums; its "Default", the first item, is the current album.
    albums_->removeUserAlbumItems();
    // The order counts: loading the names before the old items are removed would mix the albums of
    // both roots, and the first item can be selected only when the new list is in place.
    albums_->loadAlbumNames();
    albums_->selectFirstItem();
}

// Runs on the main thread once the thumbnail thread has handed over. The join waits briefly at
// most, and leaves the thread object free for another start.
void KelvarionController::loadThumbnailsCompleted() {
    if (thumbnailThread_.joinable())
        thumbnailThread_.join(); // its last step was to hand this over
    // A quit may have finished while this step waited its turn. Libraries opened now would have
    // missed the flush in applicationWillTerminate().
    if (terminated_)
        return;
    camera_->openLibraries();
    // Takes pointers to the stores, so it has to follow openLibraries().
    camera_->reconcileLibraries();
    setMicroscopeStatus(5);
    // The search starts only now, so that the first picture or movie from a camera finds its
    // library open.
    checkForNewDevice();
    // The picture grid's menu reads the product IDs of the records.
    if (kelvarionWindow)
        kelvarionWindow->snapshotClipsMatrix()->setImageClipsDataManager(
            camera_->imageClipsDataManager());
}

bool KelvarionController::applicationOpenFile(const QString& path) {
    openThisMeasurementImage(path);
    return true;
}

// Shared entry for files the system asks to open, clips opened from the grid and pictures saved
// for the calibration window.
void KelvarionController::openThisMeasurementImage(const QString& path) {
    services_.measurementWindows->openThisMeasurementImage(path);
}

// ---- Camera search

void KelvarionController::checkForNewDevice() {
    // 0 means that no search is pending. The timer that led here has fired, so its old number must
    // not be cancelled later.
    cameraSearchTimer_ = 0;
    ProcessState& state = processState();
    // A registration that failed leaves the flag false, so it is tried again with each search,
    // every 2 s while no camera is found.
    if (!state.powerNotificationsRegistered)
        registerForSleepNotifications();
    // Nothing found: book the next search and leave. The timer number is kept so that the quit and
    // the destructor can cancel it.
    if (!findConnectedCameras(*services_.usbBus)) {
        cameraSearchTimer_ = services_.scheduler->scheduleAfter(kCameraSearchInterval,
                                                                [this] { checkForNewDevice(); });
        return;
    }
    const bool sonix = KelvarionSonixDriver::devicesUseSonixDriver(state.connectedCameras);
    numberOfConnectedOrvaKests = static_cast<std::uint8_t>(state.connectedCameras.size());
    addSwitchVideoInputMenu();
    // Such a camera is counted and listed in the menu, but not set up. The search is not booked
    // again, and microscopeConnected stays false.
    if (sonix) {
        systemLog(QStringLiteral("Error - Does not support the sonix driver"));
        return;
    }
    // Goes up before set-up begins, so that parts asking during set-up already see a connected
    // camera.
    state.microscopeConnected = true;
    startCameraSetUp();
}

void KelvarionController::addSwitchVideoInputMenu() {
    camera_->setUp().addSwitchVideoInputMenu();
}

void KelvarionController::startCameraSetUp() {
    // Access check, then the first camera is set up.
    camera_->setUp().cameraFound();
}

// ---- Power

void KelvarionController::registerForSleepNotifications() {
    // The callback holds this, so the registration must end before the controller does. The flag
    // set below records that, and both the quit and the destructor act on it.
    const bool registered = services_.power->registerForSystemPower(
        [this](PowerService::Message message, std::intptr_t argument) {
            systemPowerCallback(message, argument);
        });
    if (!registered) {
        systemLog(QStringLiteral("Kelvarion IORegisterForSystemPower failed."));
        return;
    }
    processState().powerNotificationsRegistered = true;
}

void KelvarionController::systemPowerCallback(PowerService::Message message,
                                              std::intptr_t argument) {
    switch (message) {
    // The system is asking for permission here, whereas SystemWillSleep announces a sleep that is
    // already decided and can only be delayed.
    case PowerService::Message::CanSystemSleep:
        // Idle sleep is refused while the application runs.
        services_.power->cancelPowerChange(argument);
        break;
    case PowerService::Message::SystemWillSleep:
        // Raised before the pauses, so that other threads can see the coming sleep while it is
        // held off.
        processState().asleep = true;
        // Five pauses of 1 s hold the sleep off for about 5 s; only then is the system told to go
        // ahead.
        for (int i = 0; i < 5; ++i)
            services_.pauser->pause(std::chrono::seconds(1));
        services_.power->allowPowerChange(argument);
        break;
    case PowerService::Message::SystemHasPoweredOn:
        processState().asleep = false;
        break;
    case PowerService::Message::Other:
        break;
    }
}

// ---- Quit

bool KelvarionController::windowShouldClose() {
    // Closing the main window means quitting. The answer is false in any case, because the window
    // goes with the application and not by itself.
    requestTermination();
    return false;
}

void KelvarionController::requestTermination() {
    if (terminated_)
        return;
    if (applicationShouldTerminate() == TerminateReply::TerminateNow) {
        // A quit asked for again while an earlier one was waiting can succeed at once; clearing
        // the flag keeps a late reply from ending the application a second time.
        terminationPending_ = false;
        finishTermination();
        return;
    }
    // Set after the closing round, so the reply is expected only from windows that are still open.
    terminationPending_ = true;
}

KelvarionController::TerminateReply KelvarionController::applicationShouldTerminate() {
    // Done first, so that the sheets of closing windows do not open behind a full-screen view.
    cancelFullScreenMode();
    processState().quitting = true;
    MeasurementWindows& windows = *services_.measurementWindows;
    numberOfMeasurementWindowsOpened = windows.count();
    if (numberOfMeasurementWindowsOpened == 0)
        return TerminateReply::TerminateNow;
    // Windows without unsaved changes may go at once, others ask first, so the count is taken
    // again. With three open and two closing directly, 1 is left and the answer is TerminateLater;
    // with none left the quit goes on immediately.
    windows.performCloseAll();
    numberOfMeasurementWindowsOpened = windows.count();
    closingMeasurementWindowsTerminateLater = numberOfMeasurementWindowsOpened != 0;
    return closingMeasurementWindowsTerminateLater ? TerminateReply::TerminateLater
                                                   : TerminateReply::TerminateNow;
}

void KelvarionController::replyToApplicationShouldTerminate(bool shouldTerminate) {
    // Without a waiting quit the reply means nothing, and after the quit it comes too late; both
    // are ignored.
    if (!terminationPending_ || terminated_)
        return;
    terminationPending_ = false;
    if (shouldTerminate) {
        finishTermination();
        return;
    }
    // The quit was cancelled (a window kept its unsaved changes).
    processState().quitting = false;
    // With both flags back to false, closing the last measurement window later on is an ordinary
    // close and does not quit the application.
    closingMeasurementWindowsTerminateLater = false;
}

void KelvarionController::finishTermination() {
    // All saving and joining is finished before the event loop is told to end.
    applicationWillTerminate();
    services_.quitApplication();
}

void KelvarionController::applicationWillTerminate() {
    if (terminated_)
        return;
    // Set before the work starts, so a second call returns at once and start-up steps still in the
    // event queue see it and stop.
    terminated_ = true;
    ProcessState& state = processState();
    state.quitting = true;
    // No camera search may start while the camera is being closed.
    if (cameraSearchTimer_) {
        services_.scheduler->cancel(cameraSearchTimer_);
        cameraSearchTimer_ = 0;
    }
    // Open previews end first: the comments typed in them go into the libraries written below.
    if (clipPreviews_) {
        clipPreviews_->closeMoviePreviewWindow();
        if (clipPreviews_->previewingImageClip())
            clipPreviews_->previewTeardown();
    }
    // Asks the recording to stop; the call below then sees that the movie is finished.
    if (state.movieRecording)
        manuallyStopRecording();
    // The capture session outlives the quit: the movie must be complete before the camera
    // closes.
    recording_->finishRecordingBeforeQuit();
    if (camera_->setUp().microscope())
        closeVideoDevice();
    state.connectedCameras.clear();
    deleteTemporaryEmailShareDirectory();
    // The font name is put into the process state before the preferences are written, so the last
    // choice made in the window is there when they are saved.
    if (windowHandler_)
        state.fontNameSetting.set(windowHandler_->fontNameSetting());
    preferences_.saveUserPreferences();
    preferences_.releaseUserPreferences();
    preferenceWindows_->releasePreferenceController();
    // Clearing the flag keeps the destructor from deregistering a second time.
    if (state.powerNotificationsRegistered) {
        services_.power->deregisterForSystemPower();
        state.powerNotificationsRegistered = false;
    }
    // A snapshot save under way reaches the camera side, which goes with this controller: it ends
    // here, with its record. The camera is closed, so no other save can start. The quit serves
    // the main thread meanwhile: the save may wait for the live overlay's picture, which only
    // this thread draws, and it hands its last step (grid cell, record) to this thread.
    if (services_.captureSystem)
        services_.captureSystem->stillCompletionQueue()->waitUntilIdle(true);
    // Its record, and every other, is in the library files before the quit goes on.
    camera_->flushLibraries();
    // Workers blocked on the main thread stop waiting, the grids' fills stop; then every worker
    // is joined.
    mainthread::beginQuitting();
    grids_->stop();
    joinWorkerThreads();
    // Comes last because pictures and movie states reach this controller through these observers;
    // removed sooner, those delivered during the waits above would be lost.
    observers_.clear();
}

void KelvarionController::joinWorkerThreads() {
    // False when no thread was started or it has been joined already, so the call may be repeated.
    if (thumbnailThread_.joinable())
        thumbnailThread_.join();
}

void KelvarionController::closeVideoDevice() {
    camera_->setUp().closeVideoDevice(); // shutdownAV, and no camera is set up any more
}

void KelvarionController::shutdownAV() {
    camera_->setUp().shutdownAV();
}

void KelvarionController::deleteTemporaryEmailShareDirectory() {
    TemporaryShareFolder::remove();
}

// ---- Live-view window handling

void KelvarionController::getDigitalZoom(bool isMenuItem, int tag) {
    // The handler exists only while a main window is set. Without it this call and the similar
    // ones below do nothing.
    if (windowHandler_)
        windowHandler_->getDigitalZoom(isMenuItem, tag);
}

void KelvarionController::updateDigitalZoom(float factor) {
    if (windowHandler_)
        windowHandler_->updateDigitalZoom(factor);
}

void KelvarionController::cancelFullScreenMode() {
    // With a handler, leaving full screen is its affair, and it asks for a recording stop by
    // signal if one is due. Without one, only the stop remains to be done here.
    if (windowHandler_) {
        windowHandler_->cancelFullScreenMode();
        return;
    }
    if (processState().movieRecording)
        manuallyStopRecording();
}

void KelvarionController::toggleFullScreenFromMainWindow() {
    if (windowHandler_)
        windowHandler_->toggleFullScreenFromMainWindow();
}

void KelvarionController::toggleLiveTimeStamp() {
    if (!windowHandler_)
        return;
    windowHandler_->toggleLiveTimeStamp();
    // Read back after the toggle, so the setting holds what the handler actually arrived at.
    processState().activateTimestampSetting = windowHandler_->addLiveTimestampFirstVideo();
}

void KelvarionController::openFontPanel() {
    if (windowHandler_)
        windowHandler_->openFontPanel();
}

QSize KelvarionController::windowWillResize(const QSize& proposed) const {
    // With no handler to limit it, the proposed size is accepted unchanged.
    return windowHandler_ ? windowHandler_->windowWillResize(proposed) : proposed;
}

void KelvarionController::windowDidResize() {
    if (windowHandler_)
        windowHandler_->windowDidResize();
}

void KelvarionController::windowDidMove() {
    if (windowHandler_)
        windowHandler_->windowDidMove();
}

void KelvarionController::tabViewWillSelectTabViewItem(int index) {
    if (windowHandler_)
        windowHandler_->tabViewWillSelectTabViewItem(index);
}

// ---- Colour adjustment

ColorAdjustmentController* KelvarionController::colorAdjustmentController() const {
    return colorAdjustmentController_.data();
}

void KelvarionController::openColorAdjustmentWindow() {
    // The sheet belongs to the main window, so the request counts only while that window has the
    // focus.
    if (!kelvarionWindow || !camera_->host().mainWindowIsKey())
        return;
    // Made on first use and kept for later openings. The main window is its parent, and the
    // pointer turns null if the window deletes it.
    if (!colorAdjustmentController_)
        colorAdjustmentController_ = new ColorAdjustmentController(kelvarionWindow);
    ColorAdjustmentController* sheet = colorAdjustmentController_;
    // A function and not a stored pointer, because exec() below keeps handling events: the camera
    // may be gone or replaced by the time the sheet closes.
    const auto capture = [this]() -> KelvarionAVController* {
        SetUpCaptureController* av = camera_->setUp().avFirstController();
        return av ? av->avController() : nullptr;
    };
    if (KelvarionAVController* av = capture())
        av->setApplyColorAdjustment(true, sheet->colorChainSource());
    Scheduler& scheduler = *services_.scheduler;
    // The earlier value is put back afterwards: if a modal session was already active, it stays
    // marked as active when this sheet closes.
    const bool wasModal = scheduler.modalSessionActive();
    scheduler.setModalSessionActive(true);
    sheet->setWindowModality(Qt::WindowModal);
    // Blocks until the sheet is closed; the adjustment is applied to the video during that time
    // and switched off below.
    sheet->exec();
    scheduler.setModalSessionActive(wasModal);
    if (KelvarionAVController* av = capture())
        av->setApplyColorAdjustment(false, sheet->colorChainSource());
}

// ---- Preferences and colours windows

void KelvarionController::showKelvarionPrefs() {
    preferenceWindows_->showKelvarionPrefs();
}

void KelvarionController::openSetColors() {
    preferenceWindows_->openSetColors();
}

void KelvarionController::setColors() {
    preferenceWindows_->setColors();
}

// ---- Recording

MovieRecording* KelvarionController::currentMovieRecording() const {
    // Any link may be missing: no capture controller, no AV controller, or a recorder of another
    // type, for which dynamic_cast gives null. The result is not stored, since it changes with the
    // camera.
    SetUpCaptureController* capture = camera_->setUp().avFirstController();
    KelvarionAVController* av = capture ? capture->avController() : nullptr;
    return av ? dynamic_cast<MovieRecording*>(av->recorder()) : nullptr;
}

void KelvarionController::capturePicture() {
    MainWindowCameraHost& host = camera_->host();
    // The first match wins, in the order main window, live overlay, full-screen window; Other
    // remains when none of them has the focus.
    const auto keyWindow =
        host.mainWindowIsKey()               ? SnapshotController::KeyWindow::Main
        : liveOverlay_->overlayWindowIsKey() ? SnapshotController::KeyWindow::LiveOverlay
        : host.fullScreenWindowIsKey()       ? SnapshotController::KeyWindow::FullScreen
                                             : SnapshotController::KeyWindow::Other;
    camera_->snapshots().capturePicture(
        keyWindow, windowHandler_ && windowHandler_->microscopeViewIsFullScreen());
}

void KelvarionController::captureRealTimeMovie(bool isMenuItem) {
    // A menu command works only while the main window has the focus. The window's button passes
    // false and goes straight on.
    if (isMenuItem && !camera_->host().mainWindowIsKey())
        return;
    recording_->showRealTimeVideoWindowForFirstVideo();
}

void KelvarionController::captureTimeLapseMovie(bool isMenuItem) {
    if (isMenuItem && !camera_->host().mainWindowIsKey())
        return;
    recording_->showTimeLapseWindowForFirstVideo();
}

void KelvarionController::manuallyStopRecording() {
    recording_->manuallyStopRecording();
}

// ---- Notification handlers

void KelvarionController::releaseMeasurementWindow(const Notification& notification) {
    // Gives the delayed answer to a waiting quit. With two windows left, releasing the first
    // leaves the count at 1 and returns; the second brings it to 0 and lets the quit proceed. When
    // no quit is waiting, closing the last window has no such effect.
    MeasurementWindows& windows = *services_.measurementWindows;
    windows.release(notification.object);
    numberOfMeasurementWindowsOpened = windows.count();
    if (numberOfMeasurementWindowsOpened != 0)
        return;
    // The magnifier window closed with the last one.
    if (processState().applicationTerminating() && closingMeasurementWindowsTerminateLater)
        replyToApplicationShouldTerminate(true);
}

void KelvarionController::saveImageAs(const QString& path) {
    sharingPanels_->saveImageAs(path);
}

void KelvarionController::shareSelectedImageClips(const QStringList& paths) {
    sharingPanels_->shareSelectedImageClips(paths);
}

MailComposer& KelvarionController::mailComposer() const {
    return sharingPanels_->mailComposer();
}

void KelvarionController::releaseThisWindow(const Notification& notification) {
    const QString tag = notification.object.toString();
    // The owners are asked in turn, and the first to return true ends the chain, as && stops
    // there. A tag that none of the three claims goes to the measurement windows.
    if (!preferenceWindows_->releaseThisWindow(tag) && !sharingPanels_->releaseThisWindow(tag) &&
        !clipPreviews_->releaseThisWindow(tag))
        services_.measurementWindows->releaseThisWindow(tag);
}
void KelvarionController::updateMeasurementData(const Notification& notification) {
    services_.measurementWindows->updateMeasurementData(notification.object);
}
void KelvarionController::openMeasurementTextComment(const Notification& notification) {
    services_.measurementWindows->openMeasurementTextComment(notification.object);
}
void KelvarionController::measurementTextCommentTextFieldAction(const Notification& notification) {
    services_.measurementWindows->measurementTextCommentTextFieldAction(notification.object);
}

void KelvarionController::changedPictureMovieLocation(const Notification& notification) {
    // Both libraries are null until the thumbnails have loaded, so the receiver has to cope with a
    // change of folder before that.
    pictureMovieLocation_->changedPictureMovieLocation(notification.object.toString(),
                                                       camera_->imageClipsDataManager(),
                                                       camera_->movieClipsDataManager());
}

void KelvarionController::calibrationAction(const Notification& notification) {
    services_.measurementWindows->calibrationAction(notification.object);
}
void KelvarionController::deleteSelectedClips(const Notification& notification) {
    clipActions_->deleteSelectedClips(notification.object.toString());
}
void KelvarionController::previewClip(const Notification& notification) {
    clipPreviews_->previewClip(notification.object);
}
void KelvarionController::takeSnapshotMouseDownInView(const Notification& notification) {
    camera_->takeSnapshotMouseDownInView(notification);
}
void KelvarionController::contextualMenuAction(const Notification& notification) {
    clipActions_->contextualMenuAction(notification.object.toMap());
}
void KelvarionController::openImageClipInMeasurementWindow() {
    clipActions_->openImageClipInMeasurementWindow();
}
void KelvarionController::openMovieClipWithAnotherApplication() {
    clipActions_->openMovieClipWithAnotherApplication();
}
void KelvarionController::vexLEDControllerAction(const Notification& notification) {
    camera_->lighting().vexLEDControllerAction(notification);
}
// Arrives on the still-picture completion thread.
void KelvarionController::imageCapturedNotification(const Notification& notification) {
    camera_->imageCapturedNotification(notification);
}
// May arrive on any thread; the recording actions handle it on the main thread.
void KelvarionController::movieStatusUpdate(const Notification& notification) {
    recording_->movieStatusUpdate(notification);
}
// Arrives on the thread that granted camera access.
void KelvarionController::userApprovedCameraUsage(const Notification& notification) {
    camera_->userApprovedCameraUsage(notification);
}

} // namespace kelvarion

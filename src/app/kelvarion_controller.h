#pragma once

#include "app/menu_validation.h"
#include "app/user_preferences.h"
#include "platform/notification_center.h"
#include "platform/power/power_service.h"
#include "platform/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kelvarion {

class CaptureSystem;
class ClipActions;
class ClipPreviews;
class PictureGridAdapter;
class ColorAdjustmentController;
class ControllerCamera;
class ControllerRecordingHost;
class FolderChooser;
class ColorReceiver;
class KelvarionMainWindow;
class LiveOverlayRouter;
class LiveViewWindowHandler;
class MailComposer;
class MainMenu;
class MeasuredPictureSaving;
class MeasurementWindowList;
class MeasurementWindows;
class MovieRecording;
class Pauser;
class PictureAlbums;
class PictureMovieLocation;
class PicturePrinter;
class PreferenceWindows;
class RecordingActions;
class SettingsStore;
class SharingPanels;
class UnsavedChangesSheet;
class ThumbnailGridController;
class UpdateCheck;
class UsbBus;

// What the controller works with. Required: scheduler, usbBus, power. The others have defaults:
// the standard settings store, the default pauser, the controller's own measurement windows, no
// update check.
struct ControllerServices {
    Scheduler* scheduler = nullptr;
    UsbBus* usbBus = nullptr;
    PowerService* power = nullptr;
    SettingsStore* settings = nullptr;
    Pauser* pauser = nullptr;
    MeasurementWindows* measurementWindows = nullptr;
    UpdateCheck* updateCheck = nullptr;
    // The capture devices of the cameras; without it no capture controller can be made.
    CaptureSystem* captureSystem = nullptr;
    // Runs on the start-up thumbnail thread before its hand-over to the main thread (tests).
    std::function<void()> thumbnailLoadHook;
    // Ends the event loop once the quit is done; default QCoreApplication::exit(0).
    std::function<void()> quitApplication;
    // The preferences window's folder chooser; default the toolkit's.
    FolderChooser* folderChooser = nullptr;
    // The hand-off of pictures to the mail program; default the desktop's.
    MailComposer* mailComposer = nullptr;
};

// The application controller: starts the application, routes every notification of the windows
// and views, looks for the camera, handles system sleep and quits in order. It owns the main
// window's controllers and the process-wide state (processState()); the connected cameras are
// processState().connectedCameras. Preferences and media folders are its UserPreferences.
//
// Notification handlers whose features come in later builds are stubs that do nothing; each says
// so. Thread: main (notifications posted on other threads reach their handlers there).
class KelvarionController : public QObject {
    Q_OBJECT
public:
    enum class TerminateReply { TerminateNow, TerminateLater };

    explicit KelvarionController(ControllerServices services, QObject* parent = nullptr);
    ~KelvarionController() override;

    // Start-up, in this order: the window is given, awakeFromNib, then
    // applicationDidFinishLaunching queues the rest of the start.
    void setMainWindow(KelvarionMainWindow* window);
    void awakeFromNib();
    void applicationDidFinishLaunching();
    void continueLaunchingApplication();
    void addNotificationObservers();
    void startLookingForMicroscope(bool start);
    void loadThumbnailsCompleted();

    // A picture file handed to the application (command line, desktop entry, second instance).
    bool applicationOpenFile(const QString& path);
    // Opens a picture in a measurement window, or brings forward the one open for its file name.
    void openThisMeasurementImage(const QString& path);
    MeasurementWindows& measurementWindows() const { return *services_.measurementWindows; }

    // Quit. requestTermination is what the Quit action, the window's close button and the
    // termination signals call; it asks applicationShouldTerminate and, when the answer is
    // "now", finishes with applicationWillTerminate. An answer "later" is given by
    // replyToApplicationShouldTerminate once the last measurement window has closed.
    bool windowShouldClose();
    void requestTermination();
    TerminateReply applicationShouldTerminate();
    void replyToApplicationShouldTerminate(bool shouldTerminate);
    void applicationWillTerminate();
    bool terminationPending() const { return terminationPending_; }
    bool terminated() const { return terminated_; }

    void closeVideoDevice();
    void deleteTemporaryEmailShareDirectory();

    // Live-view window handling (menu and button actions; isMenuItem: the sender is a menu
    // item).
    void getDigitalZoom(bool isMenuItem, int tag);
    void updateDigitalZoom(float factor);
    void toggleFullScreenFromMainWindow();
    void toggleLiveTimeStamp();
    void openFontPanel();
    QSize windowWillResize(const QSize& proposed) const;
    void windowDidResize();
    void windowDidMove();
    void tabViewWillSelectTabViewItem(int index);
    // Null until the main window is given.
    LiveViewWindowHandler* windowHandler() const { return windowHandler_.get(); }

    // The colour-adjustment sheet (camera menu item 1710), run modally on the main window.
    void openColorAdjustmentWindow();
    ColorAdjustmentController* colorAdjustmentController() const;

    // Recording.
    // The menu item: a picture while the main or the full-screen window is key.
    void capturePicture();
    void captureRealTimeMovie(bool isMenuItem);
    void captureTimeLapseMovie(bool isMenuItem);
    RecordingActions& recording() const { return *recording_; }
    // The current capture controller's recordings; null without one.
    MovieRecording* currentMovieRecording() const;

    // The preferences window and the colours sheet (menu actions), and setColors, which pushes
    // saved colours to the measurement windows and the live overlay.
    void showKelvarionPrefs();
    void openSetColors();
    void setColors();
    PreferenceWindows& preferenceWindows() const { return *preferenceWindows_; }
    // The handling of a changed pictures root or movies folder.
    PictureMovieLocation& pictureMovieLocation() const { return *pictureMovieLocation_; }
    // The thumbnail grids' filling and the albums.
    ThumbnailGridController& grids() const { return *grids_; }
    PictureAlbums& albums() const { return *albums_; }
    ClipActions& clipActions() const { return *clipActions_; }
    ClipPreviews& clipPreviews() const { return *clipPreviews_; }

    // The grids' double actions, on their selected cells.
    void openImageClipInMeasurementWindow();
    void openMovieClipWithAnotherApplication();

    // Save as and sharing by e-mail of pictures of the grid, on the main window; the mail
    // hand-off serves the measurement windows too.
    void saveImageAs(const QString& path);
    void shareSelectedImageClips(const QStringList& paths);
    SharingPanels& sharingPanels() const { return *sharingPanels_; }
    MailComposer& mailComposer() const;

    // Printing, one picture per page with the shared print settings. printImage: a library
    // picture (the picture grid's "PrintImage" action) through the print panel on the main
    // window; a path without a file prints nothing. runPageLayout and print are the Page Setup
    // and Print menu items: the main window's own page layout, or the key measurement window's.
    void printImage(const QString& path);
    void runPageLayout();
    void print();
    PicturePrinter& printer() const { return *printer_; }

    // The live measurement overlay: the menu action that opens its controls, and the camera's
    // magnification readings passed into it.
    void openLiveMeasurementControls();
    void updateLiveMeasurementMagnificationLevel(std::int32_t device);
    LiveOverlayRouter& liveOverlay() const { return *liveOverlay_; }

    // Menu validation: every item of the main menu (the camera's items included) enabled and
    // ticked by its rule (menu_validation.h) over what menuState() reads now.
    void validateMenuItems();
    MenuState menuState() const;

    // Camera search: every 2.0 s until a supported camera is found.
    void checkForNewDevice();

    // System power.
    void registerForSleepNotifications();
    void systemPowerCallback(PowerService::Message message, std::intptr_t argument);

    // Notification handlers.
    void releaseMeasurementWindow(const Notification& notification);
    void releaseThisWindow(const Notification& notification);
    void updateMeasurementData(const Notification& notification);
    void cancelFullScreenMode();
    void manuallyStopRecording();
    void calibrationAction(const Notification& notification);
    void deleteSelectedClips(const Notification& notification);
    void previewClip(const Notification& notification);
    void takeSnapshotMouseDownInView(const Notification& notification);
    void contextualMenuAction(const Notification& notification);
    void changedPictureMovieLocation(const Notification& notification);
    void vexLEDControllerAction(const Notification& notification);
    void imageCapturedNotification(const Notification& notification);
    void movieStatusUpdate(const Notification& notification);
    void userApprovedCameraUsage(const Notification& notification);
    void openMeasurementTextComment(const Notification& notification);
    void measurementTextCommentTextFieldAction(const Notification& notification);

    UserPreferences& preferences() { return preferences_; }
    KelvarionMainWindow* mainWindow() const { return kelvarionWindow; }
    UsbBus& usbBus() const { return *services_.usbBus; }
    // Camera set-up, snapshot saving and the library stores.
    ControllerCamera& camera() const { return *camera_; }
    std::uint64_t measurementWindowsOpened() const { return numberOfMeasurementWindowsOpened; }
    bool closingWindowsTerminateLater() const { return closingMeasurementWindowsTerminateLater; }

signals:
    // Every status code the live view is given, in order.
    void microscopeStatusChanged(int code);

private:
    void setMicroscopeStatus(int code);
    // The main menu's items reach their actions; validation follows the menu's requests and the
    // key window.
    void connectMainMenu(MainMenu& menu);
    void connectLiveOverlay();
    void loadThumbnails();
    void connectGrids();
    void connectClipActions();
    // "Changed Picture Movie Location Notification": the grid's part of the change.
    void reloadGridForNewLocation(bool pictures);
    void startCameraSetUp();
    void addSwitchVideoInputMenu();
    void shutdownAV();
    void finishTermination();
    void joinWorkerThreads();

    ControllerServices services_;
    UserPreferences preferences_;
    std::vector<ObserverRegistration> observers_;
    std::unique_ptr<ControllerCamera> camera_;
    // The shared print settings and the unsaved-changes sheet outlive the windows that use them.
    std::unique_ptr<PicturePrinter> printer_;
    std::unique_ptr<UnsavedChangesSheet> unsavedChangesSheet_;
    // The sheet's "save under a new name": the window's own export.
    std::unique_ptr<MeasuredPictureSaving> measuredPictureSaving_;
    // The measurement windows when none were given; they go before the camera side they ask.
    std::unique_ptr<MeasurementWindowList> ownMeasurementWindows_;
    std::unique_ptr<ControllerRecordingHost> recordingHost_;
    std::unique_ptr<RecordingActions> recording_;
    std::unique_ptr<LiveViewWindowHandler> windowHandler_;
    std::unique_ptr<PreferenceWindows> preferenceWindows_;
    std::unique_ptr<PictureMovieLocation> pictureMovieLocation_;
    std::unique_ptr<SharingPanels> sharingPanels_;
    std::unique_ptr<ThumbnailGridController> grids_;
    std::unique_ptr<PictureAlbums> albums_;
    // Deleting, the context actions, opening clips.
    std::unique_ptr<ClipActions> clipActions_;
    // The hover preview of pictures, the movie preview.
    std::unique_ptr<ClipPreviews> clipPreviews_;
    // The picture grid as the measurement windows ask it.
    std::unique_ptr<PictureGridAdapter> pictureGridAccess_;
    std::unique_ptr<LiveOverlayRouter> liveOverlay_;
    // The live overlay among the colour receivers.
    std::unique_ptr<ColorReceiver> liveOverlayColors_;
    // A child of the main window, made on first use.
    QPointer<ColorAdjustmentController> colorAdjustmentController_;
    // Context of the connections to the window: they end with the controller.
    QObject windowConnections_;
    Scheduler::TimerId cameraSearchTimer_ = 0;
    std::thread thumbnailThread_;
    bool terminationPending_ = false;
    bool terminated_ = false;

    // Fields. Outlets of the main window. The camera's and the snapshot's fields are the camera
    // side's (camera().setUp(), camera().snapshots()), the live view's the window handling's,
    // the recording's the recording actions' and their recorders'.
    KelvarionMainWindow* kelvarionWindow = nullptr;
    // Quit.
    std::uint64_t numberOfMeasurementWindowsOpened = 0;
    bool closingMeasurementWindowsTerminateLater = false;
    // Camera search.
    std::uint8_t numberOfConnectedOrvaKests = 0;
    // Measurement and calibration.
    bool autoOpenMagnifyingGlassWindow = true;
    // Library previews (the previews' own, for menu validation).
    bool previewingImageClip = false;
    bool previewingMovieClip = false;
};

} // namespace kelvarion

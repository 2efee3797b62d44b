#pragma once

// Every notification name and fixed dictionary key the application exchanges, spelled exactly as
// stored files and observers expect them. Add new keys to the section of their subsystem.

namespace kelvarion::names {

// Notifications
inline constexpr char kReleaseMeasurementWindow[] = "Release Measurement Window Notification";
inline constexpr char kReleaseThisWindow[] = "Release This Window Notification";
inline constexpr char kUpdateMeasurementData[] = "Update Measurement Data Notification";
inline constexpr char kCalibration[] = "Calibration Notification";
inline constexpr char kOpenMeasurementTextComment[] = "Open Measurement Text Comment Notification";
inline constexpr char kMeasurementTextCommentTextField[] =
    "Measurement Text Comment TextField Notification";
inline constexpr char kRequestSnapshot[] = "Request Snapshot Notification";
inline constexpr char kExitFullScreen[] = "Exit Full Screen Notification";
inline constexpr char kStopRecordingMovie[] = "Stop Recording Movie Notification";
inline constexpr char kImageCaptured[] = "Kelvarion Image Captured Notification";
inline constexpr char kMovieStatus[] = "Kelvarion Movie Status Notification";
inline constexpr char kStartRecordingRealTime[] = "Kelvarion Start Recording Real-time Notification";
inline constexpr char kStartRecordingTimeLapse[] =
    "Kelvarion Start Recording Time-lapse Notification";
inline constexpr char kUserApprovedCameraUsage[] = "Kelvarion User Approved Camera Usage";
inline constexpr char kVexLedController[] = "VEX LED Controller Notification";
inline constexpr char kDeleteSelectedClips[] = "Delete Selected Clips Notification";
inline constexpr char kPreviewClip[] = "Preview Clip Notification";
inline constexpr char kContextualMenuAction[] = "Contextual Menu Action Notification";
inline constexpr char kChangedPictureMovieLocation[] = "Changed Picture Movie Location Notification";

// USB device record (camera discovery)
inline constexpr char kQeltVendorID[] = "QeltVendorID";
inline constexpr char kQeltProductID[] = "QeltProductID";
inline constexpr char kQeltUSBLocationID[] = "QeltUSBLocationID";
inline constexpr char kQeltUSBProductName[] = "QeltUSBProductName";

// Lighting settings
inline constexpr char kLEDMode[] = "LEDMode";
inline constexpr char kLEDBrightness[] = "LEDBrightness";
inline constexpr char kVEXAction[] = "VEXAction";
inline constexpr char kLEDValue[] = "LEDValue";
inline constexpr char kLEDABrightness[] = "LEDABrightness";
inline constexpr char kLEDBBrightness[] = "LEDBBrightness";
inline constexpr char kQuadrantXOR[] = "QuadrantXOR";
inline constexpr char kAxialBrightness[] = "AxialBrightness";
inline constexpr char kConnectedDevice[] = "ConnectedDevice";

// Video format
inline constexpr char kVideoFormatIndex[] = "VideoFormatIndex";
inline constexpr char kResolutionWidth[] = "ResolutionWidth";
inline constexpr char kResolutionHeight[] = "ResolutionHeight";
inline constexpr char kVideoCompression[] = "VideoCompression";
inline constexpr char kVideoFps[] = "VideoFps";
inline constexpr char kCompressionMJPEG[] = "MJPEG";
inline constexpr char kCompressionYUV[] = "YUV";

// Movie status and recording
inline constexpr char kMovieAction[] = "MovieAction";

// Library and grids
inline constexpr char kCellAction[] = "CellAction";
inline constexpr char kCellTitle[] = "CellTitle";
inline constexpr char kMoveToAlbum[] = "MoveToAlbum";
inline constexpr char kImageClips[] = "imageClips";
inline constexpr char kMovieClips[] = "movieClips";
inline constexpr char kChangePictures[] = "changePictures";
inline constexpr char kChangeMovies[] = "changeMovies";

// Measurement and calibration
inline constexpr char kMeasurementAction[] = "MeasurementAction";
inline constexpr char kCommentTextFieldAction[] = "CommentTextFieldAction";
inline constexpr char kAddTextEntryComment[] = "AddTextEntryComment";
inline constexpr char kRemoveTextEntryComment[] = "RemoveTextEntryComment";
inline constexpr char kMeasurementController[] = "MeasurementController";
inline constexpr char kCalibrationTitle[] = "CalibrationTitle";
inline constexpr char kCalibrationAdjustedMag[] = "CalibrationAdjustedMag";
inline constexpr char kCancelCalibration[] = "CancelCalibration";

// Window-closed tags of "Release This Window Notification"
inline constexpr char kTagSetColorsUpdated[] = "setcolors-updated";
inline constexpr char kTagSetColorsNoUpdate[] = "setcolors-noupdate";
inline constexpr char kTagCalibrationClosed[] = "calibration-closed";
inline constexpr char kTagMagnifyingGlassClosed[] = "magnifyingGlass-closed";
inline constexpr char kTagShareEmailImagesClosed[] = "shareEmailImages-closed";
inline constexpr char kTagSaveAsPanelClosed[] = "saveAsPanel-closed";
inline constexpr char kTagMoviePreviewClosed[] = "moviePreview-closed";
inline constexpr char kTagLiveOverlayOpenFormat[] = "liveOverlayMeasurement-open_%d";
inline constexpr char kTagLiveOverlayRefreshFormat[] = "liveOverlayMeasurement-refresh_%d";
inline constexpr char kTagLiveOverlayClosedFormat[] = "liveOverlayMeasurement-closed_%d";

} // namespace kelvarion::names

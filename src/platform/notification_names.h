/*
 * Holds the strings by which parts of the application find each other: names to post and observe,
 * keys and values for the objects sent with them, and keys and file names of stored data.
 * NotificationCenter::post() compares names as whole, case-sensitive strings, so a wrong letter
 * typed by hand neither fails to compile nor reports an error; the observer is simply not called.
 * A map key in another spelling likewise finds nothing. The constants are inline, so many sources
 * can include the header and share one definition. Preference keys sit in the nested namespace
 * pref.
 */
#pragma once

// Every notification name and fixed dictionary key the application exchanges, spelled exactly as
// stored files and observers expect them. Add new keys to the section of their subsystem.

namespace kelvarion::names {

// Notifications
inline constexpr char kReleaseMeasurementWindow[] = "Release Measurement Window Notification";
// The window-closed tags at the end of this namespace travel with this name, so an observer has to
// read the tag to learn which window is meant.
inline constexpr char kReleaseThisWindow[] = "Release This Window Notification";
inline constexpr char kUpdateMeasurementData[] = "Update Measurement Data Notification";
inline constexpr char kCalibration[] = "Calibration Notification";
inline constexpr char kOpenMeasurementTextComment[] = "Open Measurement Text Comment Notification";
// The name above with "TextField" added. Names are matched whole and not by prefix, so an observer
// of one does not receive the other.
inline constexpr char kMeasurementTextCommentTextField[] =
    "Measurement Text Comment TextField Notification";
inline constexpr char kRequestSnapshot[] = "Request Snapshot Notification";
inline constexpr char kExitFullScreen[] = "Exit Full Screen Notification";
inline constexpr char kStopRecordingMovie[] = "Stop Recording Movie Notification";
// The word "Kelvarion" belongs to the string here but does not show in the identifier, so the text
// cannot be worked out from the constant's name.
inline constexpr char kImageCaptured[] = "Kelvarion Image Captured Notification";
inline constexpr char kMovieStatus[] = "Kelvarion Movie Status Notification";
// Spelled "Real-time" here, "Realtime" in kRecordingRealtimeMovie and "RealTime" in
// kRealTimeMovie, so none of the three can be built from another.
inline constexpr char kStartRecordingRealTime[] =
    "Kelvarion Start Recording Real-time Notification";
inline constexpr char kStartRecordingTimeLapse[] =
    "Kelvarion Start Recording Time-lapse Notification";
// Has no "Notification" at its end, unlike the other names in this section, so that suffix cannot
// be added by rule.
inline constexpr char kUserApprovedCameraUsage[] = "Kelvarion User Approved Camera Usage";
inline constexpr char kVexLedController[] = "VEX LED Controller Notification";
inline constexpr char kDeleteSelectedClips[] = "Delete Selected Clips Notification";
inline constexpr char kPreviewClip[] = "Preview Clip Notification";
inline constexpr char kContextualMenuAction[] = "Contextual Menu Action Notification";
inline constexpr char kChangedPictureMovieLocation[] =
    "Changed Picture Movie Location Notification";

// USB device record (camera discovery)
inline constexpr char kQeltVendorID[] = "QeltVendorID";
// Not the same key as kProductID, "ProductID", of the library records: a lookup with one misses a
// value stored under the other.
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
// The values of "VEXAction": what the lighting window changed.
inline constexpr char kActionLedQuadrant[] = "ledQuadrant";
// The value "ledQuadrant" is also the start of this one, so a prefix test would take the two for
// the same action. Compare whole strings.
inline constexpr char kActionLedQuadrantEVex[] = "ledQuadrant_eVex";
inline constexpr char kActionLedBrightness[] = "ledBrightness";
// Joined with a hyphen, while the quadrant and initializing values use an underscore, so the eVex
// form of a value cannot be made by appending one fixed suffix.
inline constexpr char kActionLedBrightnessEVex[] = "ledBrightness-eVex";
// Differs from the key kLEDABrightness only in the case of its first letters, "ledA" against
// "LEDA", so a comparison that ignores case would mix up value and key.
inline constexpr char kActionLedABrightness[] = "ledABrightness";
inline constexpr char kActionLedBBrightness[] = "ledBBrightness";
inline constexpr char kActionAxialBrightness[] = "axialBrightness";
inline constexpr char kActionInitializing[] = "initializing";
inline constexpr char kActionInitializingEVex[] = "initializing_eVex";

// Video format
inline constexpr char kVideoFormatIndex[] = "VideoFormatIndex";
inline constexpr char kResolutionWidth[] = "ResolutionWidth";
inline constexpr char kResolutionHeight[] = "ResolutionHeight";
// A different key from the preference pref::kMovieCompression, whose text is "MovieCompression".
inline constexpr char kVideoCompression[] = "VideoCompression";
inline constexpr char kVideoFps[] = "VideoFps";
inline constexpr char kCompressionMJPEG[] = "MJPEG";
inline constexpr char kCompressionYUV[] = "YUV";

// Capture devices and sessions (posted by the capture layer, observed by the capture controller)
inline constexpr char kCaptureSessionRuntimeError[] = "Capture Session Runtime Error Notification";
inline constexpr char kCaptureSessionDidStartRunning[] =
    "Capture Session Did Start Running Notification";
inline constexpr char kCaptureSessionDidStopRunning[] =
    "Capture Session Did Stop Running Notification";
inline constexpr char kCaptureDeviceWasConnected[] = "Capture Device Was Connected Notification";
inline constexpr char kCaptureDeviceWasDisconnected[] =
    "Capture Device Was Disconnected Notification";

// Live view: the "CellAction" of its close button in replace-picture mode
inline constexpr char kCancelReplacePictureMode[] = "CancelReplacePictureMode";

// Movie status and recording
inline constexpr char kMovieAction[] = "MovieAction";
inline constexpr char kMovieChannel[] = "MovieChannel";
inline constexpr char kRecordingRealtimeMovie[] = "RecordingRealtimeMovie";
inline constexpr char kUpdateMovieFrameCount[] = "UpdateMovieFrameCount";
inline constexpr char kCreateMovieThumbnail[] = "CreateMovieThumbnail";
// A recording ended without a finished movie, or ended early; carries "MovieFailureText" and,
// when what was written is kept as a playable movie, "MovieFilename".
inline constexpr char kRecordingFailed[] = "RecordingFailed";
inline constexpr char kMovieFailureText[] = "MovieFailureText";
// "UpdateMovieFrameCount" ends in this text and "MovieTotalFrameCount" has a word more in its
// middle. They are three separate strings, and a search for part of one can hit another.
inline constexpr char kMovieFrameCount[] = "MovieFrameCount";
inline constexpr char kMovieType[] = "MovieType";
inline constexpr char kRealTimeMovie[] = "RealTimeMovie";
inline constexpr char kTimeLapseMovie[] = "TimeLapseMovie";
inline constexpr char kMovieTotalFrameCount[] = "MovieTotalFrameCount";
// Beside "MovieFilename" in "CreateMovieThumbnail" and "RecordingFailed": the full path the movie
// was written to, which a change of the movies folder during the recording does not move.
inline constexpr char kMoviePath[] = "MoviePath";
// In "RecordingFailed" with a kept movie: its length in seconds.
inline constexpr char kMovieKeptSeconds[] = "MovieKeptSeconds";
inline constexpr char kFirstFrameImage[] = "FirstFrameImage";
// Start dictionaries of the two recordings ("MovieFilename" is in the library section).
inline constexpr char kMovieFolder[] = "MovieFolder";
inline constexpr char kSecondsToRecord[] = "SecondsToRecord";
inline constexpr char kTimeLimitRecording[] = "TimeLimitRecording";
inline constexpr char kRecordFrameRate[] = "RecordFrameRate";
// Also the beginning of "RecordFrameRate", "RecordingFailed" and "RecordingRealtimeMovie", so it
// has to be matched whole.
inline constexpr char kRecord[] = "Record";
inline constexpr char kFrameCaptureInterval[] = "FrameCaptureInterval";
inline constexpr char kNumberOfFramesToCapture[] = "NumberOfFramesToCapture";
inline constexpr char kPlaybackFrameRate[] = "PlaybackFrameRate";

// Library and grids
inline constexpr char kCellAction[] = "CellAction";
inline constexpr char kCellTitle[] = "CellTitle";
inline constexpr char kMoveToAlbum[] = "MoveToAlbum";
// This key and the next three begin with a small letter, unlike the others in this section. Map
// lookups respect case, so "ImageClips" would find nothing.
inline constexpr char kImageClips[] = "imageClips";
inline constexpr char kMovieClips[] = "movieClips";
inline constexpr char kChangePictures[] = "changePictures";
inline constexpr char kChangeMovies[] = "changeMovies";

// Library files and their records
inline constexpr char kImageLibraryFileName[] = "OrvaKestImageLibrary.xml";
// The name of a file, whereas kMovieFilename below is a key inside a record. The identifiers are
// easy to confuse: "FileName" here, "Filename" there.
inline constexpr char kMovieLibraryFileName[] = "OrvaKestMovieLibrary.xml";
inline constexpr char kImageFilename[] = "ImageFilename";
inline constexpr char kTimeStamp[] = "TimeStamp";
// Asking for the corrected spelling would find no value in a file that holds this one.
inline constexpr char kDigtalZoom[] = "DigtalZoom"; // spelled so in stored files
inline constexpr char kMagnification[] = "Magnification";
inline constexpr char kProductID[] = "ProductID";
inline constexpr char kTextComment[] = "TextComment";
inline constexpr char kDeviceSerialNumber[] = "DeviceSerialNumber";
// Serves the stored records as well as the messages about recordings and their start dictionaries,
// so a change to this text touches files on disk and running messages together.
inline constexpr char kMovieFilename[] = "MovieFilename";

// Measurement and calibration
inline constexpr char kMeasurementAction[] = "MeasurementAction";
inline constexpr char kCommentTextFieldAction[] = "CommentTextFieldAction";
inline constexpr char kAddTextEntryComment[] = "AddTextEntryComment";
inline constexpr char kRemoveTextEntryComment[] = "RemoveTextEntryComment";
inline constexpr char kMeasurementController[] = "MeasurementController";
inline constexpr char kCalibrationTitle[] = "CalibrationTitle";
inline constexpr char kCalibrationAdjustedMag[] = "CalibrationAdjustedMag";
inline constexpr char kCancelCalibration[] = "CancelCalibration";
// "Update Measurement Data Notification": its actions and their keys.
inline constexpr char kUpdateTextComent[] = "UpdateTextComent"; // spelled so by its posters
inline constexpr char kUpdateMagnificationLevel[] = "UpdateMagnificationLevel";
inline constexpr char kOpenCalibrationManager[] = "OpenCalibrationManager";
inline constexpr char kUpdateCalibrationUnits[] = "UpdateCalibrationUnits";
inline constexpr char kUpdateThumbnail[] = "UpdateThumbnail";
inline constexpr char kUpdateMagnifyingGlassContent[] = "UpdateMagnifyingGlassContent";
// Neither kUpdateMagnificationLevel, which lacks "Live", nor the preference
// pref::kLiveMagnificationLevel, which lacks "Update".
inline constexpr char kUpdateLiveMagnificationLevel[] = "UpdateLiveMagnificationLevel";
inline constexpr char kMeasurementFilename[] = "MeasurementFilename";
inline constexpr char kMeasurementCommentData[] = "MeasurementCommentData";
inline constexpr char kMeasurementMagData[] = "MeasurementMagData";
inline constexpr char kMeasurementUnits[] = "MeasurementUnits";
// A key of its own beside kMeasurementFilename, so one dictionary can carry both file names
// without one replacing the other.
inline constexpr char kMeasurementThumbnailFilename[] = "MeasurementThumbnailFilename";
inline constexpr char kMagnifyingGlassViewID[] = "MagnifyingGlassViewID";
inline constexpr char kWindowDeviceNumber[] = "WindowDeviceNumber";
// The one key of the "LiveMagnificationLevel" preference.
inline constexpr char kMagLevelPIDFirstDevice[] = "MagLevelPID_1";

// Window-closed tags of "Release This Window Notification"
inline constexpr char kTagSetColorsUpdated[] = "setcolors-updated";
// Shares "setcolors-" with the tag above, so an observer that needs to tell the two apart must
// read the part after the hyphen.
inline constexpr char kTagSetColorsNoUpdate[] = "setcolors-noupdate";
inline constexpr char kTagCalibrationClosed[] = "calibration-closed";
inline constexpr char kTagMagnifyingGlassClosed[] = "magnifyingGlass-closed";
inline constexpr char kTagShareEmailImagesClosed[] = "shareEmailImages-closed";
inline constexpr char kTagSaveAsPanelClosed[] = "saveAsPanel-closed";
inline constexpr char kTagMoviePreviewClosed[] = "moviePreview-closed";
// A printf-style pattern and not a finished tag: the number replaces %d first, so 2 gives
// "liveOverlayMeasurement-open_2". Poster and observer must fill in the same number, or their
// strings will not match.
inline constexpr char kTagLiveOverlayOpenFormat[] = "liveOverlayMeasurement-open_%d";
inline constexpr char kTagLiveOverlayRefreshFormat[] = "liveOverlayMeasurement-refresh_%d";
// The three patterns differ only in the word between hyphen and underscore. What follows the last
// underscore is the number, so "liveOverlayMeasurement-closed_12" yields 12.
inline constexpr char kTagLiveOverlayClosedFormat[] = "liveOverlayMeasurement-closed_%d";

} // namespace kelvarion::names

// Preference keys of the settings store.
namespace kelvarion::names::pref {
// Renaming a constant in this namespace affects source code alone, but changing its text hides the
// value already saved under the old text, as if it had never been set.
inline constexpr char kSnapshotSound[] = "SnapshotSound";
inline constexpr char kNativeResolutionWarning[] = "NativeResolutionWarning";
inline constexpr char kFirstTime[] = "FirstTime";
inline constexpr char kCheckForAutoUpdates[] = "CheckForAutoUpdates";
inline constexpr char kFontName[] = "FontName";
inline constexpr char kTextLabelColor[] = "TextLabelColor";
inline constexpr char kTimeStampColor[] = "TimeStampColor";
inline constexpr char kLiveTimeStampColor[] = "LiveTimeStampColor";
inline constexpr char kDrawingToolsColor[] = "DrawingToolsColor";
inline constexpr char kMeasurementToolsColor[] = "MeasurementToolsColor";
inline constexpr char kMeasurementTextColor[] = "MeasurementTextColor";
inline constexpr char kGridLineColor[] = "GridLineColor";
inline constexpr char kMovieQuality[] = "MovieQuality";
inline constexpr char kMovieCompression[] = "MovieCompression";
inline constexpr char kSnapKeySetting[] = "SnapKeySetting";
inline constexpr char kStreamingVideoFormat[] = "StreamingVideoFormat";
inline constexpr char kImageSaveAsFormat[] = "ImageSaveAsFormat";
inline constexpr char kLastLEDState[] = "LastLEDState";
// Written "Timestamp" here but "TimeStamp" in kTimeStampColor, kLiveTimeStampColor and the record
// key kTimeStamp. Making them alike would lose touch with stored values.
inline constexpr char kActivateTimestamp[] = "ActivateTimestamp";
inline constexpr char kFilesMovedToDefault[] = "FilesMovedToDefault";
// This text is also the end of "ImageUploadDirectory", and "ImageUploadRootDirectory" is a third
// key. They are separate settings, so each is looked up by its whole name.
inline constexpr char kUploadDirectory[] = "UploadDirectory";
inline constexpr char kImageUploadRootDirectory[] = "ImageUploadRootDirectory";
inline constexpr char kImageUploadDirectory[] = "ImageUploadDirectory";
inline constexpr char kPicturesAlbumName[] = "PicturesAlbumName";
inline constexpr char kCalibrationSettings[] = "CalibrationSettings";
inline constexpr char kResolutionSettings[] = "ResolutionSettings";
inline constexpr char kVexSettings[] = "VexSettings";
// Holds a dictionary and not a plain number: the level lies one step further in, under
// kMagLevelPIDFirstDevice, so reading it takes two lookups.
inline constexpr char kLiveMagnificationLevel[] = "LiveMagnificationLevel";
} // namespace kelvarion::names::pref

#pragma once

#include "platform/notification_center.h"
#include "recording/real_time_video_controller.h"
#include "recording/time_lapse_controller.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>

class QDialog;

namespace kelvarion {

class MovieRecording;
class RecordingHost;
class Scheduler;

// The application controller's recording operations: the two sheets, the start from the camera
// button, the manual stop, and the handling of "Kelvarion Movie Status Notification" (status
// texts, the finished movie's thumbnail, grid cell and library record). The recording state
// (processState().movieRecording and recordingMode) is set before a start is posted and cleared
// by the one status that ends each recording, success or failure. It asks its host for the main
// window and the movie library, and tells the status line, warnings and movie grid with its
// signals. Thread: main (status posted on other threads is handled on the main thread).
class RecordingActions : public QObject {
    Q_OBJECT
public:
    using SheetRunner = std::function<void(QDialog&)>;

    RecordingActions(RecordingHost& host, Scheduler& scheduler);
    ~RecordingActions() override;
    RecordingActions(const RecordingActions&) = delete;
    RecordingActions& operator=(const RecordingActions&) = delete;

    // The capture controller's recordings, or null while there is none.
    using RecorderProvider = std::function<MovieRecording*()>;
    void setRecorderProvider(RecorderProvider provider) { recorderProvider_ = std::move(provider); }
    // Runs a sheet to its end; by default as a window-modal dialog of the main window. The
    // scheduler's modal session is on meanwhile, so default-mode timers wait.
    void setSheetRunner(SheetRunner runner) { sheetRunner_ = std::move(runner); }

    void showRealTimeVideoWindowForFirstVideo();
    void automaticallyStartRealTimeForFirstVideo();
    void showTimeLapseWindowForFirstVideo();
    void manuallyStopRecording();
    // Quitting: ends a running recording and handles its movie before the process ends.
    void finishRecordingBeforeQuit();

    // Handler of "Kelvarion Movie Status Notification", on any thread: handled at once on the
    // main thread, else queued there without waiting (the poster needs nothing back).
    void movieStatusUpdate(const Notification& notification);
    void setRealTimeMovieRecordingMessage(const QVariantMap& status);
    void updateTimeLapseFirstMovieFrameCount(const QVariantMap& status);
    void addMovieSaveThumbnail(const QVariantMap& status);
    void movieRecordingFailed(const QVariantMap& status);

    RealTimeVideoController* realTimeVideoController() const { return realTime_.data(); }
    TimeLapseController* timeLapseController() const { return timeLapse_.data(); }

signals:
    // The main window's status text.
    void statusTextChanged(const QString& text);
    // A "Warning" sheet with one "OK" button on the main window is due.
    void warningDue(const QString& text);
    // A finished movie's cell for the movie grid ({"MovieFilename": full path,
    // "FirstFrameImage": QImage}), which then selects its last cell; its record follows.
    void movieAdded(const QVariantMap& movie);

private:
    void runSheet(QDialog& sheet);
    void beginRecording(int mode, const char* notification, const QVariantMap& settings);
    void endRecordingState();
    // The real-time sheet, made on first use; both real-time starts go through its handler.
    void ensureRealTimeController();
    // Thumbnail, grid cell and record of the movie a status names; false when the movie cannot be
    // read.
    bool addFinishedMovie(const QVariantMap& status);

    RecordingHost& host_;
    Scheduler& scheduler_;
    MovieRecording* recorder() const { return recorderProvider_ ? recorderProvider_() : nullptr; }

    RecorderProvider recorderProvider_;
    SheetRunner sheetRunner_;
    // Children of the main window, made on first use.
    QPointer<RealTimeVideoController> realTime_;
    QPointer<TimeLapseController> timeLapse_;
};

} // namespace kelvarion

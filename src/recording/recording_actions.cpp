/*
 * Starts and stops movie recordings for the application and turns the status notifications they
 * post into status texts, warnings, grid cells and library records. A start comes from a sheet's
 * start handler or from the automatic start, and passes through beginRecording, which marks the
 * shared process state and posts the notification. The outcome comes back through
 * movieStatusUpdate, which picks a handler by the action name and runs it on the main thread. The
 * two handlers for a recording's end clear the state before they touch the movie.
 */
#include "recording/recording_actions.h"

#include "platform/main_thread.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/scheduler.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"
#include "recording/movie_recording.h"
#include "recording/movie_thumbnail.h"
#include "recording/real_time_video_controller.h"
#include "recording/recording_host.h"
#include "recording/recording_settings.h"
#include "recording/time_lapse_controller.h"

#include <QDialog>
#include <QDir>

namespace kelvarion {

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

QUrl moviesFolderUrl() {
    return QUrl::fromLocalFile(processState().moviesFolder.get());
}

} // namespace

RecordingActions::RecordingActions(RecordingHost& host, Scheduler& scheduler)
    : host_(host)
    , scheduler_(scheduler)
    , sheetRunner_([](QDialog& sheet) {
        sheet.setWindowModality(Qt::WindowModal);
        sheet.exec();
    }) {
}

RecordingActions::~RecordingActions() {
    // The start handlers capture this, so the sheets must not outlive it. If the main window has
    // already destroyed its children, the QPointers are null and the deletes do nothing.
    delete realTime_.data();
    delete timeLapse_.data();
}

void RecordingActions::runSheet(QDialog& sheet) {
    // The earlier value is put back afterwards, so a sheet run inside another modal session does
    // not end that session.
    const bool wasModal = scheduler_.modalSessionActive();
    scheduler_.setModalSessionActive(true);
    sheetRunner_(sheet);
    scheduler_.setModalSessionActive(wasModal);
}

void RecordingActions::beginRecording(int mode, const char* notification,
                                      const QVariantMap& settings) {
    // Set before the start goes out: a failure reported during the start must find it set.
    ProcessState& state = processState();
    state.recordingMode = mode;
    state.movieRecording = true;
    NotificationCenter::defaultCenter().post(key(notification), settings);
    // A failure handled during the post has already cleared movieRecording, and nothing is left to
    // do. If the flag is still set but no recorder is recording, no ending status can be expected,
    // so the state is reset here; otherwise the guards on movieRecording would refuse later
    // starts.
    MovieRecording* recording = recorder();
    if (state.movieRecording && !(recording && recording->isRecording())) {
        systemLogFormat("The recording did not start");
        endRecordingState();
    }
}

void RecordingActions::endRecordingState() {
    ProcessState& state = processState();
    state.movieRecording = false;
    state.recordingMode = 0;
}

// The QPointer becomes null if the main window deletes the sheet, so the next call builds a new
// one and sets its start handler again.
void RecordingActions::ensureRealTimeController() {
    if (!realTime_) {
        realTime_ = new RealTimeVideoController(host_.mainWindow());
        realTime_->setStartHandler([this](const QVariantMap& settings) {
            beginRecording(2, names::kStartRecordingRealTime, settings);
        });
    }
}

void RecordingActions::showRealTimeVideoWindowForFirstVideo() {
    if (processState().movieRecording)
        return;
    ensureRealTimeController();
    // Set on each showing, because the movies folder can change while the sheet object is kept.
    realTime_->setMovieFolder(moviesFolderUrl());
    runSheet(*realTime_);
}

void RecordingActions::automaticallyStartRealTimeForFirstVideo() {
    if (processState().movieRecording)
        return;
    // The sheet is not shown here, but its frameRate() supplies the rate: 15 until a start from
    // the sheet has stored another.
    ensureRealTimeController();
    RealTimeStartSettings settings;
    settings.movieFolder = moviesFolderUrl();
    // With the limit on, 9999 seconds gives a stop timer of 9,999,000 ms, about 2 hours 47
    // minutes.
    settings.secondsToRecord = 9999.0f;
    settings.timeLimitRecording = 1;
    settings.recordFrameRate = realTime_->frameRate();
    settings.record = true;
    beginRecording(2, names::kStartRecordingRealTime, settings.toMap());
}

void RecordingActions::showTimeLapseWindowForFirstVideo() {
    if (processState().movieRecording)
        return;
    if (!timeLapse_) {
        timeLapse_ = new TimeLapseController(host_.mainWindow());
        timeLapse_->setStartHandler([this](const QVariantMap& settings) {
            beginRecording(1, names::kStartRecordingTimeLapse, settings);
        });
    }
    timeLapse_->setMovieFolder(moviesFolderUrl());
    timeLapse_->getFramesToCapture();
    runSheet(*timeLapse_);
}

void RecordingActions::manuallyStopRecording() {
    ProcessState& state = processState();
    MovieRecording* recording = recorder();
    if (recording == nullptr) {
        // Nothing can be recording without a capture controller.
        if (state.movieRecording)
            endRecordingState();
        return;
    }
    // The mode is the one beginRecording set: 2 for real-time, 1 for time-lapse. The state stays
    // set here; the status that ends the recording clears it.
    switch (state.recordingMode) {
    case 2:
        recording->realTime().stopRecordingNow();
        break;
    case 1:
        // The flag goes first, so that the capture call after it already sees the manual stop.
        recording->timeLapse().setManuallyStopTimeLapseRecording(true);
        recording->timeLapse().captureNextTimeLapseFrame();
        break;
    default:
        break;
    }
}

void RecordingActions::finishRecordingBeforeQuit() {
    if (MovieRecording* recording = recorder())
        recording->finishBeforeQuit();
}

void RecordingActions::movieStatusUpdate(const Notification& notification) {
    const QVariantMap status = notification.object.toMap();
    const QString action = status.value(key(names::kMovieAction)).toString();
    void (RecordingActions::*handler)(const QVariantMap&) = nullptr;
    if (action == QLatin1String(names::kUpdateMovieFrameCount))
        handler = &RecordingActions::updateTimeLapseFirstMovieFrameCount;
    else if (action == QLatin1String(names::kCreateMovieThumbnail))
        handler = &RecordingActions::addMovieSaveThumbnail;
    else if (action == QLatin1String(names::kRecordingRealtimeMovie))
        handler = &RecordingActions::setRealTimeMovieRecordingMessage;
    else if (action == QLatin1String(names::kRecordingFailed))
        handler = &RecordingActions::movieRecordingFailed;
    // An unknown or absent action leaves the handler null and the notification is ignored.
    if (handler == nullptr)
        return;
    // On the main thread the handler must run before this returns, since beginRecording looks at
    // the state right after its post. From another thread the status is copied into the queued
    // call, because the notification may be gone by then.
    if (mainthread::isMainThread())
        (this->*handler)(status);
    else
        mainthread::runOnMain(this, [this, handler, status] { (this->*handler)(status); });
}

void RecordingActions::setRealTimeMovieRecordingMessage(const QVariantMap& status) {
    processState().recordingMode = 2;
    // Zero seconds means no limit, matching what the sheet sends when its checkbox is off.
    const bool limited = status.value(key(names::kSecondsToRecord)).toFloat() != 0.0f;
    emit statusTextChanged(
        localizedFormat(limited ? QStringLiteral("Recording real time movie")
                                : QStringLiteral("Recording real time movie no time limit"),
                        0u));
}

void RecordingActions::updateTimeLapseFirstMovieFrameCount(const QVariantMap& status) {
    emit statusTextChanged(
        localizedFormat(QStringLiteral("Recording time lapse movie"),
                        status.value(key(names::kMovieFrameCount)).toInt(),
                        status.value(key(names::kNumberOfFramesToCapture)).toInt()));
}

bool RecordingActions::addFinishedMovie(const QVariantMap& status) {
    const QString movieFilename = status.value(key(names::kMovieFilename)).toString();
    // Where the writer wrote it: the movies folder may have changed since the recording began.
    QString moviePath = status.value(key(names::kMoviePath)).toString();
    if (moviePath.isEmpty())
        moviePath = QDir(processState().moviesFolder.get())
                        .filePath(movieFilename + QStringLiteral(".mov"));
    const QString thumbnailPath = MovieThumbnail::thumbnailPathFor(moviePath);
    // Reading the first frame also serves as the test that the movie can be opened. If it fails,
    // no cell and no record are made, and the caller learns it from the false result.
    const std::optional<QImage> picture =
        MovieThumbnail::firstFrame(moviePath, MovieThumbnail::kThumbnailSize);
    if (!picture) {
        systemLogFormat("Could not open the movie %@", moviePath);
        const QString text = localizedFormat(QStringLiteral("Movie not readable"), moviePath);
        emit statusTextChanged(text);
        emit warningDue(text);
        return false;
    }
    // A thumbnail that cannot be written costs the movie its grid cell but not its library record,
    // and the result is still true. When both are made, the cell comes before the record.
    if (!MovieThumbnail::writePng(*picture, thumbnailPath)) {
        systemLogFormat("Error creating thumbnail file %@", thumbnailPath);
    } else {
        emit movieAdded(
            {{key(names::kMovieFilename), moviePath}, {key(names::kFirstFrameImage), *picture}});
    }
    host_.addMovieData({moviePath, host_.firstOrvaKestUSBProductID(), QString()});
    return true;
}

void RecordingActions::addMovieSaveThumbnail(const QVariantMap& status) {
    // Cleared first, so that slots called by the signals below find no recording marked as
    // running, even when the movie turns out to be unreadable.
    endRecordingState();
    if (!addFinishedMovie(status))
        return;
    if (status.value(key(names::kMovieType)).toString() == QLatin1String(names::kTimeLapseMovie))
        emit statusTextChanged(
            localizedFormat(QStringLiteral("Recording Complete"),
                            status.value(key(names::kMovieTotalFrameCount)).toInt()));
    else
        emit statusTextChanged(localizedString(QStringLiteral("RealTime Recording Complete")));
}

void RecordingActions::movieRecordingFailed(const QVariantMap& status) {
    endRecordingState();
    QString text = status.value(key(names::kMovieFailureText)).toString();
    const QString kept = status.value(key(names::kMovieFilename)).toString();
    // A file name in a failure status means that part of the movie was kept. It is added like a
    // finished one, and the text then gives the cause and the kept length with one decimal, so
    // 12.34 seconds reads "12.3". If it cannot be read, the plain failure text stays.
    if (!kept.isEmpty() && addFinishedMovie(status))
        text = localizedFormat(
            QStringLiteral("Movie partly saved"), text,
            QString::number(status.value(key(names::kMovieKeptSeconds)).toDouble(), 'f', 1));
    emit statusTextChanged(text);
    emit warningDue(text);
}

} // namespace kelvarion

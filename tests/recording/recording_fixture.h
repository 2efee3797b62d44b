/*
 * Provides the fake surroundings in which the recording tests run: a host that collects what the
 * actions report, a camera that answers still requests on its own queue, and a fixture on virtual
 * time. A start notification travels through the default NotificationCenter to the MovieRecording;
 * its status notifications come back the same way, are stored and then handed to the actions,
 * which inform the host. Tests call makeRecording first, then advance the scheduler or feed
 * frames, and wait for processState to return to idle. Statuses and still requests are guarded by
 * mutexes, since several threads can be involved.
 */
#pragma once

#include "capture/serial_queue.h"
#include "library/movie_clips_data_manager.h"
#include "movie_test_support.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/process_state.h"
#include "platform/scheduler.h"
#include "recording/movie_recording.h"
#include "recording/recording_actions.h"
#include "recording/recording_host.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <vector>

namespace kelvarion::testing {

// The application controller's side: status texts, warnings, grid cells and the movie library.
class FakeRecordingHost final : public RecordingHost {
public:
    // The library works on this folder, so the fixtures create it before they build the host.
    explicit FakeRecordingHost(const QString& moviesFolder)
        : library(moviesFolder) {}

    QWidget* mainWindow() override { return nullptr; }
    void addMovieData(const MovieRecord& record) override {
        library.addNewMovieData(record.toArray());
    }
    // Matches the product ID that the end-to-end test gives its simulated camera.
    std::int32_t firstOrvaKestUSBProductID() const override { return 0x09e0; }
    // What the actions tell: the status line, the warning sheet, the grid's cell and selection.
    void listen(RecordingActions& actions) {
        // These connections have no receiver object, so they run directly in the emitting thread
        // and last as long as the actions. The host must therefore outlive the actions, which the
        // fixtures' teardown ensures.
        QObject::connect(&actions, &RecordingActions::statusTextChanged,
                         [this](const QString& text) { statusTexts.push_back(text); });
        QObject::connect(&actions, &RecordingActions::warningDue,
                         [this](const QString& text) { warnings.push_back(text); });
        QObject::connect(&actions, &RecordingActions::movieAdded, [this](const QVariantMap& movie) {
            cells.push_back(movie);
            ++selections;
        });
    }

    QString lastStatus() const { return statusTexts.empty() ? QString() : statusTexts.back(); }
    // Counts what the library holds in memory, and gives 0 when it has no list.
    int records() const {
        return library.movieClipsData() ? int(library.movieClipsData()->size()) : 0;
    }

    std::vector<QString> statusTexts;
    std::vector<QString> warnings;
    std::vector<QVariantMap> cells;
    int selections = 0;
    MovieClipsDataManager library;
};

// The camera's stills: each request is answered on a thread of its own, at once or when the test
// releases it.
class FakeStillCamera {
public:
    // The still is made at the time of the request, with the size and colours set then, and is
    // numbered from 0. Taking the number and queuing the answer under one lock keeps the answers
    // in request order.
    void request(RecordingContext::StillCompletion done) {
        std::lock_guard lock(mutex_);
        const int index = requests_++;
        auto still = makeStill(size, index, imageColor, jpegColor);
        if (hold) {
            // A held request already counts in requests(), and its answer keeps its own copies of
            // the callback and the picture.
            held_.push_back([done, still] { done(still); });
            return;
        }
        queue_.async([done, still] { done(still); });
    }
    // Answers the held requests now, on the camera's thread.
    void releaseHeld() {
        // Answers in the order of the requests. The hold flag is left as it is, so later requests
        // are held too until the test clears it.
        std::lock_guard lock(mutex_);
        for (auto& answer : held_)
            queue_.async(std::move(answer));
        held_.clear();
    }
    // The dropped requests are never answered but stay in the count.
    void dropHeld() {
        std::lock_guard lock(mutex_);
        held_.clear();
    }
    // Waits for queued answers only; a held one is not in the queue and does not block this.
    void waitUntilIdle() { queue_.waitUntilIdle(); }
    int requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    QSize size{320, 240};
    // The two colours can be set apart, so a test can tell from the movie whether the processed
    // image or the camera's JPEG was used.
    QColor imageColor{40, 160, 90};
    QColor jpegColor{40, 160, 90};
    bool hold = false;

private:
    mutable std::mutex mutex_;
    int requests_ = 0;
    std::deque<std::function<void()>> held_;
    SerialQueue queue_{QStringLiteral("test.StillCompletion")};
};

// Recordings of one camera with the application controller's recording actions over them, on
// virtual time, into a temporary movies folder whose name has spaces.
class RecordingTest : public ::testing::Test {
protected:
    RecordingTest() {
        processState().reset();
        moviesFolder = QDir(temporary.path()).filePath(QStringLiteral("My Movies"));
        QDir().mkpath(QDir(moviesFolder).filePath(QStringLiteral("tn")));
        processState().moviesFolder.set(moviesFolder);
        processState().movieThumbnailFolder.set(QDir(moviesFolder).filePath(QStringLiteral("tn")));
        host = std::make_unique<FakeRecordingHost>(moviesFolder);
    }
    // The observers call both the recording and the actions, so they go first. The actions go
    // next, because their provider reads the recording.
    ~RecordingTest() override {
        observers.clear();
        actions.reset();
        recording.reset();
        processState().reset();
    }

    // The recordings and the actions, with the start notifications routed as the capture
    // controller routes them.
    void makeRecording(std::function<void(RecordingContext&)> adjust = {}) {
        // The callbacks read the fixture's members when called, so a test may still change now,
        // frameSize or colorAdjustment later. Other settings must be changed through adjust, which
        // runs last and can override the defaults.
        RecordingContext context;
        context.scheduler = &scheduler;
        context.requestStill = [this](RecordingContext::StillCompletion done) {
            camera.request(std::move(done));
        };
        context.activeFormatSize = [this] {
            return frameSize;
        };
        context.colorAdjustmentInUse = [this] {
            return colorAdjustment;
        };
        context.now = [this] {
            return now;
        };
        context.outstandingStillsWait = std::chrono::milliseconds(2000);
        if (adjust)
            adjust(context);
        recording = std::make_unique<MovieRecording>(context);
        actions = std::make_unique<RecordingActions>(*host, scheduler);
        host->listen(*actions);
        actions->setRecorderProvider([this] { return recording.get(); });
        auto& center = NotificationCenter::defaultCenter();
        observers.emplace_back(
            center, QString::fromLatin1(names::kStartRecordingRealTime),
            [this](const Notification& n) { recording->setRecordingRealTime(n.object.toMap()); });
        observers.emplace_back(
            center, QString::fromLatin1(names::kStartRecordingTimeLapse),
            [this](const Notification& n) { recording->setRecordingTimeLapse(n.object.toMap()); });
        observers.emplace_back(center, QString::fromLatin1(names::kMovieStatus),
                               [this](const Notification& n) {
                                   {
                                       // The lock ends before the actions are called: std::mutex
                                       // is not recursive, and a handler that caused another
                                       // status would otherwise block on it.
                                       std::lock_guard lock(statusMutex);
                                       statuses.push_back(n.object.toMap());
                                   }
                                   actions->movieStatusUpdate(n);
                               });
    }

    // Hands frames to the recording as the capture thread does, each written before the next.
    void feedFrames(int count, std::int64_t firstUs = 0) {
        // Frames lie 33333 microseconds apart, about 30 a second. To continue an earlier call's
        // times, pass framesFed * 33333: after 4 frames that is 133332. A failed wait leaves only
        // this function, not the calling test.
        for (int i = 0; i < count; ++i) {
            recording->processSampleBuffer(
                makeFrame(frameSize, framesFed, firstUs + std::int64_t(i) * 33333));
            ++framesFed;
            ASSERT_TRUE(runEventsUntil(
                [&] { return recording->realTime().movieWriter().framesQueued() == 0; }));
        }
    }

    // Returns copies in order of arrival, so the result stays valid while further statuses come
    // in.
    std::vector<QVariantMap> statusesWith(const char* action) {
        std::lock_guard lock(statusMutex);
        std::vector<QVariantMap> found;
        for (const QVariantMap& s : statuses)
            if (s.value(QString::fromLatin1(names::kMovieAction)).toString() ==
                QLatin1String(action))
                found.push_back(s);
        return found;
    }
    bool idle() const {
        return !processState().movieRecording && processState().recordingMode == 0;
    }
    bool waitUntilIdle() {
        return runEventsUntil([this] { return idle(); });
    }
    QString moviePath(const QString& base) const {
        return QDir(moviesFolder).filePath(base + QStringLiteral(".mov"));
    }
    QString thumbnailPath(const QString& base) const {
        return QDir(moviesFolder).filePath(QStringLiteral("tn/") + base + QStringLiteral(".png"));
    }

    QTemporaryDir temporary;
    QString moviesFolder;
    // Declared before the recording and the actions, which use it, so it is destroyed after them.
    VirtualScheduler scheduler;
    FakeStillCamera camera;
    QSize frameSize{320, 240};
    bool colorAdjustment = false;
    // This moment gives the movie name 20250301_093000250, milliseconds included.
    QDateTime now{QDate(2025, 3, 1), QTime(9, 30, 0, 250)};
    int framesFed = 0;
    std::unique_ptr<FakeRecordingHost> host;
    std::unique_ptr<MovieRecording> recording;
    std::unique_ptr<RecordingActions> actions;
    std::vector<ObserverRegistration> observers;
    std::mutex statusMutex;
    std::vector<QVariantMap> statuses;
};

// Declared after the class, so the bodies above cannot see it and spell the conversion out.
inline QString key(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace kelvarion::testing

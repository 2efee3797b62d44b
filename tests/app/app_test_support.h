#pragma once

#include "app/measurement_windows.h"
#include "platform/main_thread.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/pauser.h"
#include "platform/process_state.h"
#include "support/scoped_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace kelvarion::test {

using kelvarion::testing::ScopedEnv;

// A fresh user account: home, configuration and runtime folders of its own, no XDG user-dirs
// file (so the Pictures and Videos folders are home/Pictures and home/Videos), and a fresh
// process state.
class TemporaryHomeTest : public ::testing::Test {
protected:
    TemporaryHomeTest() {
        processState().reset();
        mainthread::resetQuitting();
    }
    ~TemporaryHomeTest() override {
        processState().reset();
        mainthread::resetQuitting();
    }
    QString homePath(const QString& relative = {}) const {
        return relative.isEmpty() ? home_.path() : home_.path() + '/' + relative;
    }

    QTemporaryDir home_;
    QTemporaryDir config_;
    QTemporaryDir runtime_;
    ScopedEnv homeEnv_{"HOME", QFile::encodeName(home_.path())};
    ScopedEnv configEnv_{"XDG_CONFIG_HOME", QFile::encodeName(config_.path())};
    ScopedEnv runtimeEnv_{"XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path())};
};

// Pauses recorded instead of slept.
class RecordingPauser final : public Pauser {
public:
    void pause(std::chrono::microseconds duration) override { pauses.push_back(duration); }
    std::vector<std::chrono::microseconds> pauses;
};

// Measurement windows as plain objects; a window with unsaved changes stays open when asked to
// close. Closing a window posts its release notification, as a real one does.
class FakeMeasurementWindows final : public MeasurementWindows {
public:
    QObject* open(bool unsavedChanges) {
        windows_.push_back(std::make_unique<QObject>());
        if (unsavedChanges)
            unsaved_.push_back(windows_.back().get());
        return windows_.back().get();
    }
    void close(QObject* window) {
        NotificationCenter::defaultCenter().post(names::kReleaseMeasurementWindow,
                                                 QVariant::fromValue(window));
    }

    std::size_t count() const override { return windows_.size(); }
    void performCloseAll() override {
        std::vector<QObject*> copy;
        for (const auto& w : windows_)
            copy.push_back(w.get());
        for (QObject* window : copy) {
            ++closeRequests;
            if (std::find(unsaved_.begin(), unsaved_.end(), window) == unsaved_.end())
                close(window);
        }
    }
    void release(const QVariant& window) override {
        QObject* object = window.value<QObject*>();
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
            if (it->get() == object) {
                windows_.erase(std::next(it).base());
                return;
            }
    }
    void openThisMeasurementImage(const QString& path) override { opened.append(path); }

    int closeRequests = 0;
    QStringList opened;

private:
    std::vector<std::unique_ptr<QObject>> windows_;
    std::vector<QObject*> unsaved_;
};

// Runs the event loop until done() or five seconds have passed.
template <class Predicate>
bool spinUntil(Predicate done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace kelvarion::test

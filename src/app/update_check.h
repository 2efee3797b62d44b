#pragma once

#include <functional>

class QWidget;

namespace kelvarion {

// The check for a newer version: at start-up (silent unless a newer version is published) and on
// demand from the preferences window (which is always told the outcome). Neither blocks: the
// feed is fetched in the background and the outcome shown when it arrives. Thread: main.
class UpdateCheck {
public:
    virtual ~UpdateCheck() = default;
    virtual void autoCheckForUpdates() = 0;
    // The outcome is shown in a sheet on window; done runs once the fetch has ended, before the
    // sheet shows.
    virtual void manualCheckForUpdates(QWidget* window, std::function<void()> done) = 0;
};

// No update check: fetches nothing.
class NoUpdateCheck final : public UpdateCheck {
public:
    void autoCheckForUpdates() override {}
    void manualCheckForUpdates(QWidget*, std::function<void()> done) override {
        if (done)
            done();
    }
};

} // namespace kelvarion

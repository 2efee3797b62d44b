#pragma once

namespace kelvarion {

// The start-up check for a newer version: fetches the update feed (blocking, on the main thread)
// and offers the download page when a newer build is published. Thread: main.
class UpdateCheck {
public:
    virtual ~UpdateCheck() = default;
    virtual void autoCheckForUpdates() = 0;
};

// Until the update check exists: fetches nothing.
class NoUpdateCheck final : public UpdateCheck {
public:
    void autoCheckForUpdates() override {}
};

} // namespace kelvarion

#pragma once

#include "app/update_check.h"
#include "app/update_endpoint.h"
#include "app/update_feed.h"
#include "app/update_feed_fetcher.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QMessageBox;

namespace kelvarion {

class Scheduler;

// The update check: fetches the feed of the update host and compares its "QTW" with the installed
// build number. At start-up only a newer version is told, in a sheet on the main window; the
// manual check also tells "up to date" and an unreadable feed, in a sheet on the preferences
// window. "More Info" opens the download page in the user's browser. Thread: main.
class UpdateChecker final : public UpdateCheck {
public:
    // Opens a page in the user's browser; the default is QDesktopServices::openUrl.
    using UrlOpener = std::function<void(const QUrl&)>;

    UpdateChecker(QWidget* mainWindow, Scheduler& scheduler,
                  UpdateEndpoint endpoint = UpdateEndpoint::build(), UrlOpener opener = {});

    void autoCheckForUpdates() override;
    void manualCheckForUpdates(QWidget* window, std::function<void()> done) override;

    // The sheet on screen, or null: tests answer it.
    QMessageBox* openAlert() const;
    std::size_t fetchesUnderWay() const { return fetcher_.pendingCount(); }

private:
    void fetchOutcome(std::function<void(UpdateFeed::Outcome)> then);
    void showNewVersionAvailable(QWidget* window);
    // A warning sheet on window, kept as the open alert.
    QMessageBox* showAlert(QWidget* window, const QString& message, const QString& informative,
                           const QStringList& buttons);

    QPointer<QWidget> mainWindow_;
    UpdateEndpoint endpoint_;
    UrlOpener opener_;
    UpdateFeedFetcher fetcher_;
    QPointer<QMessageBox> alert_;
};

} // namespace kelvarion

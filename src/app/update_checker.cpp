/*
 * Turns a fetched feed into an outcome and shows it as a warning sheet. Both checks go through
 * fetchOutcome, which compares the published number with the installed one; they differ only in
 * which outcomes they show and on which window. The latest sheet is held by a guarded pointer, so
 * openAlert gives null once that sheet is destroyed.
 */
#include "app/update_checker.h"

#include "platform/process_state.h"
#include "platform/sheets/warning_sheet.h"
#include "platform/strings_table.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QMessageBox>

namespace kelvarion {

namespace {
QString text(const char* key) {
    return localizedString(QString::fromUtf8(key));
}
} // namespace

UpdateChecker::UpdateChecker(QWidget* mainWindow, Scheduler& scheduler, UpdateEndpoint endpoint,
                             UrlOpener opener)
    : mainWindow_(mainWindow)
    , endpoint_(std::move(endpoint))
    , opener_(std::move(opener))
    , fetcher_(scheduler) {
    // Filling in the default here lets the click handler call its copy untested; calling an empty
    // std::function would throw.
    if (!opener_)
        opener_ = [](const QUrl& url) {
            QDesktopServices::openUrl(url);
        };
}

QMessageBox* UpdateChecker::openAlert() const {
    return alert_.data();
}

void UpdateChecker::fetchOutcome(std::function<void(UpdateFeed::Outcome)> then) {
    fetcher_.fetch(endpoint_.feedUrl(), [then = std::move(then)](std::optional<QByteArray> body) {
        // A failed fetch and a body that cannot be read both become nullopt, hence Unreadable.
        // With build 120 installed, a published 121 gives NewerVersion and 120 gives UpToDate.
        const std::optional<qint64> published =
            body ? UpdateFeed::publishedBuildNumber(*body) : std::nullopt;
        then(UpdateFeed::outcome(published, installedBuildNumber()));
    });
}

void UpdateChecker::autoCheckForUpdates() {
    // Capturing this relies on fetcher_ being a member: it is destroyed with the checker and drops
    // its pending callbacks.
    fetchOutcome([this](UpdateFeed::Outcome outcome) {
        // An unreadable feed or no newer version: nothing is shown. Nor during a quit.
        if (outcome == UpdateFeed::Outcome::NewerVersion && mainWindow_ &&
            !processState().applicationTerminating())
            showNewVersionAvailable(mainWindow_);
    });
}

void UpdateChecker::manualCheckForUpdates(QWidget* window, std::function<void()> done) {
    // The window can be destroyed while the fetch runs; the guarded pointer is then null, so done
    // still runs but no sheet is shown.
    QPointer<QWidget> sheetWindow(window);
    fetchOutcome([this, sheetWindow, done = std::move(done)](UpdateFeed::Outcome outcome) {
        if (done)
            done();
        if (!sheetWindow)
            return;
        switch (outcome) {
        case UpdateFeed::Outcome::Unreadable:
            showAlert(sheetWindow, text("Warning"),
                      text("Unable to check for a newer version of Kelvarion"), {text("OK")});
            break;
        case UpdateFeed::Outcome::UpToDate:
            showAlert(sheetWindow,
                      localizedFormat(QStringLiteral("Kelvarion is up-to-date."),
                                      installedShortVersion()),
                      QString(), {text("OK")});
            break;
        case UpdateFeed::Outcome::NewerVersion:
            showNewVersionAvailable(sheetWindow);
            break;
        }
    });
}

void UpdateChecker::showNewVersionAvailable(QWidget* window) {
    QMessageBox* alert =
        showAlert(window, text("New Version Available"), text("A newer version available"),
                  {text("More Info"), text("Update Later")});
    const QUrl page = endpoint_.downloadPageUrl();
    // The handler holds copies of the opener and the page, so it does not need the checker, and
    // the connection ends with the alert.
    QObject::connect(alert->buttons().constFirst(), &QAbstractButton::clicked, alert,
                     [opener = opener_, page] {
                         if (page.isValid())
                             opener(page);
                     });
}

QMessageBox* UpdateChecker::showAlert(QWidget* window, const QString& message,
                                      const QString& informative, const QStringList& buttons) {
    alert_ = showWarningSheet(window, message, informative, buttons);
    return alert_;
}

} // namespace kelvarion

#pragma once

#include "platform/scheduler.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

class QNetworkReply;

namespace kelvarion {

// Fetches the update feed without blocking: one GET with Qt's certificate checks, redirects
// followed only to a scheme as safe as the one asked for, at most UpdateFeed::kMaximumSize bytes
// read, and given up after the time-out. Thread: main.
class UpdateFeedFetcher : public QObject {
    Q_OBJECT
public:
    // The body of a successful answer, or nullopt: no answer in time, a network or TLS failure, an
    // HTTP error, a downgrading redirect or a body over the cap.
    using Done = std::function<void(std::optional<QByteArray> body)>;

    static constexpr std::chrono::milliseconds kTimeout{10000};

    explicit UpdateFeedFetcher(Scheduler& scheduler, QObject* parent = nullptr);
    // Fetches under way end without calling back.
    ~UpdateFeedFetcher() override;

    // done runs once, later, from the event loop (also for a URL that cannot be fetched).
    void fetch(const QUrl& url, Done done);
    std::size_t pendingCount() const { return pending_.size(); }

private:
    struct Pending {
        Done done;
        QByteArray body;
        Scheduler::TimerId deadline = 0;
    };
    void readAvailable(QNetworkReply* reply);
    void finished(QNetworkReply* reply);
    // Ends the fetch: the reply is dropped and done is called with the outcome.
    void end(QNetworkReply* reply, std::optional<QByteArray> body);

    Scheduler& scheduler_;
    QNetworkAccessManager manager_;
    std::map<QNetworkReply*, Pending> pending_;
};

} // namespace kelvarion

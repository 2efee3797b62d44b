/*
 * Keeps each network fetch as an entry in pending_, keyed by its reply, until end removes it.
 * Arriving data, the finished signal and the time-out can each lead to end; whichever comes first
 * takes the entry out, and later ones find nothing and return. That lookup is what limits done to
 * one call.
 */
#include "app/update_feed_fetcher.h"

#include "app/update_feed.h"

#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace kelvarion {

namespace {
constexpr int kMaximumRedirects = 5;
} // namespace

UpdateFeedFetcher::UpdateFeedFetcher(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , scheduler_(scheduler) {
}

UpdateFeedFetcher::~UpdateFeedFetcher() {
    for (auto& [reply, pending] : pending_) {
        scheduler_.cancel(pending.deadline);
        // Disconnecting comes before abort because abort emits finished, which would otherwise
        // reach end, erase from the map during this loop and call done.
        reply->disconnect(this);
        reply->abort();
        delete reply;
    }
}

void UpdateFeedFetcher::fetch(const QUrl& url, Done done) {
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        // Queued, so that done does not run inside fetch, just as with a real request; the call is
        // dropped if the fetcher is destroyed first.
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaximumRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Kelvarion/" KELVARION_VERSION));
    QNetworkReply* reply = manager_.get(request);
    Pending& pending = pending_[reply];
    pending.done = std::move(done);
    // Common mode: a sheet running on the main window does not hold the time-out back.
    pending.deadline = scheduler_.scheduleAfter(
        kTimeout, [this, reply] { end(reply, std::nullopt); }, Scheduler::Mode::Common);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { readAvailable(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void UpdateFeedFetcher::readAvailable(QNetworkReply* reply) {
    const auto it = pending_.find(reply);
    if (it == pending_.end())
        return;
    // A declared length over the cap is refused before its body arrives.
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > UpdateFeed::kMaximumSize) {
        end(reply, std::nullopt);
        return;
    }
    QByteArray& body = it->second.body;
    // Asks for at most one byte more than the cap allows. With 65000 bytes held, up to 537 are
    // read, and a total of 65537 proves the body too long without buffering the rest.
    body += reply->read(UpdateFeed::kMaximumSize + 1 - body.size());
    if (body.size() > UpdateFeed::kMaximumSize)
        end(reply, std::nullopt);
}

void UpdateFeedFetcher::finished(QNetworkReply* reply) {
    if (pending_.find(reply) == pending_.end())
        return;
    // Takes in bytes not yet read. This may itself end the fetch and erase the entry, hence the
    // second lookup.
    readAvailable(reply);
    const auto it = pending_.find(reply);
    if (it == pending_.end())
        return;
    // Without an HTTP status the attribute converts to 0, which the range test refuses.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        end(reply, std::nullopt);
        return;
    }
    end(reply, std::move(it->second.body));
}

void UpdateFeedFetcher::end(QNetworkReply* reply, std::optional<QByteArray> body) {
    const auto it = pending_.find(reply);
    if (it == pending_.end())
        return;
    // The callback is moved out before its entry is erased and runs last, when no member is needed
    // any more, so it may start another fetch. The reply is deleted later because this can run
    // inside one of its own signals.
    Done done = std::move(it->second.done);
    scheduler_.cancel(it->second.deadline);
    pending_.erase(it);
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    done(std::move(body));
}

} // namespace kelvarion

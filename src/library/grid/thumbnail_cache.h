#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvarion {

// The thumbnails a grid shows, read only when a cell comes into view: a decoder thread of its own
// reads them (the newest request first), and a bounded least-recently-used cache keeps them, so
// memory does not grow with the number of clips. A thumbnail file that is missing or does not
// decode is replaced by the picture itself, scaled; when that does not read either, a placeholder
// stands in, never an empty cell. Every image is 80 x 60. Thread: main; decoding on the cache's
// decoder thread, which hands its results back to the main thread without waiting for it.
class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultCapacity = 2048;
    // Requests waiting beyond this many are dropped, the oldest first (asked again when shown).
    static constexpr int kMaxPendingRequests = 512;
    static QSize thumbnailSize() { return {80, 60}; }

    // Where a cell's thumbnail comes from; the key is the thumbnail file, else the fallback.
    struct Source {
        QString thumbnail;
        QString fallback;
        QString key() const { return thumbnail.isEmpty() ? fallback : thumbnail; }
    };

    explicit ThumbnailCache(int capacity = kDefaultCapacity, QObject* parent = nullptr);
    // Stops the decoder thread; results still on their way are dropped.
    ~ThumbnailCache() override;

    // The cached image (possibly the placeholder), or a null image while it is being read: the
    // request is queued once and thumbnailReady tells when it is in.
    QImage thumbnail(const Source& source);
    // A picture already at hand (a movie's first frame) goes in as it is.
    void insert(const QString& key, const QImage& image);
    // The file behind key changed: it is read again the next time it is shown.
    void invalidate(const QString& key);
    int cachedCount() const { return static_cast<int>(cache_.size()); }
    bool hasPendingRequests() const { return !pending_.isEmpty(); }

    // What the decoder does with one source, on any thread.
    static QImage decode(const Source& source);
    static const QImage& placeholder();

signals:
    void thumbnailReady(const QString& key);

private:
    struct Job {
        QString key;
        Source source;
        quint64 generation = 0;
    };
    struct Result {
        QString key;
        QImage image;
        quint64 generation = 0;
        bool dropped = false;
    };

    void run();
    void post(std::vector<Result> results);
    void deliver(const std::vector<Result>& results);

    QCache<QString, QImage> cache_;
    QSet<QString> pending_;
    QHash<QString, quint64> generations_;
    QPointer<QObject> guard_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace kelvarion

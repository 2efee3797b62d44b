/*
 * Answers thumbnail requests from memory and decodes the rest on one background thread. A miss in
 * thumbnail() is marked in pending_ and queued; run() decodes it, and post() brings the result to
 * deliver() on the main thread, which caches it and emits thumbnailReady. Only jobs_ and stopping_
 * are shared between the threads, under mutex_; the cache, the pending set and the generations
 * belong to the main thread. A key's generation rises whenever its image is replaced or
 * invalidated, which makes older reads worthless.
 */
#include "library/grid/thumbnail_cache.h"

#include "platform/main_thread.h"

#include <QImageReader>
#include <QPainter>

namespace kelvarion {

namespace {
// Results go back to the main thread in batches of at most this many.
constexpr std::size_t kResultBatch = 16;

QImage readAtThumbnailSize(const QString& path) {
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    // The content decides, so a file whose suffix does not match its format still reads.
    reader.setDecideFormatFromContent(true);
    const QSize size = ThumbnailCache::thumbnailSize();
    // Decoded straight at 80 x 60 where the format can (JPEG scales while it decodes), so a
    // large picture in place of its thumbnail costs no full-size image.
    if (reader.size().isValid() && reader.size() != size)
        reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Needed when the reader could not tell the size beforehand and no scaled size was set.
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}
} // namespace

ThumbnailCache::ThumbnailCache(int capacity, QObject* parent)
    : QObject(parent)
    , cache_(capacity)
    , guard_(this) {
}

// The join waits for the decode in progress; queued jobs are discarded.
ThumbnailCache::~ThumbnailCache() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

const QImage& ThumbnailCache::placeholder() {
    // Built once, on first use; that is thread-safe, and the decoder thread may be the first to
    // ask.
    static const QImage image = [] {
        QImage picture(thumbnailSize(), QImage::Format_RGB32);
        picture.fill(QColor(232, 232, 232));
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(150, 150, 150), 2));
        const QRectF frame(28.5, 18.5, 23, 23);
        painter.drawRect(frame);
        painter.drawLine(frame.topLeft(), frame.bottomRight());
        painter.drawLine(frame.topRight(), frame.bottomLeft());
        return picture;
    }();
    return image;
}

QImage ThumbnailCache::decode(const Source& source) {
    QImage image = readAtThumbnailSize(source.thumbnail);
    if (image.isNull())
        image = readAtThumbnailSize(source.fallback);
    return image.isNull() ? placeholder() : image;
}

QImage ThumbnailCache::thumbnail(const Source& source) {
    const QString key = source.key();
    if (key.isEmpty())
        return placeholder();
    if (const QImage* image = cache_.object(key))
        return *image;
    // One read per key: repaints during the read queue nothing more.
    if (pending_.contains(key))
        return {};
    pending_.insert(key);
    Job job{key, source, generations_.value(key, 0)};
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
    return {};
}

void ThumbnailCache::insert(const QString& key, const QImage& image) {
    if (key.isEmpty() || image.isNull())
        return;
    QImage scaled =
        image.size() == thumbnailSize()
            ? image
            : image.scaled(thumbnailSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A read already on its way would bring the file's older state.
    ++generations_[key];
    pending_.remove(key);
    // The cache owns the image. Each costs 1, so the capacity is a number of images.
    cache_.insert(key, new QImage(std::move(scaled)));
    emit thumbnailReady(key);
}

void ThumbnailCache::invalidate(const QString& key) {
    ++generations_[key];
    pending_.remove(key);
    cache_.remove(key);
    // Nothing is cached now; a listener that asks again on this signal starts the fresh read.
    emit thumbnailReady(key);
}

void ThumbnailCache::run() {
    // Thread: the cache's decoder thread.
    std::vector<Result> batch;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        std::vector<Result> dropped;
        // With 600 waiting, the oldest 88 go. They are reported back because their keys would
        // otherwise stay in pending_ and never be read again.
        while (jobs_.size() > static_cast<std::size_t>(kMaxPendingRequests)) {
            dropped.push_back({jobs_.front().key, {}, jobs_.front().generation, true});
            jobs_.pop_front();
        }
        // The newest request is the cell just shown.
        Job job = std::move(jobs_.back());
        jobs_.pop_back();
        lock.unlock();
        if (!dropped.empty())
            post(std::move(dropped));
        batch.push_back({job.key, decode(job.source), job.generation, false});
        lock.lock();
        // Twenty queued jobs go back as 16 and then 4; a lone one goes back at once.
        if (jobs_.empty() || batch.size() >= kResultBatch) {
            lock.unlock();
            post(std::move(batch));
            batch.clear();
            lock.lock();
        }
    }
}

void ThumbnailCache::post(std::vector<Result> results) {
    // The cache joins this thread before it goes, so the guard is valid here.
    mainthread::runOnMain(guard_, [this, results = std::move(results)] { deliver(results); });
}

void ThumbnailCache::deliver(const std::vector<Result>& results) {
    for (const Result& result : results) {
        // A read queued at generation 0 is ignored once invalidate() has made it 1; pending_
        // stays, as the key may belong to the newer request.
        if (result.generation != generations_.value(result.key, 0))
            continue; // invalidated meanwhile; a newer request is on its way or due
        pending_.remove(result.key);
        if (result.dropped)
            continue;
        cache_.insert(result.key, new QImage(result.image));
        emit thumbnailReady(result.key);
    }
}

} // namespace kelvarion

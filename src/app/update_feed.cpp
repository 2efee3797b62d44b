#include "app/update_feed.h"

#include "platform/plist_codec.h"

#include <QVariantMap>

namespace kelvarion {

namespace {

// An XML document begins with its markup, after an optional byte-order mark and white space; a
// binary property list begins with "bplist".
bool looksLikeXml(const QByteArray& body) {
    QByteArrayView rest(body);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    rest = rest.trimmed();
    return rest.startsWith('<');
}

} // namespace

std::optional<qint64> UpdateFeed::publishedBuildNumber(const QByteArray& body) {
    if (body.size() > kMaximumSize || !looksLikeXml(body))
        return std::nullopt;
    const std::optional<QVariant> root = plist::parse(body);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap feed = root->toMap();
    const auto published = feed.constFind(QStringLiteral("QTW"));
    if (published == feed.constEnd())
        return 0;
    if (published->typeId() != QMetaType::LongLong)
        return std::nullopt;
    return published->toLongLong();
}

UpdateFeed::Outcome UpdateFeed::outcome(std::optional<qint64> published, qint64 installed) {
    if (!published)
        return Outcome::Unreadable;
    return *published > installed ? Outcome::NewerVersion : Outcome::UpToDate;
}

} // namespace kelvarion

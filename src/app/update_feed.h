#pragma once

#include <QByteArray>

#include <optional>

namespace kelvarion {

// The update feed: an XML property list whose root is a dictionary; its one entry read is "QTW",
// the published build number, an integer. The feed comes from the network: anything else is an
// unreadable feed, and every other key is ignored. Thread: any.
class UpdateFeed {
public:
    // The largest body read; a longer one is an unreadable feed.
    static constexpr qsizetype kMaximumSize = 64 * 1024;

    enum class Outcome { Unreadable, UpToDate, NewerVersion };

    // The published build number; a missing "QTW" is 0. nullopt when the body is over the cap,
    // is not an XML property list, has no dictionary at its root or a "QTW" that is not an
    // integer.
    static std::optional<qint64> publishedBuildNumber(const QByteArray& body);

    // A newer version exists when the published number is greater than the installed one.
    static Outcome outcome(std::optional<qint64> published, qint64 installed);
};

} // namespace kelvarion

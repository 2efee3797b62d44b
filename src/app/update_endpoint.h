#pragma once

#include <QString>
#include <QUrl>

namespace kelvarion {

// Where the update check looks: the feed and the download page on the update host, put together
// by the URL form, in which "{host}" and "{path}" stand for the two. The build's values come from
// its settings (https); tests point it at a server of their own. Thread: any.
struct UpdateEndpoint {
    static constexpr char kFeedPath[] = "/support/kelvarion.xml";
    static constexpr char kDownloadPagePath[] = "/download02.php";

    QString urlForm;
    QString host;

    // The build's update host and URL form.
    static UpdateEndpoint build();

    // Invalid when the form does not make a URL.
    QUrl feedUrl() const { return url(QLatin1String(kFeedPath)); }
    QUrl downloadPageUrl() const { return url(QLatin1String(kDownloadPagePath)); }

private:
    QUrl url(QLatin1String path) const;
};

// The installed build number (a feed whose "QTW" is greater announces a newer version) and the
// version shown to users, both from the project's version.
qint64 installedBuildNumber();
QString installedShortVersion();

} // namespace kelvarion

/*
 * Fills the host and path into the URL form and hands out the version values compiled into the
 * program.
 */
#include "app/update_endpoint.h"

namespace kelvarion {

UpdateEndpoint UpdateEndpoint::build() {
    return {QStringLiteral(KELVARION_UPDATE_URL_FORM), QStringLiteral(KELVARION_UPDATE_HOST)};
}

QUrl UpdateEndpoint::url(QLatin1String path) const {
    QString text = urlForm;
    text.replace(QLatin1String("{host}"), host).replace(QLatin1String("{path}"), path);
    QUrl made(text, QUrl::StrictMode);
    // A text without a host, such as a bare path, can still parse as valid, so the host is tested
    // too.
    if (!made.isValid() || made.host().isEmpty())
        return {};
    return made;
}

qint64 installedBuildNumber() {
    return KELVARION_BUILD_NUMBER;
}

QString installedShortVersion() {
    return QStringLiteral(KELVARION_VERSION);
}

} // namespace kelvarion

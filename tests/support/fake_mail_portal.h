#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace kelvarion::testing {

// What the portal was asked to compose.
struct ComposedMail {
    QString parentWindow;
    std::optional<QString> subject;
    std::optional<QString> body;
    // Per attachment descriptor: the file it is open on and the bytes it reads.
    QStringList attachmentPaths;
    std::vector<QByteArray> attachmentContents;
};

// The desktop portal's e-mail interface on a bus: records each message and answers its request
// with response (0 composed, 1 cancelled, 2 failed) after the call's reply, as the portal does.
class FakeMailPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Email")
public:
    explicit FakeMailPortal(QDBusConnection connection);
    // Leaves the bus: the portal's name and object are gone.
    ~FakeMailPortal() override;
    bool registered() const { return registered_; }

    std::vector<ComposedMail> mails;
    uint response = 0;

public slots:
    QDBusObjectPath ComposeEmail(const QString& parentWindow, const QVariantMap& options);

private:
    QDBusConnection connection_;
    bool registered_ = false;
};

// Writes an executable "xdg-email" into folder that records its arguments (each ended by a NUL
// byte) in record and exits with exitCode.
void writeStandInXdgEmail(const QString& folder, const QString& record, int exitCode = 0);
// The arguments the stand-in recorded; empty when it did not run.
QStringList recordedArguments(const QString& record);

} // namespace kelvarion::testing

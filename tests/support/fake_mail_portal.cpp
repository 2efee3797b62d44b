/*
 * Stands in for the two ways of handing over a mail, so a test can inspect what was sent. A D-Bus
 * call is unpacked into a ComposedMail and answered with a request path, and the Response signal
 * on that path follows from the event loop, which must therefore keep running. For the
 * command-line way, a shell script writes its arguments to a file that is parsed back afterwards.
 */
#include "support/fake_mail_portal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QFile>

#include <unistd.h>

namespace kelvarion::testing {

FakeMailPortal::FakeMailPortal(QDBusConnection connection)
    : connection_(std::move(connection)) {
    qDBusRegisterMetaType<QList<QDBusUnixFileDescriptor>>();
    // The object goes up before the name, so a client that sees the name finds it there.
    registered_ = connection_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                             this, QDBusConnection::ExportAllSlots) &&
                  connection_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

FakeMailPortal::~FakeMailPortal() {
    connection_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    connection_.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
}

QDBusObjectPath FakeMailPortal::ComposeEmail(const QString& parentWindow,
                                             const QVariantMap& options) {
    ComposedMail mail;
    mail.parentWindow = parentWindow;
    if (options.contains(QStringLiteral("subject")))
        mail.subject = options.value(QStringLiteral("subject")).toString();
    if (options.contains(QStringLiteral("body")))
        mail.body = options.value(QStringLiteral("body")).toString();
    QList<QDBusUnixFileDescriptor> descriptors;
    // A list inside the options map arrives still marshalled, hence the QDBusArgument.
    if (options.contains(QStringLiteral("attachment_fds")))
        options.value(QStringLiteral("attachment_fds")).value<QDBusArgument>() >> descriptors;
    for (const QDBusUnixFileDescriptor& descriptor : descriptors) {
        const QString link = QStringLiteral("/proc/self/fd/%1").arg(descriptor.fileDescriptor());
        mail.attachmentPaths.append(QFile::symLinkTarget(link));
        QFile file;
        QByteArray bytes;
        if (file.open(descriptor.fileDescriptor(), QIODevice::ReadOnly,
                      QFileDevice::DontCloseHandle)) {
            // The offset is shared with the sender's descriptor, which may stand at the end after
            // writing.
            file.seek(0);
            bytes = file.readAll();
        }
        // Appended even when the open fails, so contents and paths keep matching indexes.
        mail.attachmentContents.push_back(bytes);
    }
    mails.push_back(std::move(mail));

    // Sender ":1.42" with token "t" gives the path ending in request/1_42/t.
    QString sender = message().service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString handle =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
            .arg(sender, options.value(QStringLiteral("handle_token")).toString());
    // Copied now, so changing response later affects only later calls.
    const uint answer = response;
    // Queued so that the reply carrying the handle leaves before the signal.
    QMetaObject::invokeMethod(
        this,
        [this, handle, answer] {
            QDBusMessage signal =
                QDBusMessage::createSignal(handle, QStringLiteral("org.freedesktop.portal.Request"),
                                           QStringLiteral("Response"));
            signal << answer << QVariantMap();
            connection_.send(signal);
        },
        Qt::QueuedConnection);
    return QDBusObjectPath(handle);
}

void writeStandInXdgEmail(const QString& folder, const QString& record, int exitCode) {
    QFile script(folder + QStringLiteral("/xdg-email"));
    if (!script.open(QIODevice::WriteOnly))
        return;
    QByteArray quoted = QFile::encodeName(record);
    // Inside single quotes a quote must close, escape and reopen: it's becomes it'\''s.
    quoted.replace('\'', "'\\''");
    script.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + quoted + "'\nexit " +
                 QByteArray::number(exitCode) + "\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QStringList recordedArguments(const QString& record) {
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    // "a\0b\0" splits into a, b and an empty tail.
    for (const QByteArray& argument : file.readAll().split('\0'))
        arguments.append(QString::fromUtf8(argument));
    if (!arguments.isEmpty())
        arguments.removeLast(); // after the last NUL
    return arguments;
}

} // namespace kelvarion::testing

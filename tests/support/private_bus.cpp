/*
 * Runs a dbus-daemon for the lifetime of the object and hands out connections to it. The
 * constructor writes the configuration, starts the daemon and blocks until it prints its address,
 * which connect() then uses. If a step fails, the address stays empty.
 */
#include "support/private_bus.h"

#include <QFile>

namespace kelvarion::testing {

PrivateBus::PrivateBus() {
    const QString config = dir_.filePath(QStringLiteral("session.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(
        QStringLiteral(
            R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
            .arg(dir_.path())
            .toUtf8());
    file.close();
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")});
    daemon_.start();
    if (!daemon_.waitForStarted(10000))
        return;
    // Output may come in pieces, so wait for a whole line; a timeout or the daemon's exit ends the
    // loop.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    // Connections close while the daemon still runs, so none sees the bus vanish.
    for (const QString& name : connections_)
        QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(10000))
            daemon_.kill();
        daemon_.waitForFinished(10000);
    }
}

QDBusConnection PrivateBus::connect() {
    // Qt keeps connection names per process, so the object's address separates buses and the index
    // separates connections.
    const QString name =
        QStringLiteral("private-bus-%1-%2").arg(quintptr(this)).arg(connections_.size());
    connections_.append(name);
    return QDBusConnection::connectToBus(address_, name);
}

} // namespace kelvarion::testing

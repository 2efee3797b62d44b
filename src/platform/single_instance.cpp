#include "platform/single_instance.h"

#include "platform/runtime_directory.h"
#include "platform/system_log.h"

#include <QDataStream>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

namespace kelvarion {

namespace {
constexpr quint32 kMagic = 0x4b4c5631; // "KLV1"
constexpr qint64 kMaxMessageBytes = 1 << 20;
constexpr int kConnectTimeoutMs = 1000;
} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , socketPath_(std::move(socketPath)) {
    if (socketPath_.isEmpty()) {
        const QString base = privateRuntimeDirectory();
        if (!base.isEmpty())
            socketPath_ = base + QStringLiteral("/kelvarion.socket");
    }
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claimOrHandOver(const QStringList& files) {
    if (socketPath_.isEmpty())
        return true; // no private folder: run without the guard rather than not at all
    // Twice: a first instance that starts at the same moment may take the socket between
    // our failed connection and our listen.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (handOver(files))
            return false;
        auto server = std::make_unique<QLocalServer>(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (server->listen(socketPath_)) {
            server_ = server.release();
            connect(server_, &QLocalServer::newConnection, this,
                    &SingleInstance::acceptConnections);
            return true;
        }
        if (server->serverError() == QAbstractSocket::AddressInUseError && attempt == 0) {
            if (handOver(files))
                return false;
            // Nobody answers on it: a socket left behind by a crashed instance.
            if (QLocalServer::removeServer(socketPath_))
                continue;
        }
        systemLogFormat("Failed to listen on %@: %@", socketPath_, server->errorString());
        return true;
    }
    return true;
}

bool SingleInstance::handOver(const QStringList& files) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    QStringList absolute;
    for (const QString& file : files)
        absolute.append(QFileInfo(file).absoluteFilePath());
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << absolute;
    socket.write(message);
    socket.flush();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kConnectTimeoutMs)) {
    }
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxMessageBytes)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            if (buffer->size() > kMaxMessageBytes)
                return;
            QDataStream in(*buffer);
            in.setVersion(QDataStream::Qt_6_4);
            quint32 magic = 0;
            QStringList files;
            in >> magic >> files;
            if (in.status() != QDataStream::Ok || magic != kMagic)
                return;
            emit filesReceived(files);
        });
    }
}

} // namespace kelvarion

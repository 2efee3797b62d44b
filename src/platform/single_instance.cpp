/*
 * Decides at start whether this process runs or passes its files to one already running. claim()
 * tries the lock; the winner writes its name into the lock file and listens, while a loser reads
 * that name and either connects to the socket of its own deliverable or gives up. Files travel as
 * length-prefixed messages, each answered with one byte before the next is sent. On the running
 * side readMessages() puts the pieces together and raises the signals.
 */
#include "platform/single_instance.h"

#include "platform/runtime_directory.h"
#include "platform/strings_table.h"
#include "platform/system_log.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace kelvarion {

namespace {

// Opens each payload; the reader drops a connection whose payload starts with anything else.
constexpr quint32 kMagic = 0x4b4c5632; // "KLV2"
constexpr char kAnswer = 0x06;
constexpr int kLengthBytes = 4;
// One path never comes near this; a peer that sends more is cut off.
constexpr qsizetype kMaximumFrameBytes = 16 * SingleInstance::kMaximumMessageBytes;

// The payload is built first because the frame starts with its size. The stream version must equal
// the one set in readMessages(), or the two sides could disagree on the encoding.
QByteArray message(const QStringList& files, bool last) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << last << files;
    QByteArray frame;
    QDataStream framed(&frame, QIODevice::WriteOnly);
    framed << quint32(payload.size());
    return frame + payload;
}

// The files in as few messages as fit in the limit each; at least one message.
QList<QByteArray> messages(const QStringList& files) {
    // A message holds its header and, per file, a length and UTF-16 text (QDataStream's form).
    const qsizetype header = message({}, false).size();
    QList<QByteArray> out;
    QStringList chunk;
    qsizetype size = header;
    for (const QString& file : files) {
        const qsizetype bytes = 4 + 2 * file.size();
        // The header takes 13 bytes and a 100-character path 204, so 321 such paths make 65497
        // bytes and the next one would pass 65536 and starts a new message. A chunk is closed only
        // if it holds something, so a single oversized path still goes out alone; the reader's
        // higher limit leaves room for it.
        if (!chunk.isEmpty() && size + bytes > SingleInstance::kMaximumMessageBytes) {
            out.append(message(chunk, false));
            chunk.clear();
            size = header;
        }
        chunk.append(file);
        size += bytes;
    }
    // Sent even when the chunk is empty: a start without files still has to ask the running one to
    // come forward.
    out.append(message(chunk, true));
    return out;
}

// Never negative, because Qt's socket waits take -1 as no time limit: 5020 ms into a wait of 5000
// gives 0, not -20.
std::chrono::milliseconds left(const QElapsedTimer& clock, std::chrono::milliseconds wait) {
    return std::max(std::chrono::milliseconds(0),
                    wait - std::chrono::milliseconds(clock.elapsed()));
}

QString displayName(const QString& deliverable) {
    return localizedString(deliverable == QLatin1String("kelvarion")
                               ? QStringLiteral("Instance name current")
                               : QStringLiteral("Instance name earlier"));
}

} // namespace

SingleInstance::SingleInstance(QString deliverable, QString folder, QObject* parent)
    : QObject(parent)
    , deliverable_(std::move(deliverable)) {
    if (folder.isEmpty())
        folder = privateRuntimeDirectory();
    // Both paths stay empty, which claim() takes as the sign to run without a lock.
    if (folder.isEmpty())
        return;
    // The socket is named after the deliverable but the lock is shared, so either deliverable
    // keeps the other out.
    socketPath_ = folder + QLatin1Char('/') + deliverable_ + QStringLiteral(".socket");
    lockPath_ = folder + QStringLiteral("/kelvarion.lock");
}

SingleInstance::~SingleInstance() {
    if (lockFd_ >= 0)
        ::close(lockFd_); // the lock goes with it, as with a process that ends
}

SingleInstance::Claim SingleInstance::claim(const QStringList& files,
                                            std::chrono::milliseconds wait) {
    if (lockPath_.isEmpty())
        return Claim::First; // no private folder: run without the guard rather than not at all
    // The running instance may have another working directory, where a relative path would mean a
    // different file.
    QStringList absolute;
    for (const QString& file : files)
        absolute.append(QFileInfo(file).absoluteFilePath());
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Tried again on each round, so this process can still become the first if the holder ends
        // before it is named.
        const Lock lock = tryLock();
        if (lock != Lock::Busy) {
            // Without a lock file at all, run unguarded rather than not at all.
            listen();
            return Claim::First;
        }
        const QString holder = lockHolder();
        if (holder == deliverable_)
            return handOver(absolute, left(clock, wait));
        if (!holder.isEmpty()) {
            otherDeliverable_ = holder;
            return Claim::OtherRunning;
        }
        // The running one has the lock but has not named itself yet.
        if (left(clock, wait).count() == 0)
            return Claim::NoAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

SingleInstance::Lock SingleInstance::tryLock() {
    const QByteArray path = QFile::encodeName(lockPath_);
    // Opened without O_TRUNC, since the content belongs to the holder until the lock is won.
    // O_CLOEXEC keeps programs started later from inheriting the descriptor and holding the lock
    // after this process ends.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        systemLogFormat("Failed to open the instance lock %@: %@", lockPath_,
                        QString::fromLocal8Bit(std::strerror(errno)));
        return Lock::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once because close() may change errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Lock::Busy;
        systemLogFormat("Failed to lock %@: %@", lockPath_,
                        QString::fromLocal8Bit(std::strerror(error)));
        return Lock::Unavailable;
    }
    // The name is written only under the lock and stays in the file afterwards, so it means
    // something only while tryLock() reports Busy. Failing to write it is logged, but the lock is
    // kept.
    const QByteArray name = deliverable_.toUtf8();
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, name.constData(), std::size_t(name.size()), 0) != ssize_t(name.size()))
        systemLogFormat("Failed to name the running instance in %@", lockPath_);
    // The descriptor must stay open: closing it gives up the lock.
    lockFd_ = fd;
    return Lock::Held;
}

QString SingleInstance::lockHolder() const {
    QFile file(lockPath_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // An empty result, also for a file that cannot be read, means to claim() that the holder has
    // no name yet.
    return QString::fromUtf8(file.read(256)).trimmed();
}

bool SingleInstance::listen() {
    // Holding the lock, no other instance of this deliverable listens: a socket file left
    // behind is a crashed instance's.
    QLocalServer::removeServer(socketPath_);
    auto server = std::make_unique<QLocalServer>(this);
    // Must be set before listen() to take effect; it limits connections to the same user.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath_)) {
        systemLogFormat("Failed to listen on %@: %@", socketPath_, server->errorString());
        return false;
    }
    // From here the parent object owns the server; until now the unique_ptr deletes it on failure.
    server_ = server.release();
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
}

SingleInstance::Claim SingleInstance::handOver(const QStringList& files,
                                               std::chrono::milliseconds wait) {
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    // It may be starting: its socket comes right after its lock.
    for (;;) {
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(int(left(clock, wait).count())))
            break;
        // Resets the socket for the next attempt. A missing socket file fails at once rather than
        // using up the wait, hence the short sleep between rounds.
        socket.abort();
        if (left(clock, wait).count() == 0)
            return Claim::NoAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One clock covers connecting and all messages, so a long list gets no extra time. If a later
    // message fails, the files of the earlier ones have already been taken although the result is
    // NoAnswer.
    for (const QByteArray& frame : messages(files)) {
        socket.write(frame);
        while (socket.bytesToWrite() > 0)
            if (!socket.waitForBytesWritten(int(left(clock, wait).count())))
                return Claim::NoAnswer;
        while (socket.bytesAvailable() < 1)
            if (!socket.waitForReadyRead(int(left(clock, wait).count())))
                return Claim::NoAnswer;
        char answer = 0;
        if (!socket.getChar(&answer) || answer != kAnswer)
            return Claim::NoAnswer;
    }
    socket.disconnectFromServer();
    return Claim::HandedOver;
}

QString SingleInstance::claimText(Claim claim) const {
    switch (claim) {
    case Claim::First:
        return {};
    case Claim::HandedOver:
        return localizedFormat(QStringLiteral("Instance handed over"), displayName(deliverable_));
    case Claim::OtherRunning:
        return localizedFormat(QStringLiteral("Other instance running"),
                               displayName(otherDeliverable_), displayName(deliverable_));
    case Claim::NoAnswer:
        return localizedFormat(QStringLiteral("Instance not answering"), displayName(deliverable_));
    }
    return {};
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessages(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Data may have arrived before readyRead was connected, and no further signal need come
        // for it.
        readMessages(socket);
    }
}

void SingleInstance::readMessages(QLocalSocket* socket) {
    // A read may end in the middle of a message, so the rest is kept as a property of the socket
    // between calls.
    QByteArray buffer = socket->property("kelvarionBuffer").toByteArray() + socket->readAll();
    while (buffer.size() >= kLengthBytes) {
        QDataStream lengthStream(buffer);
        quint32 length = 0;
        lengthStream >> length;
        // Checked before the body is waited for, so an oversized message is not collected first.
        if (qsizetype(length) > kMaximumFrameBytes) {
            systemLogFormat("A start handed over a message of %u bytes; it was refused", length);
            socket->abort();
            return;
        }
        // A message without files has 9 payload bytes: with 10 of its 13 bytes here, the loop
        // stops and the 10 are saved for the next call.
        if (buffer.size() < kLengthBytes + qsizetype(length))
            break;
        QDataStream in(buffer.mid(kLengthBytes, length));
        in.setVersion(QDataStream::Qt_6_4);
        buffer.remove(0, kLengthBytes + qsizetype(length));
        quint32 magic = 0;
        bool last = false;
        QStringList files;
        in >> magic >> last >> files;
        // No answer is sent, so the sender sees the connection drop and reports NoAnswer.
        if (in.status() != QDataStream::Ok || magic != kMagic) {
            socket->abort();
            return;
        }
        // Answered on receipt: the files are taken even while a window opens for them.
        socket->putChar(kAnswer);
        socket->flush();
        // A list split over three messages raises filesReceived three times, but
        // activationRequested once, after the last of them.
        if (!files.isEmpty())
            emit filesReceived(files);
        if (last)
            emit activationRequested();
    }
    socket->setProperty("kelvarionBuffer", buffer);
}

} // namespace kelvarion

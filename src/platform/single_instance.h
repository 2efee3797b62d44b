#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace kelvarion {

// One running application per user: the deliverables share the library files, so only one of
// them runs at a time. The running one holds a lock file in the user's private runtime folder
// ("kelvarion.lock", naming the deliverable that holds it) and listens on a socket of its own
// deliverable ("<deliverable>.socket"). A later start of the same deliverable hands its files
// over, in as many messages as they need, each answered by the running one, which then comes to
// the front; a start of the other deliverable refuses to run. The two never talk to each other.
// Thread: main (claim may run on any thread that owns the object, for tests).
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,        // this process runs: it holds the lock and listens
        HandedOver,   // the running instance took the files and comes to the front
        OtherRunning, // the other deliverable runs
        NoAnswer,     // the running instance did not take the files in time
    };
    // The largest message; longer lists of files are split.
    static constexpr qsizetype kMaximumMessageBytes = 64 * 1024;

    // folder empty: the private runtime folder.
    explicit SingleInstance(QString deliverable, QString folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Makes this process the running one, or hands the files (made absolute) to the running
    // one, waiting at most `wait` for it to answer.
    Claim claim(const QStringList& files,
                std::chrono::milliseconds wait = std::chrono::milliseconds(5000));
    // The line to tell the user for a claim that did not make this process the first one.
    QString claimText(Claim claim) const;

    QString socketPath() const { return socketPath_; }
    QString lockPath() const { return lockPath_; }

signals:
    // Files a later start handed over.
    void filesReceived(const QStringList& files);
    // A later start asked this one to come to the front (after its files).
    void activationRequested();

private:
    enum class Lock { Held, Busy, Unavailable };
    Lock tryLock();
    QString lockHolder() const;
    bool listen();
    Claim handOver(const QStringList& files, std::chrono::milliseconds wait);
    void acceptConnections();
    void readMessages(QLocalSocket* socket);

    QString deliverable_;
    QString socketPath_;
    QString lockPath_;
    int lockFd_ = -1;
    QString otherDeliverable_;
    QLocalServer* server_ = nullptr;
};

} // namespace kelvarion

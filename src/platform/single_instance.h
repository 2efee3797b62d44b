#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace kelvarion {

// One running application per user: the first instance listens on a local socket in the user's
// private runtime folder; a later one hands its file arguments to it and exits. Two instances
// would write the same library files. Thread: main.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // socketPath empty: "kelvarion.socket" in the private runtime folder.
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first one and now listens. False when another instance is
    // running: the files (made absolute here) were handed to it.
    bool claimOrHandOver(const QStringList& files);

    QString socketPath() const { return socketPath_; }

signals:
    // Files another instance was started with.
    void filesReceived(const QStringList& files);

private:
    bool handOver(const QStringList& files);
    void acceptConnections();

    QString socketPath_;
    QLocalServer* server_ = nullptr;
};

} // namespace kelvarion

#pragma once

#include <QObject>

class QSocketNotifier;

namespace kelvarion {

// Turns SIGTERM, SIGINT and SIGHUP (logout, Ctrl+C, the terminal closed) into a Qt signal on the
// main thread, so that they go through the same orderly quit as the Quit action. The handler only
// writes one byte to a pipe; everything else happens in the event loop. One instance at a time.
// Thread: main.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool installed() const { return notifier_ != nullptr; }

signals:
    void terminationRequested();

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kelvarion

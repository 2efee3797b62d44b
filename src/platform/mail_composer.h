#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>

class QProcess;
class QWindow;

namespace kelvarion {

// A new message for the user's mail program: no recipient; the subject is left out when empty.
struct MailMessage {
    QString subject;
    QString body;
    // Full paths of the files to attach, in order.
    QStringList attachments;
};

// How the hand-off to the mail program ended. Cancelled: the user closed the desktop's own
// chooser without picking a mail program.
enum class MailOutcome { Composed, Cancelled, Failed };

// Opens a new message in the user's mail program. Thread: main.
class MailComposer {
public:
    // Called once, later, from the event loop; error says what failed (for the log).
    using Done = std::function<void(MailOutcome outcome, const QString& error)>;

    virtual ~MailComposer() = default;
    // parent: the window the message is made from (the desktop may place its chooser over it).
    virtual void compose(const MailMessage& message, QWindow* parent, Done done) = 0;
};

// The desktop's mail hand-off: the desktop portal's e-mail interface over D-Bus, with every
// attachment as an open file descriptor, and where no portal answers, the xdg-email tool with
// every value as an argument of its own (no shell ever reads them). A hand-off still under way
// when the composer goes ends without calling back. Thread: main.
class DesktopMailComposer final : public QObject, public MailComposer {
    Q_OBJECT
public:
    // bus: where the portal is asked (the session bus); xdgEmail: the fallback program, looked
    // up on PATH when it has no slash.
    explicit DesktopMailComposer(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QString xdgEmail = QStringLiteral("xdg-email"),
                                 QObject* parent = nullptr);
    ~DesktopMailComposer() override;

    void compose(const MailMessage& message, QWindow* parent, Done done) override;

    // The arguments xdg-email is given for the message (without the program's name).
    static QStringList xdgEmailArguments(const MailMessage& message);
    // The identifier of a window for the portal: "x11:<hex id>" under X11, else empty.
    static QString portalParentWindow(QWindow* window);

    std::size_t pendingCount() const { return requests_.size() + processes_.size(); }

private slots:
    void portalResponse(uint response, const QVariantMap& results, const QDBusMessage& signal);

private:
    struct Request {
        MailMessage message;
        Done done;
        // Where the portal answers: the path foreseen from the token, then the one it returned.
        QStringList paths;
    };

    void composeThroughXdgEmail(const MailMessage& message, Done done);
    void portalCallFinished(const QString& token, const QDBusMessage& reply);
    void finishRequest(const QString& token, MailOutcome outcome, const QString& error);
    void watchResponse(const QString& path, bool watch);

    QDBusConnection bus_;
    QString xdgEmail_;
    quint64 nextToken_ = 1;
    // Portal requests under way, by their handle token.
    std::map<QString, Request> requests_;
    std::map<QProcess*, Done> processes_;
};

} // namespace kelvarion

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <utility>

namespace kelvarion::test {

// An HTTP/1.1 server on 127.0.0.1 for the update check: each request gets the answer set for its
// path (404 for any other); a path set to hang is read and never answered, its connection kept
// open. Given a TLS configuration it speaks HTTPS. Thread: the test's (its event loop).
class LoopbackHttpServer {
public:
    struct Answer {
        using Headers = QList<std::pair<QByteArray, QByteArray>>;
        Answer(int status_ = 200, QByteArray body_ = {}, Headers headers_ = {})
            : status(status_)
            , body(std::move(body_))
            , headers(std::move(headers_)) {}
        // Read, and never answered.
        static Answer hanging() {
            Answer answer;
            answer.hang = true;
            return answer;
        }
        // The body sent, and more promised that never comes: declared as a longer length, or
        // as the first chunk of a chunked body.
        static Answer incomplete(QByteArray body, bool chunked) {
            Answer answer(200, std::move(body));
            answer.rest = chunked ? Unfinished::Chunked : Unfinished::LongerLength;
            return answer;
        }

        enum class Unfinished { No, LongerLength, Chunked };
        int status;
        QByteArray body;
        Headers headers;
        bool hang = false;
        Unfinished rest = Unfinished::No;
    };

    explicit LoopbackHttpServer(const QSslConfiguration* tls = nullptr) {
        if (tls) {
            auto server = std::make_unique<QSslServer>();
            server->setSslConfiguration(*tls);
            server_ = std::move(server);
        } else {
            server_ = std::make_unique<QTcpServer>();
        }
        server_->listen(QHostAddress::LocalHost);
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(),
                         [this] { acceptAll(); });
    }

    ~LoopbackHttpServer() {
        // The connections close before the books they are kept in.
        for (QTcpSocket* socket : server_->findChildren<QTcpSocket*>())
            socket->disconnect();
        server_.reset();
    }

    quint16 port() const { return server_->serverPort(); }
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    void answer(const QByteArray& path, Answer answer) { answers_.insert(path, std::move(answer)); }
    // The paths asked for, in order.
    const QList<QByteArray>& requests() const { return requests_; }

private:
    void acceptAll() {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { serve(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                pending_.remove(socket);
                socket->deleteLater();
            });
            serve(socket);
        }
    }

    void serve(QTcpSocket* socket) {
        QByteArray& received = pending_[socket];
        received += socket->readAll();
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
        pending_.remove(socket);
        const QByteArray path = requestLine.value(1);
        requests_.append(path);
        const Answer answer = answers_.value(path, Answer(404, "not here"));
        if (answer.hang)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\n";
        QByteArray body = answer.body;
        switch (answer.rest) {
        case Answer::Unfinished::No:
            head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
            break;
        case Answer::Unfinished::LongerLength:
            head += "Content-Length: " + QByteArray::number(body.size() * 16) + "\r\n";
            break;
        case Answer::Unfinished::Chunked:
            head += "Transfer-Encoding: chunked\r\n";
            body = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n";
            break;
        }
        head += "Connection: close\r\n";
        for (const auto& [name, value] : answer.headers)
            head += name + ": " + value + "\r\n";
        socket->write(head + "\r\n" + body);
        if (answer.rest == Answer::Unfinished::No)
            socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> server_;
    QHash<QByteArray, Answer> answers_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<QByteArray> requests_;
};

} // namespace kelvarion::test

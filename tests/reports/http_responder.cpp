/*
 * A local HTTP server for tests that records each request it reads and answers according to mode.
 * It listens on a free loopback port given by url(). Each connection collects bytes until the
 * headers and the full Content-Length body have arrived. It stores the request in requests and
 * then answers with status and answer: all at once, byte by byte in trickle mode, or as a long
 * stream via pour. Garbage mode answers at once with bytes that are not HTTP. Silent mode records
 * the request but never answers. bytesSent counts every byte the sockets report as written.
 */
#include "http_responder.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace varnet::test {

HttpResponder::HttpResponder() {
    // Port 0 lets the system pick a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

QUrl HttpResponder::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/reports").arg(m_server.serverPort()));
}

void HttpResponder::serve(QTcpSocket* socket) {
    struct Connection {
        QByteArray buffer;
        qsizetype bodyStart = -1;
        qsizetype length = 0;
        Request request;
    };
    // Per-connection state is shared with the readyRead handler, so it lives as long as that
    // handler does.
    auto connection = std::make_shared<Connection>();
    // The socket deletes itself once the peer or this code closes it.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 n) { bytesSent += n; });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection] {
        Connection& c = *connection;
        c.buffer += socket->readAll();
        if (mode == Mode::garbage) {
            // Whatever arrives (a request, a TLS hello) gets bytes that are no protocol at all.
            socket->write("\x01\x02 not a web server\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        if (c.bodyStart < 0) {
            const qsizetype headerEnd = c.buffer.indexOf("\r\n\r\n");
            // Until the blank line after the headers arrives, bytes just accumulate.
            if (headerEnd < 0)
                return;
            const QList<QByteArray> lines = c.buffer.left(headerEnd).split('\n');
            // The request line gives the method and path; the HTTP version is ignored.
            const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
            c.request.method = start.value(0);
            c.request.path = start.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // Names are lowercased so that the "content-length" lookup matches any case.
                // Trimming also removes the trailing '\r' left by splitting on '\n'.
                if (colon > 0)
                    c.request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                             lines[i].mid(colon + 1).trimmed());
            }
            c.bodyStart = headerEnd + 4;
            // With no Content-Length, the body length is 0.
            c.length = c.request.headers.value("content-length").toLongLong();
        }
        if (c.buffer.size() < c.bodyStart + c.length)
            return;
        c.request.body = c.buffer.mid(c.bodyStart, c.length);
        requests << c.request;
        // Silent mode records the request but never answers, so the client waits until its own
        // timeout.
        if (mode == Mode::silent)
            return;
        // Endless mode sends no length and streams until endlessLimit. hugeLength mode claims a
        // body far longer than it sends.
        if (mode == Mode::endless || mode == Mode::hugeLength) {
            const QByteArray length =
                mode == Mode::hugeLength ? "Content-Length: 1000000000000\r\n" : QByteArray();
            pour(socket, "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n" + length +
                             "Connection: close\r\n\r\n" + answer);
            return;
        }
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(status) +
                                " Status\r\nContent-Length: " + QByteArray::number(answer.size()) +
                                "\r\nConnection: close\r\n\r\n";
        if (mode != Mode::trickle) {
            socket->write(head + answer);
            socket->disconnectFromHost();
            return;
        }
        socket->write(head);
        // The timer is owned by the socket, so it is deleted along with the connection.
        auto* drip = new QTimer(socket);
        // Each tick sends one byte of its own copy of the answer, then disconnects once the copy
        // is empty.
        connect(drip, &QTimer::timeout, socket, [socket, drip, rest = answer]() mutable {
            if (rest.isEmpty()) {
                drip->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(rest.left(1));
            rest.remove(0, 1);
        });
        drip->start(trickleIntervalMs);
    });
}

void HttpResponder::pour(QTcpSocket* socket, const QByteArray& head) {
    // A small send buffer keeps what the kernel holds on our side small, so that what was
    // handed to the network is close to what the client took.
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 16 * 1024);
    socket->write(head);
    // The count starts with the head, so endlessLimit covers the head bytes too.
    auto poured = std::make_shared<qint64>(head.size());
    const auto more = [socket, poured, limit = endlessLimit] {
        static const QByteArray chunk(16 * 1024, 'a');
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (*poured >= limit) {
            socket->disconnectFromHost();
            return;
        }
        // Only ever a little ahead of the network, so that the count above stays honest.
        while (socket->bytesToWrite() < 2 * chunk.size() && *poured < limit) {
            socket->write(chunk);
            *poured += chunk.size();
        }
    };
    // Each bytesWritten signal tops the buffer up again, until the limit is reached or the socket
    // is no longer connected.
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

} // namespace varnet::test

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>

namespace varnet::test {

// A small HTTP/1.1 endpoint on loopback: records each request and answers with the status and
// body it is given, says nothing at all, answers bytes that are not HTTP, answers its body one
// byte per trickle interval, or, as a hostile server would, follows its body with bytes that
// never end (without a length, or under a length far too large).
class HttpResponder : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    enum class Mode { answer, silent, garbage, trickle, endless, hugeLength };

    HttpResponder();

    QUrl url() const;

    int status = 201;
    QByteArray answer;
    Mode mode = Mode::answer;
    int trickleIntervalMs = 100;
    QList<Request> requests;
    // The bytes of answers handed to the network so far, status lines and headers included.
    qint64 bytesSent = 0;
    // Where an endless answer stops after all, so that a client that never stops reading
    // cannot take the machine's memory: the connection is then closed.
    qint64 endlessLimit = 64 * 1024 * 1024;

private:
    void serve(QTcpSocket* socket);
    // Writes an endless answer as fast as the client takes it.
    void pour(QTcpSocket* socket, const QByteArray& head);

    QTcpServer m_server;
};

} // namespace varnet::test

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>

namespace varnet::test {

// A small HTTP/1.1 endpoint on loopback: records each request and answers with the status and
// body it is given, says nothing at all, answers bytes that are not HTTP, or answers its body
// one byte per trickle interval.
class HttpResponder : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    enum class Mode { answer, silent, garbage, trickle };

    HttpResponder();

    QUrl url() const;

    int status = 201;
    QByteArray answer;
    Mode mode = Mode::answer;
    int trickleIntervalMs = 100;
    QList<Request> requests;

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
};

} // namespace varnet::test

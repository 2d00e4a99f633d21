#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>

class QNetworkReply;

namespace varnet {

// Holds a network reply from a server that is not trusted to behave to limits of our own: its
// answer is kept up to a size and no further, and the exchange ends when no bytes move for a
// while or, however steadily they move, when the whole of it takes too long. Either way the
// reply is aborted, so its finished() signal always comes. Lives as a child of the reply.
class BoundedReply : public QObject {
    Q_OBJECT
public:
    struct Limits {
        // The largest answer kept; a longer one (announced or arriving) ends the exchange.
        qint64 maxBytes = 0;
        // How long the exchange may go without a byte moving either way.
        std::chrono::milliseconds idle{0};
        // How long the whole exchange may take, however steadily it moves.
        std::chrono::milliseconds deadline{0};
    };

    // Watches the reply from now on; call it before the event loop runs again.
    static BoundedReply* watch(QNetworkReply& reply, const Limits& limits);

    // The answer's bytes so far (all of them once the reply has finished).
    QByteArray body();
    // Whether the answer was longer than the limit; its bytes are then cut short.
    bool tooLarge() const { return m_tooLarge; }
    // Whether the idle time or the deadline ran out.
    bool timedOut() const { return m_timedOut; }

private:
    BoundedReply(QNetworkReply& reply, const Limits& limits);
    void checkAnnouncedLength();
    void drain();
    void giveUp();

    QNetworkReply& m_reply;
    Limits m_limits;
    QByteArray m_body;
    QTimer m_idle;
    QTimer m_deadline;
    bool m_tooLarge = false;
    bool m_timedOut = false;
};

} // namespace varnet

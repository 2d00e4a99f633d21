#include "reports/bounded_reply.h"

#include <QNetworkReply>
#include <algorithm>

namespace varnet {

namespace {

// What the network layer may hold for us between two reads. Without a bound it takes in
// whatever the server sends, faster than we look at it.
constexpr qint64 kReadBufferBytes = 64 * 1024;

} // namespace

BoundedReply* BoundedReply::watch(QNetworkReply& reply, const Limits& limits) {
    return new BoundedReply(reply, limits);
}

BoundedReply::BoundedReply(QNetworkReply& reply, const Limits& limits)
    : QObject(&reply), m_reply(reply), m_limits(limits) {
    m_reply.setReadBufferSize(std::min(kReadBufferBytes, m_limits.maxBytes + 1));
    for (QTimer* timer : {&m_idle, &m_deadline}) {
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            giveUp();
        });
    }
    // Any progress either way starts the idle wait anew; the deadline stands.
    const auto moved = [this] {
        if (m_idle.isActive())
            m_idle.start();
    };
    connect(&m_reply, &QNetworkReply::uploadProgress, this, moved);
    connect(&m_reply, &QNetworkReply::downloadProgress, this, moved);
    connect(&m_reply, &QNetworkReply::metaDataChanged, this, &BoundedReply::checkAnnouncedLength);
    connect(&m_reply, &QNetworkReply::readyRead, this, &BoundedReply::drain);
    connect(&m_reply, &QNetworkReply::finished, this, [this] {
        m_idle.stop();
        m_deadline.stop();
    });
    m_idle.start(m_limits.idle);
    m_deadline.start(m_limits.deadline);
}

QByteArray BoundedReply::body() {
    drain();
    return m_body;
}

void BoundedReply::checkAnnouncedLength() {
    const QVariant length = m_reply.header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_limits.maxBytes) {
        m_tooLarge = true;
        giveUp();
    }
}

void BoundedReply::drain() {
    while (!m_tooLarge && m_reply.bytesAvailable() > 0) {
        // One byte past the limit is enough to know the answer is too long.
        m_body += m_reply.read(m_limits.maxBytes + 1 - m_body.size());
        if (m_body.size() > m_limits.maxBytes) {
            m_body.truncate(m_limits.maxBytes);
            m_tooLarge = true;
            giveUp();
        }
    }
}

void BoundedReply::giveUp() {
    if (m_reply.isRunning())
        m_reply.abort();
}

} // namespace varnet

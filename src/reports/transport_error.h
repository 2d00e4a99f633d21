#pragma once

#include <QNetworkReply>
#include <QString>
#include <stdexcept>

namespace varnet {

// An upload that failed in transport for a reason other than being offline (a TLS failure, a
// protocol error): passed on as the network layer described it.
class TransportError : public std::runtime_error {
public:
    TransportError(QNetworkReply::NetworkError code, const QString& description)
        : std::runtime_error(description.toStdString()), m_code(code) {}

    QNetworkReply::NetworkError code() const { return m_code; }

private:
    QNetworkReply::NetworkError m_code;
};

} // namespace varnet

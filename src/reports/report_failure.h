#pragma once

#include <QString>
#include <stdexcept>

namespace varnet {

// Why a report did not reach the endpoint; what() is the text shown to the user.
class ReportFailure : public std::runtime_error {
public:
    enum class Kind { refused, notConfigured, offline };

    static ReportFailure refused(int statusCode, const QString& body);
    static ReportFailure notConfigured();
    static ReportFailure offline();

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; }
    QString body() const { return m_body; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    ReportFailure(Kind kind, const QString& description, int statusCode = 0,
                  const QString& body = QString());

    Kind m_kind;
    int m_statusCode;
    QString m_body;
};

} // namespace varnet

/*
 * Builds the three kinds of failure, each carrying its user-facing text as the runtime_error
 * message, so what() and description() give the same words.
 */
#include "reports/report_failure.h"

namespace varnet {

ReportFailure::ReportFailure(Kind kind, const QString& description, int statusCode,
                             const QString& body)
    : std::runtime_error(description.toStdString()), m_kind(kind), m_statusCode(statusCode),
      m_body(body) {}

// The code and body go both into the text, e.g. 403 and "bad key" give "The report wasn't accepted
// (403): bad key", and into their own fields.
ReportFailure ReportFailure::refused(int statusCode, const QString& body) {
    return ReportFailure(
        Kind::refused,
        QStringLiteral("The report wasn't accepted (%1): %2").arg(statusCode).arg(body), statusCode,
        body);
}

ReportFailure ReportFailure::notConfigured() {
    return ReportFailure(Kind::notConfigured,
                         QStringLiteral("Reporting isn't set up in this build."));
}

ReportFailure ReportFailure::offline() {
    return ReportFailure(
        Kind::offline,
        QStringLiteral("You're offline. The report will be sent when you're back online."));
}

} // namespace varnet

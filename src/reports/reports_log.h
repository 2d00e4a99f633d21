#pragma once

#include <QLoggingCategory>

namespace varnet {
// The problem-report package's own log category, org.varnet.Varnet.reports.
Q_DECLARE_LOGGING_CATEGORY(reportsLog)
} // namespace varnet

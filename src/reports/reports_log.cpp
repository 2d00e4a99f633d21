/*
 * Defines the package's log category, with debug messages and above enabled by default.
 */
#include "reports/reports_log.h"

namespace varnet {
Q_LOGGING_CATEGORY(reportsLog, "org.varnet.Varnet.reports", QtDebugMsg)
} // namespace varnet

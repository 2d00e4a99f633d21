/*
 * Declares the categories for qCDebug, qCInfo and related macros; logging.cpp defines each one
 * under its matching name.
 */
#pragma once

#include <QLoggingCategory>

// One category per service, named org.varnet.Varnet.<category>.
namespace varnet::log {
Q_DECLARE_LOGGING_CATEGORY(app)
Q_DECLARE_LOGGING_CATEGORY(store)
Q_DECLARE_LOGGING_CATEGORY(blobs)
Q_DECLARE_LOGGING_CATEGORY(thumbnail)
Q_DECLARE_LOGGING_CATEGORY(migration)
Q_DECLARE_LOGGING_CATEGORY(capture)
Q_DECLARE_LOGGING_CATEGORY(paste)
Q_DECLARE_LOGGING_CATEGORY(hotkey)
Q_DECLARE_LOGGING_CATEGORY(settings)
Q_DECLARE_LOGGING_CATEGORY(feed)
Q_DECLARE_LOGGING_CATEGORY(panel)
Q_DECLARE_LOGGING_CATEGORY(ocr)
} // namespace varnet::log

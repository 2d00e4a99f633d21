/*
 * Defines the twelve categories declared in logging.h; QtDebugMsg as the default threshold leaves
 * debug messages on until logging rules turn them off.
 */
#include "core/logging.h"

namespace varnet::log {
Q_LOGGING_CATEGORY(app, "org.varnet.Varnet.app", QtDebugMsg)
Q_LOGGING_CATEGORY(store, "org.varnet.Varnet.store", QtDebugMsg)
Q_LOGGING_CATEGORY(blobs, "org.varnet.Varnet.blobs", QtDebugMsg)
Q_LOGGING_CATEGORY(thumbnail, "org.varnet.Varnet.thumbnail", QtDebugMsg)
Q_LOGGING_CATEGORY(migration, "org.varnet.Varnet.migration", QtDebugMsg)
Q_LOGGING_CATEGORY(capture, "org.varnet.Varnet.capture", QtDebugMsg)
Q_LOGGING_CATEGORY(paste, "org.varnet.Varnet.paste", QtDebugMsg)
Q_LOGGING_CATEGORY(hotkey, "org.varnet.Varnet.hotkey", QtDebugMsg)
Q_LOGGING_CATEGORY(settings, "org.varnet.Varnet.settings", QtDebugMsg)
Q_LOGGING_CATEGORY(feed, "org.varnet.Varnet.feed", QtDebugMsg)
Q_LOGGING_CATEGORY(panel, "org.varnet.Varnet.panel", QtDebugMsg)
Q_LOGGING_CATEGORY(ocr, "org.varnet.Varnet.ocr", QtDebugMsg)
} // namespace varnet::log

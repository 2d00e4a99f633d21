/*
 * Rethrows a failure to read its text; the QUnhandledException catch must precede std::exception,
 * its base, so a wrapped inner failure is described recursively.
 */
#include "core/error_description.h"

#include <QUnhandledException>

namespace varnet::errorDescription {

QString of(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const QUnhandledException& wrapped) {
        if (wrapped.exception())
            return of(wrapped.exception());
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    // Reached for an empty wrapper or a non-standard exception.
    return QStringLiteral("unknown error");
}

} // namespace varnet::errorDescription

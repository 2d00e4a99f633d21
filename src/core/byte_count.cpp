#include "core/byte_count.h"

#include <QLocale>

namespace varnet::byteCount {

QString format(qint64 bytes) {
    // The formatter has no singular.
    if (bytes == 1)
        return QStringLiteral("1 byte");
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace varnet::byteCount

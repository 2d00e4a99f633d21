#pragma once

#include <QString>
#include <QtGlobal>

// Byte counts as a file manager writes them: SI units with one decimal (2.1 MB).
namespace varnet::byteCount {

QString format(qint64 bytes);

} // namespace varnet::byteCount

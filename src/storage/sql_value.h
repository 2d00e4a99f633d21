#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

namespace varnet {

// A statement argument: NULL, an integer, a text, or a date (bound as its stored text form).
using SqlValue = std::variant<std::nullptr_t, int64_t, QString, QDateTime>;

namespace sqlValue {

template <typename T> SqlValue from(const std::optional<T>& value) {
    if (!value)
        return nullptr;
    return SqlValue(*value);
}

} // namespace sqlValue
} // namespace varnet

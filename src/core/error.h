#pragma once

#include <QString>
#include <stdexcept>

namespace varnet {

// The one error type of the project: what() is the user-readable description.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& description) : std::runtime_error(description.toStdString()) {}
    explicit Error(const std::string& description) : std::runtime_error(description) {}

    QString description() const { return QString::fromUtf8(what()); }
};

} // namespace varnet

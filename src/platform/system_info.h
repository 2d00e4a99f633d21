#pragma once

#include <QString>

namespace varnet {

// Facts about the machine for problem reports.
class SystemInfo {
public:
    virtual ~SystemInfo() = default;
    // e.g. "Debian GNU/Linux 12 (6.1.0-18-amd64)"
    virtual QString osVersion() const = 0;
    // The hardware model, else the machine name.
    virtual QString model() const = 0;
};

} // namespace varnet

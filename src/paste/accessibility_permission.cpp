#include "paste/accessibility_permission.h"

namespace varnet::accessibilityPermission {

bool check(const InputTrust& trust) {
    return trust.isTrusted();
}

bool prompt(InputTrust& trust) {
    return trust.prompt();
}

} // namespace varnet::accessibilityPermission

#include "kit/dictation/dictation_error.h"

#include "kit/foundation/qstring_text.h"

namespace orbly {

bool DictationError::operator==(const DictationError& other) const {
    if (kind != other.kind) {
        return false;
    }
    switch (kind) {
    case Kind::permissionDenied:
        return permission == other.permission;
    case Kind::engine:
        return detail == other.detail || text::nfc(detail) == text::nfc(other.detail);
    default:
        return true;
    }
}

}  // namespace orbly

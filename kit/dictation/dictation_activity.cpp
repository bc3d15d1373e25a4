/*
 * Compares two activity phases by kind and then only by the payload that kind carries.
 */
#include "kit/dictation/dictation_activity.h"

#include "kit/foundation/qstring_text.h"

namespace orbly {

bool DictationActivity::Phase::operator==(const Phase& other) const {
    if (kind != other.kind) {
        return false;
    }
    switch (kind) {
    case Kind::inserted:
    case Kind::sent:
        if (!appName || !other.appName) {
            return appName.has_value() == other.appName.has_value();
        }
        // The plain comparison is tried first; normalising to NFC makes composed and decomposed
        // spellings of a name equal.
        return *appName == *other.appName || text::nfc(*appName) == text::nfc(*other.appName);
    case Kind::failed:
        return error == other.error;
    case Kind::listening:
    case Kind::finishing:
        break;
    }
    return true;
}

}  // namespace orbly

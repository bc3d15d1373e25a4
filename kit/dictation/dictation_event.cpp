/*
 * Compares two events by kind, then by the one payload that kind carries; levels must match
 * exactly, with no tolerance.
 */
#include "kit/dictation/dictation_event.h"

namespace orbly {

bool DictationEvent::operator==(const DictationEvent& other) const {
    if (kind != other.kind) {
        return false;
    }
    switch (kind) {
    case Kind::level:
        return level == other.level;
    case Kind::segment:
        return segment == other.segment;
    case Kind::failed:
        return error == other.error;
    case Kind::ready:
    case Kind::finished:
        break;
    }
    return true;
}

}  // namespace orbly

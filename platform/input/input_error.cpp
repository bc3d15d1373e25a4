/*
 * Turns an InputError into an English sentence chosen by its kind, filling in detail and the X
 * error code where the wording has a place for them.
 */
#include "platform/input/input_error.h"

namespace orbly::platform {

QString InputError::description() const {
    switch (kind) {
    case Kind::noDisplay:
        return QStringLiteral("cannot open the X display \"%1\"").arg(detail);
    case Kind::extensionMissing:
        return QStringLiteral("the X server has no %1 extension").arg(detail);
    case Kind::requestFailed:
        return QStringLiteral("the X server refused %1 (error %2)").arg(detail).arg(code);
    case Kind::chordTaken:
        return QStringLiteral("another program holds the key combination (error %1)").arg(code);
    case Kind::keyUnavailable:
        return QStringLiteral("no key of this keyboard gives %1").arg(detail);
    case Kind::duplicateChord:
        return QStringLiteral("the key combination is already registered");
    case Kind::functionKeyUnavailable:
        return QStringLiteral("the Fn key is handled by the keyboard and never reaches the desktop");
    }
    // Each enumerator returns above, so this is reached only when kind holds a value outside the
    // enum; the caller then gets a null string.
    return {};
}

}  // namespace orbly::platform

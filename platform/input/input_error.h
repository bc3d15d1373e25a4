#pragma once

#include <QString>

namespace orbly::platform {

// Why an input service (pointer monitor, hot keys, key tap, drag pasteboard) could not
// do what was asked. `code` is the X error code when the server refused a request, else 0.
struct InputError {
    enum class Kind {
        noDisplay,               // the X display cannot be opened
        extensionMissing,        // the server lacks an extension the service needs
        requestFailed,           // the server refused a request
        chordTaken,              // another program already holds this key combination
        keyUnavailable,          // no key of the current keyboard gives this key
        duplicateChord,          // this process already registered the combination
        functionKeyUnavailable,  // the Fn key never reaches the desktop
    };

    Kind kind = Kind::requestFailed;
    // The display, extension or request concerned; empty where the kind says it all.
    QString detail;
    int code = 0;

    QString description() const;

    bool operator==(const InputError&) const = default;
};

}  // namespace orbly::platform

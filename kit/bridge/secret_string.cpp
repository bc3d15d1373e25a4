/*
 * Lets go of secret text by wiping it: both assignments swap the new text in through a temporary,
 * and its destructor wipes the old one just as it would for a destroyed secret.
 */
#include "kit/bridge/secret_string.h"

#include "kit/bridge/secure_wipe.h"

namespace orbly {

SecretString& SecretString::operator=(const SecretString& other) {
    if (this != &other) {
        // The old text leaves through `previous`, whose destructor wipes it.
        SecretString previous(other);
        std::swap(text_, previous.text_);
    }
    return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
    if (this != &other) {
        SecretString previous(std::move(other));
        std::swap(text_, previous.text_);
    }
    return *this;
}

SecretString::~SecretString() {
    secure::wipe(text_);
}

void SecretString::wipe() noexcept {
    secure::wipe(text_);
}

QDebug operator<<(QDebug debug, const SecretString&) {
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "<redacted>";
    return debug;
}

}  // namespace orbly

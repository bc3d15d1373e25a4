/*
 * Turns a store error into the localized sentence for the user, with the system's own reason when
 * the error carries an errno and a plain sentence when it does not.
 */
#include "app/transcripts/transcript_save_failure.h"

#include "kit/foundation/l10n.h"

#include <cstring>
#include <type_traits>

namespace orbly {

namespace {

// Zero means no system reason: a store error without a cause and the other alternatives end there.
int errnumOf(const TranscriptStore::Error& error) {
    return std::visit(
        [](const auto& value) -> int {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, FileError>) {
                return value.errnum;
            } else if constexpr (std::is_same_v<T, TranscriptStore::StoreError>) {
                return value.cause ? value.cause->errnum : 0;
            } else {
                return 0;
            }
        },
        error.value);
}

}  // namespace

QString transcriptSaveFailureText(const TranscriptStore::Error& error) {
    const QString table = QStringLiteral("CallTranscript");
    if (const int errnum = errnumOf(error); errnum != 0) {
        // The strerror text fills %@; it comes in the locale's encoding, hence fromLocal8Bit.
        return L10n::format(table,
                            QStringLiteral("The transcript couldn't be saved (%@). Orbly keeps it and tries again."),
                            {QString::fromLocal8Bit(std::strerror(errnum))});
    }
    return L10n::string(table, QStringLiteral("The transcript couldn't be saved. Orbly keeps it and tries again."));
}

}  // namespace orbly

#pragma once

#include "kit/dictation/dictation_error.h"

#include <QString>

#include <optional>
#include <utility>

namespace orbly {

// The payload of the dictation live activity.
struct DictationActivity {
    struct Phase {
        // Inserted: the app took the text, as it showed (a write read back, the pasted
        // text read). Sent: the keys went to the app, which shows nothing either way.
        enum class Kind { listening, finishing, inserted, sent, failed };

        Kind kind = Kind::listening;
        std::optional<QString> appName;  // inserted and sent: the app the text went to
        DictationError error;            // failed only

        static Phase listening() { return {Kind::listening, std::nullopt, {}}; }
        static Phase finishing() { return {Kind::finishing, std::nullopt, {}}; }
        static Phase inserted(std::optional<QString> appName) { return {Kind::inserted, std::move(appName), {}}; }
        static Phase sent(std::optional<QString> appName) { return {Kind::sent, std::move(appName), {}}; }
        static Phase failed(DictationError error) { return {Kind::failed, std::nullopt, std::move(error)}; }

        // True while the run listens or finishes.
        bool isActive() const { return kind == Kind::listening || kind == Kind::finishing; }

        // Inserted and sent compare the app names, failed the errors.
        bool operator==(const Phase& other) const;
    };

    Phase phase;
    double startedAt = 0;  // when the run began, on the caller's clock
    bool latched = false;  // the run is hands-free

    bool operator==(const DictationActivity&) const = default;
};

}  // namespace orbly

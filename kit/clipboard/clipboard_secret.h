#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// A possible credential found in copied text: what kind, the preview that may be shown in
// its place, and whether the user chose to keep it a little longer.
struct ClipboardSecret {
    enum class Kind { anthropic, openAI, github, slack, aws, google, stripe, privateKey, jwt, generic };

    // A captured secret leaves the history this many seconds after it was copied or kept.
    static constexpr double lifetime = 60;

    Kind kind = Kind::generic;
    QString masked;
    bool kept = false;

    bool operator==(const ClipboardSecret&) const = default;
};

inline constexpr std::array<ClipboardSecret::Kind, 10> kAllClipboardSecretKinds = {
    ClipboardSecret::Kind::anthropic, ClipboardSecret::Kind::openAI, ClipboardSecret::Kind::github,
    ClipboardSecret::Kind::slack,     ClipboardSecret::Kind::aws,    ClipboardSecret::Kind::google,
    ClipboardSecret::Kind::stripe,    ClipboardSecret::Kind::privateKey,
    ClipboardSecret::Kind::jwt,       ClipboardSecret::Kind::generic,
};

QString toString(ClipboardSecret::Kind kind);
std::optional<ClipboardSecret::Kind> clipboardSecretKindFromString(QStringView rawValue);
// The localised display name ("GitHub token", "Private key", …).
QString displayName(ClipboardSecret::Kind kind);

}  // namespace orbly

#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>
#include <variant>

namespace corvana {

// The entry names of the app's info table (made at configure time) that the updater reads.
inline constexpr char kFeedURLEntry[] = "CorvanaUpdateFeedURL";
inline constexpr char kPublicKeyEntry[] = "CorvanaUpdatePublicKey";

// Whether updates can run with an info table and an optional feed URL, and why not.
struct UpdaterSetup {
    struct Ready {
        QUrl feedURL;
        bool operator==(const Ready&) const = default;
    };
    struct Disabled {
        QString reason;
        bool operator==(const Disabled&) const = default;
    };

    std::variant<Ready, Disabled> value;

    bool operator==(const UpdaterSetup&) const = default;

    static UpdaterSetup resolve(const QVariantMap& info, const std::optional<QUrl>& feedURL);
    // The 32 key bytes of a well-formed public-key text, else none.
    static std::optional<QByteArray> publicKey(const QVariant& entry);
};

}  // namespace corvana

/*
 * Checks the feed URL first and the key second, stopping at the first failure, whose text becomes
 * the Disabled reason. Ready carries only the URL; the key is checked here, but its bytes come
 * from a separate publicKey call.
 */
#include "corvana/updates/updater_setup.h"

#include <QMetaType>

namespace corvana {

namespace {

bool isString(const QVariant& value) {
    // Looks at the stored type, since toString would also turn a number into text.
    return value.typeId() == QMetaType::QString;
}

UpdaterSetup disabled(QString reason) {
    return UpdaterSetup{UpdaterSetup::Disabled{std::move(reason)}};
}

}  // namespace

// White space around the text is trimmed first. 32 bytes take 44 base64 characters with padding; a
// key of another length is refused even when it decodes.
std::optional<QByteArray> UpdaterSetup::publicKey(const QVariant& entry) {
    if (!isString(entry)) {
        return std::nullopt;
    }
    // Strict: white space or any other character inside the text makes it fail.
    const auto decoded =
        QByteArray::fromBase64Encoding(entry.toString().trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // (A character outside Latin-1 becomes "?", which is no base64 either.)
    if (!decoded || decoded.decoded.size() != 32) {
        return std::nullopt;
    }
    return decoded.decoded;
}

UpdaterSetup UpdaterSetup::resolve(const QVariantMap& info, const std::optional<QUrl>& feedURL) {
    const QString feedEntry = QLatin1String(kFeedURLEntry);
    const QString keyEntry = QLatin1String(kPublicKeyEntry);

    // A URL passed in wins even when it is empty: the table is not tried then, and the https check
    // refuses it.
    std::optional<QUrl> url = feedURL;
    if (!url) {
        const QVariant entry = info.value(feedEntry);
        if (isString(entry)) {
            const QString text = entry.toString().trimmed();
            const QUrl parsed(text, QUrl::StrictMode);
            if (!text.isEmpty() && parsed.isValid()) {
                url = parsed;
            }
        }
    }
    // A blank, malformed or non-string entry ends here too, with the same reason as a missing one.
    if (!url) {
        return disabled(QStringLiteral("No ") + feedEntry +
                        QStringLiteral(" in the build configuration and no feed URL passed to start(feedURL:)."));
    }
    if (url->scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url->host().isEmpty()) {
        return disabled(QStringLiteral("Feed URL must be https: ") + url->toString());
    }
    const QVariant key = info.value(keyEntry);
    if (!info.contains(keyEntry) || !isString(key)) {
        return disabled(QStringLiteral("No ") + keyEntry + QStringLiteral(" in the build configuration."));
    }
    if (!publicKey(key)) {
        return disabled(keyEntry + QStringLiteral(" is a placeholder or not a base64 ed25519 public key."));
    }
    return UpdaterSetup{Ready{*url}};
}

}  // namespace corvana

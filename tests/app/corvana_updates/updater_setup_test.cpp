/*
 * Checks how a feed address and a public key become either a ready setup or one disabled with a
 * reason, and how a slug becomes a feed address. Both tests run tables whose rows hold the inputs
 * and the full expected result, reason text included, so a changed wording fails here. Rows about
 * the feed carry a valid key and rows about the key carry a valid feed, so a single cause decides
 * each outcome; the exception is the row that fixes which problem is reported first.
 */
#include "corvana/updates/update_feed.h"
#include "corvana/updates/updater_setup.h"

#include <gtest/gtest.h>

using corvana::UpdaterSetup;

namespace {

// Filler bytes are enough here: the rows below expect base64 text of exactly 32 bytes to be
// accepted as a key.
const QString validKey = QString::fromLatin1(QByteArray(32, '\x07').toBase64());
const QString missingFeed =
    QStringLiteral("No CorvanaUpdateFeedURL in the build configuration and no feed URL passed to start(feedURL:).");
const QString badKey = QStringLiteral("CorvanaUpdatePublicKey is a placeholder or not a base64 ed25519 public key.");

// An invalid QVariant, as made by {}, leaves its entry out of the map, which differs from an entry
// of the wrong type. The key defaults to a valid one so that feed rows can reach Ready.
QVariantMap info(QVariant feed, QVariant key = validKey) {
    QVariantMap map;
    if (feed.isValid()) {
        map.insert(QStringLiteral("CorvanaUpdateFeedURL"), feed);
    }
    if (key.isValid()) {
        map.insert(QStringLiteral("CorvanaUpdatePublicKey"), key);
    }
    return map;
}

UpdaterSetup ready(const QString& url) {
    return UpdaterSetup{UpdaterSetup::Ready{QUrl(url)}};
}

UpdaterSetup disabled(const QString& reason) {
    return UpdaterSetup{UpdaterSetup::Disabled{reason}};
}

struct SetupCase {
    const char* name;
    QVariantMap info;
    // The address given to start(), or nullopt for none; it takes precedence over the one in info.
    std::optional<QUrl> passed;
    UpdaterSetup expected;
};

TEST(UpdaterSetup, ResolvesTheFeedThenTheKey) {
    const QString feed = QStringLiteral("https://updates.example.org/orbly/appcast.xml");
    // A value must be a string: a byte array counts as missing even when its bytes spell a valid
    // address. White space around either value is trimmed, but a line break inside the key is
    // refused. The sizes 31 and 33 enclose the one accepted length, 32. QUrl lowers the scheme and
    // host, so the row with capitals equals its lowercase address. The last row has a bad feed and
    // a bad key and must report the feed.
    const std::vector<SetupCase> cases = {
        {"no entry, none passed", info({}), std::nullopt, disabled(missingFeed)},
        {"entry of spaces", info(QStringLiteral("   \n")), std::nullopt, disabled(missingFeed)},
        {"entry not a string", info(42), std::nullopt, disabled(missingFeed)},
        {"entry a byte array", info(QByteArray("https://a.example/f.xml")), std::nullopt, disabled(missingFeed)},
        {"valid entry", info(feed), std::nullopt, ready(feed)},
        {"entry trimmed", info(QStringLiteral("  ") + feed + QStringLiteral("\n")), std::nullopt, ready(feed)},
        {"passed wins over a valid entry", info(feed), QUrl(QStringLiteral("https://other.example/a.xml")),
         ready(QStringLiteral("https://other.example/a.xml"))},
        {"capital scheme", info({}), QUrl(QStringLiteral("HTTPS://Updates.Example.org/a.xml")),
         ready(QStringLiteral("https://updates.example.org/a.xml"))},
        {"http", info(QStringLiteral("http://updates.example.org/a.xml")), std::nullopt,
         disabled(QStringLiteral("Feed URL must be https: http://updates.example.org/a.xml"))},
        {"file", info({}), QUrl(QStringLiteral("file:///etc/appcast.xml")),
         disabled(QStringLiteral("Feed URL must be https: file:///etc/appcast.xml"))},
        {"https without host", info({}), QUrl(QStringLiteral("https:/appcast.xml")),
         disabled(QStringLiteral("Feed URL must be https: https:/appcast.xml"))},
        {"no key", info(feed, QVariant()), std::nullopt,
         disabled(QStringLiteral("No CorvanaUpdatePublicKey in the build configuration."))},
        {"key not a string", info(feed, QByteArray(32, 'a')), std::nullopt,
         disabled(QStringLiteral("No CorvanaUpdatePublicKey in the build configuration."))},
        {"31 key bytes", info(feed, QString::fromLatin1(QByteArray(31, 'k').toBase64())), std::nullopt, disabled(badKey)},
        {"33 key bytes", info(feed, QString::fromLatin1(QByteArray(33, 'k').toBase64())), std::nullopt, disabled(badKey)},
        {"placeholder", info(feed, QStringLiteral("SET_AT_CONFIGURE_TIME")), std::nullopt, disabled(badKey)},
        {"line break inside", info(feed, validKey.left(20) + QStringLiteral("\n") + validKey.mid(20)), std::nullopt,
         disabled(badKey)},
        {"white space around", info(feed, QStringLiteral(" \t") + validKey + QStringLiteral("\n")), std::nullopt,
         ready(feed)},
        {"feed problem before key problem", info(QStringLiteral("http://a.example/f.xml"), QStringLiteral("x")),
         std::nullopt, disabled(QStringLiteral("Feed URL must be https: http://a.example/f.xml"))},
    };
    for (const SetupCase& c : cases) {
        EXPECT_EQ(UpdaterSetup::resolve(c.info, c.passed), c.expected) << c.name;
    }
}

TEST(CorvanaUpdateFeed, AcceptsOnlyLowercaseSlugs) {
    const QUrl base(QStringLiteral("https://updates.example.org/updates/"));
    // A slug may hold lowercase letters, digits and hyphens but can't start with a hyphen. A slash
    // is refused, as it would add a level to the path.
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {QString(), std::nullopt},
        {QStringLiteral("-x"), std::nullopt},
        {QStringLiteral("Orbly"), std::nullopt},
        {QStringLiteral("a b"), std::nullopt},
        {QStringLiteral("a.b"), std::nullopt},
        {QStringLiteral("a/b"), std::nullopt},
        {QStringLiteral("orbly"), QStringLiteral("https://updates.example.org/updates/orbly/appcast.xml")},
        {QStringLiteral("orbly-2"), QStringLiteral("https://updates.example.org/updates/orbly-2/appcast.xml")},
        {QStringLiteral("a-"), QStringLiteral("https://updates.example.org/updates/a-/appcast.xml")},
    };
    for (const auto& [slug, expected] : cases) {
        const auto url = corvana::CorvanaUpdateFeed::url(slug, base);
        EXPECT_EQ(url ? std::optional<QString>(url->toString()) : std::nullopt, expected) << slug.toStdString();
    }
    // A base without the closing slash still gets the slug as a directory.
    EXPECT_EQ(corvana::CorvanaUpdateFeed::url(QStringLiteral("orbly"), QUrl(QStringLiteral("https://h.example/u")))->toString(),
              QStringLiteral("https://h.example/u/orbly/appcast.xml"));
    // A site's endpoint is its "updates/" folder, under a path too.
    EXPECT_EQ(corvana::CorvanaUpdateFeed::endpoint(QUrl(QStringLiteral("https://orbly.example/"))).toString(),
              QStringLiteral("https://orbly.example/updates/"));
    // Resolving the relative path updates/ against a base without a closing slash would replace
    // its last part and lose orbly, so the folder has to be added below the whole path.
    EXPECT_EQ(corvana::CorvanaUpdateFeed::endpoint(QUrl(QStringLiteral("https://example.org/orbly"))).toString(),
              QStringLiteral("https://example.org/orbly/updates/"));
}

}  // namespace

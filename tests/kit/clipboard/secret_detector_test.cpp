#include "kit/clipboard/secret_detector.h"

#include "clipboard_test_support.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using SecretKind = ClipboardSecret::Kind;
using testing::repeated;

const QString kGithub = QStringLiteral("ghp_abcdefghijklmnopqrstuvwxyz0123456789");
const QString kGeneric = QStringLiteral("Xk9fQ2mZ7pL4vB8nR1tY6wC3hJ5dG0sA");
const QString kPem = QStringLiteral(
    "-----BEGIN OPENSSH PRIVATE KEY-----\n"
    "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n"
    "-----END OPENSSH PRIVATE KEY-----");

struct DetectCase {
    const char* name;
    QString text;
    std::optional<SecretKind> kind;
    QString masked;
};

TEST(SecretDetectorTest, VendorTokensAreReportedAsTheirVendor) {
    const DetectCase cases[] = {
        {"anthropic", QStringLiteral("sk-ant-api03-AbCdEfGhIjKlMnOpQrStUvWxYz0123456789"), SecretKind::anthropic,
         QStringLiteral("sk-ant-\u20266789")},
        {"openAI project", QStringLiteral("sk-proj-AbCdEfGhIjKlMnOpQrStUvWxYz01"), SecretKind::openAI,
         QStringLiteral("sk-proj-\u2026Yz01")},
        {"openAI plain", QStringLiteral("sk-AbCdEfGhIjKlMnOpQrStUvWx"), SecretKind::openAI, QStringLiteral("sk-\u2026UvWx")},
        {"github classic", kGithub, SecretKind::github, QStringLiteral("ghp_\u20266789")},
        {"github fine-grained", QStringLiteral("github_pat_11ABCDEFG0123456789_abcdefghijkl"), SecretKind::github,
         QStringLiteral("github_pat_\u2026ijkl")},
        {"slack", QStringLiteral("xoxb-1234567890-abcdefghij"), SecretKind::slack, QStringLiteral("xoxb-\u2026ghij")},
        {"aws", QStringLiteral("AKIAIOSFODNN7EXAMPLE"), SecretKind::aws, QStringLiteral("AKIA\u2026MPLE")},
        {"aws temporary", QStringLiteral("ASIAIOSFODNN7EXAMPLE"), SecretKind::aws, QStringLiteral("ASIA\u2026MPLE")},
        {"google", QStringLiteral("AIzaSyA1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q"), SecretKind::google,
         QStringLiteral("AIza\u20265p6Q")},
        {"stripe", QStringLiteral("sk_test_4eC39HqLyjWDarjtT1zdp7dc"), SecretKind::stripe, QStringLiteral("sk_test_\u2026p7dc")},
        {"jwt", QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U"),
         SecretKind::jwt, QStringLiteral("eyJ\u2026sR8U")},
        {"generic", kGeneric, SecretKind::generic, QStringLiteral("Xk9f\u2026G0sA")},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ClipboardSecret> secret = SecretDetector::detect(c.text);
        ASSERT_TRUE(secret);
        EXPECT_EQ(secret->kind, *c.kind);
        EXPECT_EQ(secret->masked, c.masked);
        EXPECT_FALSE(secret->kept);
    }
}

TEST(SecretDetectorTest, AssignmentsShowTheNameAndTheMaskedValue) {
    const DetectCase cases[] = {
        {"no spaces keeps the colon", QStringLiteral("TOKEN:") + kGithub, SecretKind::github,
         QStringLiteral("TOKEN:ghp_\u20266789")},
        {"space after colon", QStringLiteral("TOKEN: ") + kGithub, SecretKind::github, QStringLiteral("TOKEN: ghp_\u20266789")},
        {"spaces around equals", QStringLiteral("TOKEN = ") + kGithub, SecretKind::github,
         QStringLiteral("TOKEN=ghp_\u20266789")},
        {"bearer header", QStringLiteral("Authorization: Bearer ") + kGithub, SecretKind::github,
         QStringLiteral("Authorization: ghp_\u20266789")},
        {"export, quotes and semicolon", QStringLiteral("export API_TOKEN=\"") + kGithub + QStringLiteral("\";"),
         SecretKind::github, QStringLiteral("API_TOKEN=ghp_\u20266789")},
        {"single quotes without spaces", QStringLiteral("api.key='") + kGeneric + QStringLiteral("';"), SecretKind::generic,
         QStringLiteral("api.key=Xk9f\u2026G0sA")},
        {"short value: the whole line is the token",
         QStringLiteral("AbCdEfGhIjKlMnOpQrStUvWx12345=Zq8Xw2Lm5R"), SecretKind::generic, QStringLiteral("AbCd\u2026Lm5R")},
        {"short value with spaces", QStringLiteral("PASSWORD = hunter2"), std::nullopt, {}},
        {"a token and a comment", kGithub + QStringLiteral(" # my token"), std::nullopt, {}},
        {"two token lines", kGithub + QStringLiteral("\n") + kGeneric, std::nullopt, {}},
        {"surrounding blanks", QStringLiteral("\n\t ") + kGithub + QStringLiteral("  \n"), SecretKind::github,
         QStringLiteral("ghp_\u20266789")},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ClipboardSecret> secret = SecretDetector::detect(c.text);
        ASSERT_EQ(secret.has_value(), c.kind.has_value());
        if (secret) {
            EXPECT_EQ(secret->kind, *c.kind);
            EXPECT_EQ(secret->masked, c.masked);
        }
    }
}

TEST(SecretDetectorTest, PrivateKeyBlocksAnywhereUpToTheSizeLimit) {
    const QString prose = QStringLiteral("Here it is:\n\n") + kPem + QStringLiteral("\n\nthanks\n");
    const std::optional<ClipboardSecret> secret = SecretDetector::detect(prose);
    ASSERT_TRUE(secret);
    EXPECT_EQ(secret->kind, SecretKind::privateKey);
    EXPECT_EQ(secret->masked, QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----"));

    const QString padded16384 = kPem + u'\n' + repeated(u'x', 16384 - kPem.size() - 1);
    ASSERT_EQ(padded16384.toUtf8().size(), 16384);
    EXPECT_TRUE(SecretDetector::detect(padded16384));
    EXPECT_FALSE(SecretDetector::detect(padded16384 + u'x'));

    const std::optional<ClipboardSecret> bare =
        SecretDetector::detect(QStringLiteral("-----BEGIN X-----\nabc\nEND PRIVATE KEY-----"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->masked, QStringLiteral("END PRIVATE KEY-----"));
}

TEST(SecretDetectorTest, PrivateKeyOnOneLineShowsOnlyItsMarker) {
    const QString material = QStringLiteral("MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7");
    const struct {
        const char* name;
        QString text;
        QString masked;
    } cases[] = {
        {"escaped in a JSON key file",
         QStringLiteral("{\n  \"type\": \"service_account\",\n  \"private_key\": \"-----BEGIN PRIVATE KEY-----\\n") +
             material + QStringLiteral("\\n-----END PRIVATE KEY-----\\n\",\n}"),
         QStringLiteral("-----BEGIN PRIVATE KEY-----")},
        {"line breaks turned into spaces",
         QStringLiteral("-----BEGIN RSA PRIVATE KEY----- ") + material + QStringLiteral(" -----END RSA PRIVATE KEY-----"),
         QStringLiteral("-----BEGIN RSA PRIVATE KEY-----")},
        {"material glued to the end marker",
         QStringLiteral("-----BEGIN KEY-----\n") + material + QStringLiteral("-----END EC PRIVATE KEY-----"),
         QStringLiteral("-----END EC PRIVATE KEY-----")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ClipboardSecret> secret = SecretDetector::detect(c.text);
        ASSERT_TRUE(secret);
        EXPECT_EQ(secret->kind, SecretKind::privateKey);
        EXPECT_EQ(secret->masked, c.masked);
        EXPECT_FALSE(secret->masked.contains(material.left(8)));
    }
}

TEST(SecretDetectorTest, ThingsThatAreNotSecrets) {
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"blank", QStringLiteral(" \n\t")},
        {"commit hash", QStringLiteral("9fceb02d0ae598e95dc970b74767f19372d61af8")},
        {"15 characters", QStringLiteral("Ab1Cd2Ef3Gh4Ij5")},
        {"20 characters without a rule", QStringLiteral("Ab1Cd2Ef3Gh4Ij5Kl6M")},
        {"prose", QStringLiteral("Meet me at the station at five.")},
        {"word", QStringLiteral("supercalifragilisticexpialidocious")},
        {"path", QStringLiteral("/usr/local/share/applications/app.desktop")},
        {"repetitive", QStringLiteral("AAAAaaaa1111AAAAaaaa1111AAAAaaaa1111")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(SecretDetector::detect(c.text));
    }
}

TEST(SecretDetectorTest, MaskWithoutRoomForATail) {
    EXPECT_EQ(SecretDetector::mask(u"ghp_abc", SecretKind::github), QStringLiteral("ghp_\u2026"));
    EXPECT_EQ(SecretDetector::mask(u"abcdefghijk", SecretKind::generic), QStringLiteral("abcd\u2026"));
    EXPECT_EQ(SecretDetector::mask(u"abcdefghijkl", SecretKind::generic), QStringLiteral("abcd\u2026ijkl"));
    EXPECT_EQ(SecretDetector::mask(u"sk-svcacct-abcdefgh", SecretKind::openAI), QStringLiteral("sk-svcacct-\u2026efgh"));
    EXPECT_EQ(SecretDetector::mask(u"sk-admin-abcdefg", SecretKind::openAI), QStringLiteral("sk-admin-\u2026"));
}

TEST(SecretDetectorTest, EntropyAndTransitions) {
    EXPECT_DOUBLE_EQ(SecretDetector::entropy(u"aaaa"), 0);
    EXPECT_DOUBLE_EQ(SecretDetector::entropy(u"abcd"), 2);
    EXPECT_DOUBLE_EQ(SecretDetector::transitionRatio(u"a"), 0);
    EXPECT_DOUBLE_EQ(SecretDetector::transitionRatio(u"aA1-"), 1);
    EXPECT_DOUBLE_EQ(SecretDetector::transitionRatio(u"aaAA"), 1.0 / 3.0);
    EXPECT_TRUE(SecretDetector::looksLikeToken(kGeneric));
    EXPECT_FALSE(SecretDetector::looksLikeToken(kGeneric.left(31)));
    EXPECT_FALSE(SecretDetector::looksLikeToken(kGeneric + QStringLiteral("!")));
    EXPECT_FALSE(SecretDetector::looksLikeToken(QStringLiteral("ABCDEF0123456789abcdef0123456789")));
}

TEST(SecretDetectorTest, KindNames) {
    for (const SecretKind kind : kAllClipboardSecretKinds) {
        EXPECT_EQ(clipboardSecretKindFromString(toString(kind)), kind);
    }
    EXPECT_EQ(toString(SecretKind::openAI), QStringLiteral("openAI"));
    EXPECT_EQ(displayName(SecretKind::privateKey), QStringLiteral("Private key"));
    EXPECT_EQ(displayName(SecretKind::generic), QStringLiteral("Token"));
}

}  // namespace
}  // namespace orbly

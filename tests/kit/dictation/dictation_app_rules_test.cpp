#include "kit/dictation/dictation_app_categories.h"
#include "kit/dictation/dictation_app_rules.h"
#include "kit/dictation/dictation_override_store.h"

#include "kit/foundation/settings_store.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;
using Kind = DictationAppRule::Target::Kind;
using C = AppCategory;
using M = DictationMode;

const auto noApps = [](const QString&) { return false; };

TEST(DictationAppCategories, TableSizes) {
    EXPECT_EQ(DictationAppCategories::bundleCategories().size(), 70);
    EXPECT_EQ(DictationAppCategories::hostCategories().size(), 35);
    EXPECT_EQ(DictationAppCategories::browsers().size(), 16);
    EXPECT_EQ(DictationAppRules::bundleIDFirstLabels().size(), 32);
    EXPECT_EQ(DictationCompetitors::known().size(), 6);
    // Stored lower-cased, looked up lower-cased.
    EXPECT_EQ(DictationAppCategories::category(u"COM.Microsoft.VSCode"_s, std::nullopt, {}), C::code);
    EXPECT_EQ(DictationAppCategories::category(u"com.parcelle.app"_s, std::nullopt, {}), C::email);
    EXPECT_TRUE(DictationAppCategories::isBrowser(u"Com.Google.Chrome"_s));
    EXPECT_FALSE(DictationAppCategories::isBrowser(std::nullopt));
}

TEST(DictationAppCategories, NormalizedHost) {
    const struct {
        QString text;
        std::optional<QString> host;
    } cases[] = {
        {u"  WWW.Example.COM. "_s, u"www.example.com"_s},
        {u"Example.com.."_s, u"example.com"_s},
        {u"example.com/path"_s, std::nullopt},
        {u"HTTPS://Example.com:8443/a/b?q=1"_s, u"example.com"_s},
        {u"file:///tmp/x"_s, std::nullopt},
        {u"a b.com"_s, std::nullopt},
        {u" \n"_s, std::nullopt},
        {u"..."_s, std::nullopt},
        {u"https://"_s + QString(DictationAppCategories::maxPageTextLength, u'a'), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictationAppCategories::normalizedHost(c.text), c.host) << c.text.left(40).toStdString();
    }
}

TEST(DictationAppCategories, HostCandidates) {
    EXPECT_EQ(DictationAppCategories::hostCandidates(u"a.b.c.d"_s), (QStringList{u"a.b.c.d"_s, u"b.c.d"_s, u"c.d"_s}));
    EXPECT_EQ(DictationAppCategories::hostCandidates(u"localhost"_s), QStringList{u"localhost"_s});
    EXPECT_EQ(DictationAppCategories::hostCandidates(u"x..y"_s), QStringList{u"x.y"_s});
}

TEST(DictationAppCategories, Category) {
    const QString chrome = u"com.google.chrome"_s;
    const DictationCategoryOverrides overrides{{u"example.org"_s, C::docs}, {chrome, C::chat}};
    const struct {
        const char* name;
        std::optional<QString> bundle;
        std::optional<QString> page;
        DictationCategoryOverrides overrides;
        C category;
    } cases[] = {
        {"path without a scheme", chrome, u"github.com/orbly"_s, {}, C::other},
        {"subdomain of a table host", chrome, u"https://gist.github.com/x"_s, {}, C::code},
        {"page row beats the app's", u"com.microsoft.VSCode"_s, u"mail.google.com"_s, {}, C::email},
        {"parent-domain override beats the app's", chrome, u"https://docs.example.org/"_s, overrides, C::docs},
        {"app override", chrome, u"github.com"_s, overrides, C::chat},
        {"host without an app", std::nullopt, u"claude.ai"_s, {}, C::aiPrompt},
        {"neither", std::nullopt, std::nullopt, {}, C::other},
        {"unknown app", u"org.example.unknown"_s, std::nullopt, {}, C::other},
        {"one-label host is tried", std::nullopt, u"intranet"_s, {{u"intranet"_s, C::workChat}}, C::workChat},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictationAppCategories::category(c.bundle, c.page, c.overrides), c.category) << c.name;
    }
}

TEST(DictationAppCategories, ContextCountsThePageOnlyInABrowser) {
    const DictationContext browser = DictationAppCategories::context(
        u"Com.Google.Chrome"_s, u"Chrome"_s, 42, u"https://App.Slack.com/client"_s, {});
    EXPECT_EQ(browser.bundleID, u"Com.Google.Chrome"_s);
    EXPECT_EQ(browser.appName, u"Chrome"_s);
    EXPECT_EQ(browser.processID, 42);
    EXPECT_EQ(browser.webHost, u"app.slack.com"_s);
    EXPECT_EQ(browser.category, C::workChat);

    const DictationContext editor =
        DictationAppCategories::context(u"com.microsoft.VSCode"_s, std::nullopt, std::nullopt, u"mail.google.com"_s, {});
    EXPECT_EQ(editor.webHost, std::nullopt);
    EXPECT_EQ(editor.category, C::code);

    const DictationContext none = DictationAppCategories::context(std::nullopt, std::nullopt, std::nullopt,
                                                                  u"mail.google.com"_s, {});
    EXPECT_EQ(none.webHost, std::nullopt);
    EXPECT_EQ(none.category, C::other);
}

TEST(DictationCompetitors, TableOrderWinsAndCaseIsIgnored) {
    EXPECT_EQ(DictationCompetitors::runningCompetitor({u"com.aquavoice.app"_s, u"COM.ELECTRON.WISPR-FLOW"_s}),
              u"Wispr Flow"_s);
    EXPECT_EQ(DictationCompetitors::runningCompetitor({u"com.prakashjoshipax.voiceink"_s}), u"VoiceInk"_s);
    EXPECT_EQ(DictationCompetitors::runningCompetitor({u"org.example"_s}), std::nullopt);
}

TEST(DictationAppRules, NormalizedHost) {
    const struct {
        QString text;
        std::optional<QString> host;
    } cases[] = {
        {u"  HTTPS://WWW.Example.com/some/path  "_s, u"example.com"_s},
        {u"example.com/path"_s, u"example.com"_s},
        {u"Example.COM:8080"_s, u"example.com"_s},
        {u"localhost"_s, u"localhost"_s},
        {u"intranet"_s, std::nullopt},
        {u".example.com"_s, std::nullopt},
        {u"example..com"_s, std::nullopt},
        {u"exa mple.com"_s, std::nullopt},
        {u"ex_ample.com"_s, std::nullopt},
        {u"bücher.de"_s, u"bücher.de"_s},
        {u"a-b.example"_s, u"a-b.example"_s},
        {u""_s, std::nullopt},
        {u" \t "_s, std::nullopt},
        {u"www."_s, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictationAppRules::normalizedHost(c.text), c.host) << c.text.toStdString();
    }
}

TEST(DictationAppRules, Rule) {
    const DictationAppRule app(u"  Com.Apple.Mail\n"_s, Kind::app, std::nullopt, std::nullopt);
    EXPECT_EQ(app.target.value, u"com.apple.mail"_s);
    EXPECT_EQ(app.id(), u"app:com.apple.mail"_s);
    EXPECT_TRUE(app.isEmpty());
    EXPECT_EQ(app.detectedCategory(), C::email);
    EXPECT_EQ(app.suggestedMode(), M::formal);
    EXPECT_EQ(app.effectiveMode(), M::formal);

    const DictationAppRule site(u"https://WWW.GitHub.com/orbly"_s, Kind::website, M::plain, std::nullopt);
    EXPECT_EQ(site.id(), u"web:github.com"_s);
    EXPECT_EQ(site.detectedCategory(), C::code);
    EXPECT_EQ(site.effectiveMode(), M::plain);
    EXPECT_EQ(site.suggestedMode(), M::prompt);

    // No host: lower-cased, untrimmed.
    const DictationAppRule odd(u" Not A Host "_s, Kind::website, std::nullopt, C::chat);
    EXPECT_EQ(odd.target.value, u" not a host "_s);
    EXPECT_EQ(odd.effectiveCategory(), C::chat);
    EXPECT_EQ(odd.suggestedMode(), M::casual);

    EXPECT_EQ(displayName(C::workChat), u"Work chat"_s);
    EXPECT_EQ(displayName(C::aiPrompt), u"AI prompt"_s);
    EXPECT_EQ(displayName(C::docs), u"Documents"_s);
    EXPECT_EQ(displayName(M::prompt), u"Prompt"_s);
}

TEST(DictationAppRules, LoadDecidesTheKindOfCategoryOnlyKeys) {
    MemorySettingsStore store;
    store.setValue(DictationOverrideStore::modeOverridesKey,
                   u"{\"byBundleID\":{\"com.tinyspeck.slackmacgap\":\"formal\"},"
                   "\"byWebHost\":{\"www.Example.org\":\"casual\"}}"_s);
    store.setValue(DictationOverrideStore::categoryOverridesKey,
                   QVariantMap{{u"com.notinstalled.app"_s, u"code"_s},
                               {u"example.de"_s, u"docs"_s},
                               {u"info.thing"_s, u"chat"_s},
                               {u"myapp.local"_s, u"email"_s},
                               {u"com.tinyspeck.slackmacgap"_s, u"workChat"_s},
                               {u"example.org"_s, u"other"_s}});
    const auto known = [](const QString& key) { return key == u"myapp.local"; };
    const QList<DictationAppRule> rules = DictationAppRules::load(store, known);
    const QList<DictationAppRule> expected{
        DictationAppRule(u"com.notinstalled.app"_s, Kind::app, std::nullopt, C::code),
        DictationAppRule(u"com.tinyspeck.slackmacgap"_s, Kind::app, M::formal, C::workChat),
        DictationAppRule(u"info.thing"_s, Kind::app, std::nullopt, C::chat),
        DictationAppRule(u"myapp.local"_s, Kind::app, std::nullopt, C::email),
        DictationAppRule(u"example.de"_s, Kind::website, std::nullopt, C::docs),
        DictationAppRule(u"example.org"_s, Kind::website, M::casual, C::other),
    };
    EXPECT_EQ(rules, expected);
    // Without an installed-app check the first label alone decides.
    EXPECT_EQ(DictationAppRules::load(store, {})[3].target,
              (DictationAppRule::Target{Kind::website, u"example.de"_s}));

    EXPECT_TRUE(DictationAppRules::load(MemorySettingsStore(), noApps).isEmpty());
}

TEST(DictationAppRules, LoadSortsByCodePoint) {
    MemorySettingsStore store;
    store.setValue(DictationOverrideStore::modeOverridesKey,
                   u"{\"byBundleID\":{\"b.\U0001F600\":\"plain\",\"b.\uFF5E\":\"plain\",\"a.z\":\"plain\","
                   "\"B.A\":\"plain\"},\"byWebHost\":{}}"_s);
    QStringList values;
    for (const DictationAppRule& rule : DictationAppRules::load(store, noApps)) {
        values.append(rule.target.value);
    }
    EXPECT_EQ(values, (QStringList{u"a.z"_s, u"b.a"_s, u"b.\uFF5E"_s, u"b.\U0001F600"_s}));
}

TEST(DictationAppRules, SaveReplacesTheStoredState) {
    MemorySettingsStore store;
    store.setValue(DictationOverrideStore::categoryOverridesKey, QVariantMap{{u"gone.example"_s, u"chat"_s}});
    const QList<DictationAppRule> rules{
        DictationAppRule(u"com.apple.mail"_s, Kind::app, M::formal, std::nullopt),
        DictationAppRule(u"com.empty.app"_s, Kind::app, std::nullopt, std::nullopt),
        DictationAppRule(u"example.com"_s, Kind::website, M::casual, C::docs),
        DictationAppRule(u"example.com"_s, Kind::website, std::nullopt, C::docs),
        DictationAppRule(u"Com.Editor"_s, Kind::app, std::nullopt, C::code),
    };
    DictationAppRules::save(rules, store);
    EXPECT_EQ(store.stringValue(DictationOverrideStore::modeOverridesKey),
              u"{\"byBundleID\":{\"com.apple.mail\":\"formal\"},\"byWebHost\":{}}"_s);
    EXPECT_EQ(store.dictionaryValue(DictationOverrideStore::categoryOverridesKey),
              (QVariantMap{{u"com.editor"_s, u"code"_s}, {u"example.com"_s, u"docs"_s}}));

    // What was saved loads back, merged per target.
    EXPECT_EQ(DictationAppRules::load(store, noApps),
              (QList<DictationAppRule>{DictationAppRule(u"com.apple.mail"_s, Kind::app, M::formal, std::nullopt),
                                       DictationAppRule(u"com.editor"_s, Kind::app, std::nullopt, C::code),
                                       DictationAppRule(u"example.com"_s, Kind::website, std::nullopt, C::docs)}));

    DictationAppRules::save({}, store);
    EXPECT_TRUE(store.storedValues().isEmpty());
}

TEST(DictationAppRules, Upsert) {
    const DictationAppRule app(u"example.com"_s, Kind::app, M::formal, std::nullopt);
    const DictationAppRule site(u"example.com"_s, Kind::website, M::casual, std::nullopt);
    const DictationAppRule other(u"other.com"_s, Kind::website, M::plain, std::nullopt);
    // Same value, other kind: appended.
    EXPECT_EQ(DictationAppRules::upsert(site, {app, other}), (QList<DictationAppRule>{app, other, site}));
    // Same kind and value: replaced whole, in place.
    const DictationAppRule changed(u"example.com"_s, Kind::website, std::nullopt, C::docs);
    EXPECT_EQ(DictationAppRules::upsert(changed, {site, other, app}), (QList<DictationAppRule>{changed, other, app}));
    EXPECT_NE(qHash(site), qHash(changed));
}

}  // namespace
}  // namespace orbly

/*
 * Checks how a dictation mode chosen for one app or one site is keyed, looked up, saved and
 * applied to a request. A lookup tries the web host and its parent domains, then the bundle
 * identifier, and effectiveMode falls back to the default of the app category. The store keeps
 * both maps as one JSON text under a settings key, and loading normalises keys that plain decoding
 * leaves as written. DictationRunSetup puts the resulting mode into a request with locale, context
 * and vocabulary, tells a voice note from ordinary dictation, and orders the spoken-form
 * replacements.
 */
#include "kit/dictation/dictation_mode_overrides.h"
#include "kit/dictation/dictation_override_store.h"
#include "kit/dictation/dictation_run_setup.h"

#include "kit/foundation/json.h"
#include "kit/foundation/settings_store.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;
using M = DictationMode;

// Leaves the second and third constructor arguments empty, so that bundle, host and category
// decide the result. The category defaults to other, and the tests name it where the category
// fallback matters.
DictationContext context(std::optional<QString> bundleID, std::optional<QString> host,
                         AppCategory category = AppCategory::other) {
    return DictationContext(std::move(bundleID), std::nullopt, std::nullopt, std::move(host), category);
}

// The hosts the lookup tries for a context's host: one override at a time, so each hit
// shows one step of the chain.
QStringList hostsLookedUp(const QString& host) {
    QStringList tried;
    // A host with n dots gives n + 1 candidates, from the full name down to the last label. For
    // docs.example.co.uk these are docs.example.co.uk, example.co.uk, co.uk and uk; a candidate
    // that the lookup skips is simply absent from the result.
    for (qsizetype labels = 0; labels <= host.count(u'.'); ++labels) {
        const QString candidate = host.section(u'.', labels);
        DictationModeOverrides overrides;
        // Written straight into the map, past the normalisation in setHostMode, so the key is
        // exactly the candidate. Fresh overrides in each round keep an earlier candidate from
        // answering for a later one.
        overrides.byWebHost.insert(candidate, M::formal);
        if (overrides.mode(context(std::nullopt, host))) {
            tried.append(candidate);
        }
    }
    return tried;
}

TEST(DictationModeOverrides, NormalisesKeys) {
    const DictationModeOverrides overrides({{u"Com.Apple.Mail"_s, M::formal}, {u" com.x "_s, M::plain}},
                                           {{u"  WWW.Example.COM\t"_s, M::casual}, {u"www.www.a.b"_s, M::prompt}});
    EXPECT_EQ(overrides.byBundleID, (DictationModeOverrides::Map{{u"com.apple.mail"_s, M::formal},
                                                                 {u" com.x "_s, M::plain}}));
    EXPECT_EQ(overrides.byWebHost, (DictationModeOverrides::Map{{u"example.com"_s, M::casual},
                                                                {u"www.a.b"_s, M::prompt}}));
    EXPECT_EQ(DictationModeOverrides::normalizeHost(u"https://www.a.b/"), u"https://www.a.b/"_s);
}

TEST(DictationModeOverrides, KeysThatNormaliseAlikeKeepTheLastInCodePointOrder) {
    // "Www.a.com" < "a.com" < "www.a.com" in code-point order: the last one survives.
    const DictationModeOverrides hosts({}, {{u"www.a.com"_s, M::plain}, {u"a.com"_s, M::formal},
                                            {u"Www.a.com"_s, M::casual}});
    EXPECT_EQ(hosts.byWebHost, (DictationModeOverrides::Map{{u"a.com"_s, M::plain}}));
    // The same rule for bundle identifiers: "A" (U+0041) sorts before "a" (U+0061), so the value
    // of "a" is written last and stays.
    const DictationModeOverrides folded({{u"A"_s, M::formal}, {u"a"_s, M::casual}}, {});
    EXPECT_EQ(folded.byBundleID, (DictationModeOverrides::Map{{u"a"_s, M::casual}}));
}

TEST(DictationModeOverrides, HostLookupWalksParentDomains) {
    // The walk stops before the last label: "uk" is not tried, so an override cannot cover a whole
    // top-level domain that way. A host with a single label, such as localhost below, is still
    // looked up under its own name.
    EXPECT_EQ(hostsLookedUp(u"docs.example.co.uk"_s),
              (QStringList{u"docs.example.co.uk"_s, u"example.co.uk"_s, u"co.uk"_s}));
    EXPECT_EQ(hostsLookedUp(u"localhost"_s), QStringList{u"localhost"_s});

    DictationModeOverrides overrides;
    // Both setters get mixed-case input and store normalised keys, github.com and
    // com.google.chrome. The cases below rely on that, since their contexts spell the names
    // differently.
    overrides.setHostMode(M::prompt, u"WWW.GitHub.com");
    overrides.setBundleMode(M::formal, u"Com.Google.Chrome");
    // Chrome has its own override here, so each case with that bundle shows which side wins:
    // prompt means the host matched, formal means that the lookup fell through to the app. In the
    // last case the host "com" is a parent of the stored github.com, and a lookup goes from the
    // host up to its parents, not down.
    const struct {
        const char* name;
        DictationContext context;
        std::optional<M> mode;
    } cases[] = {
        {"site in its browser", context(u"com.google.chrome"_s, u"github.com"_s), M::prompt},
        {"subdomain", context(u"com.google.chrome"_s, u"gist.github.com"_s), M::prompt},
        {"stored www form", context(std::nullopt, u"www.github.com"_s), M::prompt},
        {"another site", context(u"com.google.chrome"_s, u"example.com"_s), M::formal},
        {"app only", context(u"COM.GOOGLE.CHROME"_s, std::nullopt), M::formal},
        {"nothing", context(u"org.mozilla.firefox"_s, u"com"_s), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(overrides.mode(c.context), c.mode) << c.name;
    }
    // With neither host nor bundle to match, the email category supplies formal. On the next line
    // the category is the same, but the host override outranks it.
    EXPECT_EQ(overrides.effectiveMode(context(std::nullopt, std::nullopt, AppCategory::email)), M::formal);
    EXPECT_EQ(overrides.effectiveMode(context(std::nullopt, u"github.com"_s, AppCategory::email)), M::prompt);
    const DictationRequest request(DictationLocale(), context(u"com.apple.mail"_s, std::nullopt, AppCategory::email),
                                   std::nullopt, DictationPurpose::dictation, DictationAudioInput::microphone(), {});
    // There is no override for com.apple.mail, so the request comes back equal to the one passed
    // in. The category default is not written into it, which would be effectiveMode's answer.
    EXPECT_EQ(overrides.applyingTo(request), request);
    DictationRequest inBrowser = request;
    inBrowser.context = context(u"com.google.chrome"_s, u"github.com"_s, AppCategory::code);
    // The request already carries a mode that differs from the override, to show that applyingTo
    // replaces it instead of just filling a gap.
    inBrowser.mode = M::casual;
    EXPECT_EQ(overrides.applyingTo(inBrowser).mode, M::prompt);
    // An empty mode removes the entry. The same context that gave prompt above then falls through
    // to the Chrome override.
    overrides.setHostMode(std::nullopt, u"github.com");
    EXPECT_EQ(overrides.mode(context(u"com.google.chrome"_s, u"github.com"_s)), M::formal);
}

TEST(DictationModeOverrides, Decoding) {
    // Both maps must be present as objects and each value must be a known mode name; one bad entry
    // rejects the whole document. Unknown members such as "extra" are ignored.
    const struct {
        const char* json;
        bool decodes;
    } cases[] = {
        {R"({"byBundleID":{"A":"formal"},"byWebHost":{},"extra":1})", true},
        {R"({"byBundleID":{}})", false},
        {R"({"byBundleID":{},"byWebHost":null})", false},
        {R"({"byBundleID":{"a":"shouty"},"byWebHost":{}})", false},
        {R"({"byBundleID":{"a":1},"byWebHost":{}})", false},
        {R"({"byBundleID":[],"byWebHost":{}})", false},
        {R"([])", false},
    };
    for (const auto& c : cases) {
        // The result of parseJson is dereferenced unchecked, so a case added here has to be valid
        // JSON; text that does not parse belongs in the store test below.
        const auto decoded = DictationModeOverrides::decode(*parseJson(c.json));
        EXPECT_EQ(decoded.has_value(), c.decodes) << c.json;
    }
    // Decoding keeps keys as written; the store normalises them.
    const auto decoded = DictationModeOverrides::decode(*parseJson(R"({"byBundleID":{"A":"formal"},"byWebHost":{}})"));
    EXPECT_EQ(decoded->byBundleID.keys(), QStringList{u"A"_s});
}

TEST(DictationOverrideStore, SaveAndLoadModeOverrides) {
    MemorySettingsStore store;
    DictationModeOverrides overrides;
    overrides.setBundleMode(M::formal, u"com.apple.mail");
    DictationOverrideStore::saveModeOverrides(overrides, store);
    // Compares the exact stored text: compact, and with both maps written out even when one is
    // empty. Decoding refuses a document that lacks one of them.
    EXPECT_EQ(store.storedValues().value(DictationOverrideStore::modeOverridesKey),
              QVariant(u"{\"byBundleID\":{\"com.apple.mail\":\"formal\"},\"byWebHost\":{}}"_s));

    // Added after com.apple.mail but written before it, because keys come out sorted. In the same
    // way a.dev precedes z.dev/a, whose slash is written without a backslash.
    overrides.setBundleMode(M::casual, u"b.app");
    overrides.setHostMode(M::prompt, u"z.dev/a");
    overrides.setHostMode(M::plain, u"a.dev");
    DictationOverrideStore::saveModeOverrides(overrides, store);
    EXPECT_EQ(store.stringValue(DictationOverrideStore::modeOverridesKey),
              u"{\"byBundleID\":{\"b.app\":\"casual\",\"com.apple.mail\":\"formal\"},"
              "\"byWebHost\":{\"a.dev\":\"plain\",\"z.dev/a\":\"prompt\"}}"_s);
    EXPECT_EQ(DictationOverrideStore::loadModeOverrides(store), overrides);

    // Saving empty overrides removes the stored value instead of writing two empty maps, and
    // loading a missing value gives empty overrides again.
    DictationOverrideStore::saveModeOverrides(DictationModeOverrides(), store);
    EXPECT_FALSE(store.hasStoredValue(DictationOverrideStore::modeOverridesKey));
    EXPECT_TRUE(DictationOverrideStore::loadModeOverrides(store).isEmpty());

    // A key UTF-8 cannot carry leaves the stored value alone.
    DictationOverrideStore::saveModeOverrides(overrides, store);
    // The save just above put a valid value back, because the empty save had removed it. Without
    // that, the final check could not tell a kept value from a lost one.
    DictationModeOverrides broken = overrides;
    // A high surrogate without its partner has no UTF-8 form. It is inserted directly into the
    // map, and the save that follows must not write a part of the overrides.
    broken.byBundleID.insert(QString(QChar(0xD800)), M::plain);
    DictationOverrideStore::saveModeOverrides(broken, store);
    EXPECT_EQ(DictationOverrideStore::loadModeOverrides(store), overrides);
}

TEST(DictationOverrideStore, LoadModeOverridesIsTolerant) {
    const DictationModeOverrides normalised({{u"com.apple.mail"_s, M::formal}}, {{u"example.com"_s, M::casual}});
    // Mixed-case keys that the loader has to normalise. The cases store this as a string and as
    // raw bytes, and both must load alike.
    const QByteArray good = R"({"byBundleID":{"COM.Apple.Mail":"formal"},"byWebHost":{"WWW.Example.com":"casual"}})";
    // Input that cannot be used gives empty overrides, not an error or a partial result. The
    // oversized case is the good text followed by as many spaces as the limit allows bytes: still
    // valid JSON, so its size alone is what rules it out.
    const struct {
        const char* name;
        QVariant stored;
        DictationModeOverrides expected;
    } cases[] = {
        {"text", QString::fromUtf8(good), normalised},
        {"data", good, normalised},
        {"slashes escaped", u"{\"byBundleID\":{},\"byWebHost\":{\"a\\/b\":\"plain\"}}"_s,
         DictationModeOverrides({}, {{u"a/b"_s, M::plain}})},
        {"no byWebHost", u"{\"byBundleID\":{\"a\":\"formal\"}}"_s, {}},
        {"unknown style", u"{\"byBundleID\":{\"a\":\"loud\"},\"byWebHost\":{}}"_s, {}},
        {"not JSON", u"{byBundleID"_s, {}},
        {"a number", 42, {}},
        {"a dictionary", QVariantMap{{u"byBundleID"_s, QVariantMap{}}, {u"byWebHost"_s, QVariantMap{}}}, {}},
        {"oversized", QString::fromUtf8(good) + QString(DictationOverrideStore::maxModeOverridesBytes, u' '), {}},
    };
    for (const auto& c : cases) {
        MemorySettingsStore store;
        // An assertion that stops the test, because a store that refused the value would load as
        // empty and make the bad-input cases pass for the wrong reason.
        ASSERT_TRUE(store.setValue(DictationOverrideStore::modeOverridesKey, c.stored)) << c.name;
        EXPECT_EQ(DictationOverrideStore::loadModeOverrides(store), c.expected) << c.name;
    }
}

TEST(DictationOverrideStore, LoadCategoryOverrides) {
    MemorySettingsStore store;
    EXPECT_TRUE(DictationOverrideStore::loadCategoryOverrides(store).isEmpty());
    // Entries are judged one by one here, unlike mode overrides, where one bad value discards
    // everything. The unknown category, the number and the blank key are dropped, and the other
    // two stay. Keys are trimmed as well as lower-cased.
    store.setValue(DictationOverrideStore::categoryOverridesKey,
                   QVariantMap{{u"  Com.Example.Editor\t"_s, u"code"_s},
                               {u"example.org"_s, u"spreadsheet"_s},
                               {u"com.number"_s, 3},
                               {u"\t "_s, u"chat"_s},
                               {u"Notion.so"_s, u"docs"_s}});
    EXPECT_EQ(DictationOverrideStore::loadCategoryOverrides(store),
              (QMap<QString, AppCategory>{{u"com.example.editor"_s, AppCategory::code},
                                          {u"notion.so"_s, AppCategory::docs}}));
    // A stored value that is not a map gives an empty result, even though its text is a valid
    // category name.
    store.setValue(DictationOverrideStore::categoryOverridesKey, u"code"_s);
    EXPECT_TRUE(DictationOverrideStore::loadCategoryOverrides(store).isEmpty());
}

TEST(DictationRunSetup, MakeRequest) {
    const CompiledDictionary dictionary =
        CompiledDictionary::compile({DictionaryEntry::heard(u"kube cuddle", u"kubectl", 0)});
    DictationModeOverrides overrides;
    overrides.setHostMode(M::casual, u"example.co.uk");
    overrides.setBundleMode(M::prompt, u"com.google.chrome");
    // The three cases walk down the order of precedence: no overrides, so the category decides; a
    // parent-domain match that beats the Chrome override; and a host without a match, which leaves
    // the decision to Chrome.
    const struct {
        const char* name;
        DictationContext context;
        DictationModeOverrides overrides;
        M mode;
    } cases[] = {
        {"email category", context(u"com.apple.mail"_s, std::nullopt, AppCategory::email), {}, M::formal},
        {"parent domain", context(u"com.google.chrome"_s, u"docs.example.co.uk"_s), overrides, M::casual},
        {"app override", context(u"com.google.chrome"_s, u"other.org"_s), overrides, M::prompt},
    };
    // Differs from the default en-US, so a request that lost the given locale would fail the
    // comparison.
    const DictationLocale locale(u"de-CH");
    for (const auto& c : cases) {
        const DictationRequest request = DictationRunSetup::makeRequest(locale, c.context, dictionary, c.overrides);
        EXPECT_EQ(request.mode, c.mode) << c.name;
        EXPECT_EQ(request.purpose, DictationPurpose::dictation) << c.name;
        EXPECT_EQ(request.audioInput, DictationAudioInput::microphone()) << c.name;
        EXPECT_EQ(request.locale, locale) << c.name;
        EXPECT_EQ(request.context, c.context) << c.name;
        EXPECT_EQ(request.vocabulary, dictionary.vocabulary) << c.name;
    }
    // The vocabulary holds the written form, not the heard "kube cuddle". Checking its content
    // also keeps the comparison in the loop from passing on two empty lists.
    EXPECT_EQ(dictionary.vocabulary, QStringList{u"kubectl"_s});
}

TEST(DictationRunSetup, IsVoiceNote) {
    const HotKeySpec controlOptionSpace{49, HotKeyModifiers{3}};
    // The setting has to be on in any case. For a held key the snapshot of modifiers decides: no
    // snapshot means no voice note, and option does not count while right option is itself the
    // trigger. For the shortcut trigger the snapshot is ignored and fromHotKey decides, except
    // that a modifier already in the shortcut cannot mark a voice note.
    const struct {
        const char* name;
        bool voiceNotes;
        DictationTriggerKey trigger;
        std::optional<HotKeySpec> shortcut;
        VoiceNoteModifier modifier;
        bool fromHotKey;
        std::optional<HotKeyModifiers> held;
        bool isVoiceNote;
    } cases[] = {
        {"off, even from the hot key", false, DictationTriggerKey::shortcut, controlOptionSpace,
         VoiceNoteModifier::shift, true, std::nullopt, false},
        {"fn with option held", true, DictationTriggerKey::fn, controlOptionSpace, VoiceNoteModifier::option, false,
         HotKeyModifiers{0x02}, true},
        {"fn without a snapshot", true, DictationTriggerKey::fn, controlOptionSpace, VoiceNoteModifier::option, false,
         std::nullopt, false},
        {"fn with another modifier", true, DictationTriggerKey::fn, std::nullopt, VoiceNoteModifier::command, false,
         HotKeyModifiers{0x04}, false},
        {"right option with option", true, DictationTriggerKey::rightOption, controlOptionSpace,
         VoiceNoteModifier::option, false, HotKeyModifiers{0x02}, false},
        {"right option with control", true, DictationTriggerKey::rightOption, std::nullopt,
         VoiceNoteModifier::control, false, HotKeyModifiers{0x03}, true},
        {"shortcut with the modifier held", true, DictationTriggerKey::shortcut, controlOptionSpace,
         VoiceNoteModifier::shift, false, HotKeyModifiers{0x07}, false},
        {"shortcut from the hot key", true, DictationTriggerKey::shortcut, controlOptionSpace,
         VoiceNoteModifier::shift, true, std::nullopt, true},
        {"option inside the shortcut", true, DictationTriggerKey::shortcut, controlOptionSpace,
         VoiceNoteModifier::option, true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        DictationSettings settings;
        settings.voiceNotes = c.voiceNotes;
        settings.trigger = c.trigger;
        settings.shortcut = c.shortcut;
        settings.voiceNoteModifier = c.modifier;
        EXPECT_EQ(DictationRunSetup::isVoiceNote(settings, c.fromHotKey, c.held), c.isVoiceNote) << c.name;
    }
}

TEST(DictationRunSetup, Replacements) {
    CompiledDictionary dictionary;
    // The rules are set by hand to control exactly which ones exist. Those that change nothing but
    // case or spacing, orbly and hello world, yield no replacement.
    dictionary.rules = {
        {u"orbly"_s, u"Orbly"_s},                  // the written form's own key
        {u"or blee"_s, u"Orbly"_s},
        {u"zeta"_s, u"ζ"_s},
        {u"kube cuddle ctl"_s, u"kubectl"_s},
        {u"alpha"_s, u"α"_s},
        {u"hello world"_s, u"Hello  World"_s},   // case and spacing only
    };
    // The expected list runs from the longest heard form to the shortest, here 15, 7, 5 and 4
    // characters. The order of the list is part of the comparison.
    EXPECT_EQ(DictationRunSetup::replacements(dictionary),
              (QList<DictationReplacement>{{u"kube cuddle ctl"_s, u"kubectl"_s, false},
                                           {u"or blee"_s, u"Orbly"_s, false},
                                           {u"alpha"_s, u"α"_s, false},
                                           {u"zeta"_s, u"ζ"_s, false}}));

    // From a compiled dictionary: one replacement per heard form.
    const CompiledDictionary compiled =
        CompiledDictionary::compile({DictionaryEntry::heard(u"jay son", u"JSON", 0)});
    EXPECT_EQ(DictationRunSetup::replacements(compiled),
              (QList<DictationReplacement>{{u"jay son"_s, u"JSON"_s, false}}));
}

}  // namespace
}  // namespace orbly

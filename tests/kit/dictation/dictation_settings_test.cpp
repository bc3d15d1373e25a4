/*
 * Pins how stored values become DictationSettings and what is then derived from them. Values go
 * through a MemorySettingsStore and DictationSettings::load, where a bad value in one field falls
 * back without disturbing the others. Further tables fill the settings directly and check the
 * voice note shortcut, the effective modifier and the held state. The language tests follow a
 * choice from its stored text through matchLocale to the locale that resolveLocale settles on.
 * Modifier numbers in these tables are bit sums, with control 1, option 2, shift 4 and command 8.
 */
#include "kit/dictation/dictation_settings.h"

#include "kit/foundation/settings_store.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;
using Keys = DictationSettings::Keys;

// Arguments follow the stored text, modifiers before key code, so "3:49" is spec(3, 49). The
// struct itself takes the key code first, which is easy to swap by mistake.
HotKeySpec spec(std::uint8_t modifiers, std::uint16_t keyCode) { return HotKeySpec{keyCode, HotKeyModifiers{modifiers}}; }

TEST(DictationSettings, RegistrationDefaultsAreTheThirteenStoredDefaults) {
    const QVariantMap expected{
        {u"orbly.dictation.shortcut"_s, u"3:49"_s},
        {u"orbly.dictation.trigger"_s, u"shortcut"_s},
        {u"orbly.dictation.language"_s, u"keyboard"_s},
        {u"orbly.dictation.liveText"_s, false},
        {u"orbly.dictation.ducking"_s, false},
        {u"orbly.dictation.keepOnClipboard"_s, false},
        {u"orbly.dictation.refine"_s, false},
        {u"orbly.dictation.history"_s, false},
        {u"orbly.dictation.historyRetention"_s, u"7d"_s},
        {u"orbly.dictation.voiceNotes"_s, false},
        {u"orbly.dictation.voiceNoteModifier"_s, u"shift"_s},
        {u"orbly.dictation.voiceNoteDestination"_s, u"notes"_s},
        {u"orbly.dictation.setupCompleted"_s, false},
    };
    // The whole map is compared, so a default that is added, removed or stored under another key
    // fails here as well as a changed value.
    const QVariantMap defaults = DictationSettings::registrationDefaults();
    EXPECT_EQ(defaults, expected);
    // Switches are registered as Booleans, not as texts or numbers.
    EXPECT_EQ(defaults.value(Keys::liveText).typeId(), QMetaType::Bool);
}

TEST(DictationSettings, AnEmptyStoreLoadsTheDefaultsWithOrWithoutRegistration) {
    // The checks below pin the values a default-constructed object starts with. The same object
    // then serves as the expected result of loading, which ties the two sets of defaults together.
    DictationSettings expected;
    expected.shortcut = spec(3, 49);
    EXPECT_EQ(expected.trigger, DictationTriggerKey::shortcut);
    EXPECT_EQ(expected.language, DictationLanguageChoice::followKeyboard());
    EXPECT_EQ(expected.historyRetention, DictationHistoryRetention::week);
    EXPECT_EQ(expected.voiceNoteModifier, VoiceNoteModifier::shift);
    EXPECT_EQ(expected.voiceNoteDestination, VoiceNoteDestination::notes);

    // Nothing is registered in this store, so load has to supply each default by itself.
    MemorySettingsStore bare;
    EXPECT_EQ(DictationSettings::load(bare), expected);
    MemorySettingsStore registered;
    registered.registerDefaults(DictationSettings::registrationDefaults());
    EXPECT_EQ(DictationSettings::load(registered), expected);
    // Registered defaults are a layer below the stored values. Neither registering nor loading may
    // turn them into stored ones, or a later change of a default would not reach existing users.
    EXPECT_TRUE(registered.storedValues().isEmpty());
}

TEST(DictationSettings, EachFieldFallsBackOnItsOwn) {
    // Each row stores one value and checks the field it feeds. An empty shortcut means cleared and
    // stays empty, but "space" cannot be parsed and gives the default 3:49. Names are matched
    // exactly: "fn" is accepted and "Fn" falls back. A language is not trimmed, so " system" with
    // its leading space is a fixed identifier and not the system choice, while an empty one means
    // following the keyboard.
    const struct {
        const char* name;
        QString key;
        QVariant stored;
        std::function<bool(const DictationSettings&)> check;
    } cases[] = {
        {"cleared shortcut", Keys::shortcut, u""_s, [](const auto& s) { return !s.shortcut && !s.voiceNoteShortcut(); }},
        {"unparsable shortcut", Keys::shortcut, u"space"_s, [](const auto& s) { return s.shortcut == spec(3, 49); }},
        {"stored shortcut", Keys::shortcut, u"9:45"_s, [](const auto& s) { return s.shortcut == spec(9, 45); }},
        {"fn", Keys::trigger, u"fn"_s, [](const auto& s) { return s.trigger == DictationTriggerKey::fn; }},
        {"Fn", Keys::trigger, u"Fn"_s, [](const auto& s) { return s.trigger == DictationTriggerKey::shortcut; }},
        {"rightOption", Keys::trigger, u"rightOption"_s,
         [](const auto& s) { return s.trigger == DictationTriggerKey::rightOption; }},
        {"system", Keys::language, u"system"_s, [](const auto& s) { return s.language == DictationLanguageChoice::system(); }},
        {"spaced system", Keys::language, u" system"_s,
         [](const auto& s) { return s.language == DictationLanguageChoice::fixed(u" system"_s); }},
        {"empty language", Keys::language, u""_s,
         [](const auto& s) { return s.language == DictationLanguageChoice::followKeyboard(); }},
        {"fixed language", Keys::language, u"de_CH"_s,
         [](const auto& s) { return s.language == DictationLanguageChoice::fixed(u"de_CH"_s); }},
        {"retention", Keys::historyRetention, u"30d"_s,
         [](const auto& s) { return s.historyRetention == DictationHistoryRetention::month; }},
        {"odd retention", Keys::historyRetention, u"3d"_s,
         [](const auto& s) { return s.historyRetention == DictationHistoryRetention::week; }},
        {"modifier", Keys::voiceNoteModifier, u"command"_s,
         [](const auto& s) { return s.voiceNoteModifier == VoiceNoteModifier::command; }},
        {"odd modifier", Keys::voiceNoteModifier, u"Command"_s,
         [](const auto& s) { return s.voiceNoteModifier == VoiceNoteModifier::shift; }},
        {"destination", Keys::voiceNoteDestination, u"reminders"_s,
         [](const auto& s) { return s.voiceNoteDestination == VoiceNoteDestination::reminders; }},
        {"odd destination", Keys::voiceNoteDestination, u"Reminders"_s,
         [](const auto& s) { return s.voiceNoteDestination == VoiceNoteDestination::notes; }},
        // Switches read as the store's Booleans do.
        {"switch as text", Keys::refine, u"YES"_s, [](const auto& s) { return s.refine; }},
        {"switch as number", Keys::history, 1, [](const auto& s) { return s.historyEnabled; }},
        {"switch as list", Keys::liveText, QVariantList{true}, [](const auto& s) { return !s.liveText; }},
    };
    // A new store for each row keeps one row's value from leaking into the next. The last check
    // expects the single stored key in its normalised form, so the defaults must not show up
    // there.
    for (const auto& c : cases) {
        MemorySettingsStore store;
        store.registerDefaults(DictationSettings::registrationDefaults());
        ASSERT_TRUE(store.setValue(c.key, c.stored)) << c.name;
        EXPECT_TRUE(c.check(DictationSettings::load(store))) << c.name;
        // Reading never writes back.
        EXPECT_EQ(store.storedValues(), (QVariantMap{{c.key, SettingsStore::normalized(c.stored)}})) << c.name;
    }
}

TEST(DictationSettings, SwitchesReadTheRegisteredDefault) {
    MemorySettingsStore store;
    // One default is a Boolean and the other the text "true", and both must read as on.
    // keepOnClipboard is neither registered nor stored and reads as off.
    store.registerDefaults({{Keys::ducking, true}, {Keys::setupCompleted, u"true"_s}});
    const DictationSettings settings = DictationSettings::load(store);
    EXPECT_TRUE(settings.ducking);
    EXPECT_TRUE(settings.setupCompleted);
    EXPECT_FALSE(settings.keepOnClipboard);
}

TEST(DictationSettings, AvailableVoiceNoteModifiers) {
    using M = VoiceNoteModifier;
    // A modifier is offered unless the trigger already uses it. Mask 3 is control plus option,
    // which leaves shift and command; mask 12 is shift plus command, which leaves the other two.
    // The shortcut counts only when it is the trigger, so with fn even mask 15 blocks nothing. The
    // right option key rules out option. The order shift, command, control, option is part of the
    // result.
    const struct {
        DictationTriggerKey trigger;
        std::optional<HotKeySpec> shortcut;
        QList<M> available;
    } cases[] = {
        {DictationTriggerKey::shortcut, spec(3, 49), {M::shift, M::command}},
        {DictationTriggerKey::shortcut, spec(12, 49), {M::control, M::option}},
        {DictationTriggerKey::shortcut, std::nullopt, {M::shift, M::command, M::control, M::option}},
        {DictationTriggerKey::fn, spec(15, 49), {M::shift, M::command, M::control, M::option}},
        {DictationTriggerKey::rightOption, std::nullopt, {M::shift, M::command, M::control}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VoiceNoteModifiers::available(c.trigger, c.shortcut), c.available) << toString(c.trigger).toStdString();
    }
}

TEST(DictationSettings, VoiceNoteShortcutAndHeldModifier) {
    const struct {
        const char* name;
        DictationTriggerKey trigger;
        std::optional<HotKeySpec> shortcut;
        bool voiceNotes;
        VoiceNoteModifier modifier;
        // The dictation shortcut with the modifier's bit added: 3 and shift give 3 + 4 = 7, 3 and
        // command give 3 + 8 = 11. It is absent when the trigger is not a shortcut, when no
        // shortcut is set or when the modifier is unavailable.
        std::optional<HotKeySpec> voiceNoteShortcut;
        // Absent when voice notes are off or the trigger already uses the chosen modifier. Unlike
        // the voice note shortcut, it does not need a dictation shortcut, as the "no shortcut" and
        // "fn" rows show.
        std::optional<VoiceNoteModifier> effective;
        // The keys down at that moment. Extra keys do no harm: shift together with control still
        // counts as shift held. A different modifier does not count, so shift is refused when
        // command is chosen.
        HotKeyModifiers held;
        bool isHeld;
    } cases[] = {
        {"defaults", DictationTriggerKey::shortcut, spec(3, 49), true, VoiceNoteModifier::shift, spec(7, 49),
         VoiceNoteModifier::shift, HotKeyModifiers::shift, true},
        {"voice notes off", DictationTriggerKey::shortcut, spec(3, 49), false, VoiceNoteModifier::shift, std::nullopt,
         std::nullopt, HotKeyModifiers::shift, false},
        {"option already in the shortcut", DictationTriggerKey::shortcut, spec(3, 49), true, VoiceNoteModifier::option,
         std::nullopt, std::nullopt, HotKeyModifiers::option, false},
        {"command", DictationTriggerKey::shortcut, spec(3, 49), true, VoiceNoteModifier::command, spec(11, 49),
         VoiceNoteModifier::command, HotKeyModifiers::shift, false},
        {"no shortcut", DictationTriggerKey::shortcut, std::nullopt, true, VoiceNoteModifier::shift, std::nullopt,
         VoiceNoteModifier::shift, HotKeyModifiers::shift, true},
        {"fn", DictationTriggerKey::fn, spec(3, 49), true, VoiceNoteModifier::shift, std::nullopt,
         VoiceNoteModifier::shift, HotKeyModifiers::shift | HotKeyModifiers::control, true},
        {"right option with option", DictationTriggerKey::rightOption, spec(3, 49), true, VoiceNoteModifier::option,
         std::nullopt, std::nullopt, HotKeyModifiers::option, false},
    };
    for (const auto& c : cases) {
        // The fields are set directly, without a store, so these rows test the derived values
        // apart from loading.
        DictationSettings settings;
        settings.trigger = c.trigger;
        settings.shortcut = c.shortcut;
        settings.voiceNotes = c.voiceNotes;
        settings.voiceNoteModifier = c.modifier;
        EXPECT_EQ(settings.voiceNoteShortcut(), c.voiceNoteShortcut) << c.name;
        EXPECT_EQ(settings.effectiveVoiceNoteModifier(), c.effective) << c.name;
        EXPECT_EQ(settings.isVoiceNoteModifierHeld(c.held), c.isHeld) << c.name;
    }
}

TEST(DictationSettings, VoiceNoteModifierTable) {
    // Each modifier is a single bit of its own, so masks can be combined and tested bit by bit.
    // The tables above depend on these four numbers.
    EXPECT_EQ(VoiceNoteModifiers::modifierFlag(VoiceNoteModifier::shift).rawValue, 4);
    EXPECT_EQ(VoiceNoteModifiers::modifierFlag(VoiceNoteModifier::command).rawValue, 8);
    EXPECT_EQ(VoiceNoteModifiers::modifierFlag(VoiceNoteModifier::control).rawValue, 1);
    EXPECT_EQ(VoiceNoteModifiers::modifierFlag(VoiceNoteModifier::option).rawValue, 2);
    // Each modifier has to survive the trip to text and back, because the text is what gets
    // stored. Two modifiers sharing a name would fail here.
    for (const VoiceNoteModifier modifier : allVoiceNoteModifiers) {
        EXPECT_EQ(voiceNoteModifierFromString(toString(modifier)), modifier);
    }
    EXPECT_EQ(VoiceNoteModifiers::symbol(VoiceNoteModifier::option), u"Alt"_s);
}

TEST(DictationLanguageChoice, StoredValueRoundTrips) {
    // The three kinds of choice share one stored text, so each must be told apart again when it is
    // read.
    for (const auto& choice : {DictationLanguageChoice::followKeyboard(), DictationLanguageChoice::system(),
                               DictationLanguageChoice::fixed(u"pt_BR"_s)}) {
        EXPECT_EQ(DictationLanguageChoice::fromStoredValue(choice.storedValue()), choice);
    }
    // Size and both ends are pinned, which catches an added, lost or moved entry at the edges but
    // not a reordering in the middle.
    EXPECT_EQ(DictationLanguageChoice::commonLocaleIdentifiers().size(), 36);
    EXPECT_EQ(DictationLanguageChoice::commonLocaleIdentifiers().front(), u"en-US"_s);
    EXPECT_EQ(DictationLanguageChoice::commonLocaleIdentifiers().back(), u"vi-VN"_s);
}

TEST(DictationLanguageChoice, MatchLocale) {
    // No list at all means that nothing restricts the match. That differs from a list without a
    // suitable entry, which gives no match.
    const std::optional<QStringList> none;
    const struct {
        QString candidate;
        // Used to find a region only when its language is the candidate's: es-MX settles es-419,
        // but en-US is passed over for "de", which then takes the region CH.
        QStringList preferred;
        // Fills in a missing region and is upper-cased, so "xx" with "fr" gives xx-FR. A region in
        // the candidate wins, as zh-Hant-hk gives zh-HK, not the zh-TW that the script alone would
        // give. Without any region a known language has its own default, de-DE for "DE", and an
        // unknown one has no match.
        std::optional<QString> region;
        // With a list, the answer is an entry spelled as listed, such as pt_BR with its
        // underscore. Callers can therefore look it up in the same list. Without a list it is
        // written with a hyphen.
        std::optional<QStringList> supported;
        std::optional<QString> match;
    } cases[] = {
        {u"en_GB"_s, {}, std::nullopt, none, u"en-GB"_s},
        {u"zh-Hant"_s, {}, std::nullopt, none, u"zh-TW"_s},
        {u"zh-hans"_s, {}, std::nullopt, none, u"zh-CN"_s},
        {u"sr-Latn"_s, {}, std::nullopt, none, u"sr-CN"_s},
        {u"es-419"_s, {u"es-MX"_s}, std::nullopt, none, u"es-MX"_s},
        {u"de"_s, {u"en-US"_s}, u"CH"_s, none, u"de-CH"_s},
        {u"DE"_s, {}, std::nullopt, none, u"de-DE"_s},
        {u"zh-Hant-hk"_s, {}, std::nullopt, none, u"zh-HK"_s},
        {u"xx"_s, {}, std::nullopt, none, std::nullopt},
        {u"xx"_s, {}, u"fr"_s, none, u"xx-FR"_s},
        {u"-_-"_s, {u"en-US"_s}, u"US"_s, none, std::nullopt},
        {u"pt"_s, {u"pt-BR"_s}, std::nullopt, QStringList{u"pt_PT"_s, u"pt_BR"_s}, u"pt_BR"_s},
        // The first supported identifier of the language when no key is supported.
        {u"en-NZ"_s, {}, std::nullopt, QStringList{u"fr-FR"_s, u"EN_ie"_s}, u"EN_ie"_s},
        {u"en-NZ"_s, {}, std::nullopt, QStringList{u"fr-FR"_s}, std::nullopt},
        // Two supported entries alike: the first as listed.
        {u"de-DE"_s, {}, std::nullopt, QStringList{u"de_de"_s, u"de-DE"_s}, u"de_de"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DictationLanguageChoice::matchLocale(c.candidate, c.preferred, c.region, c.supported), c.match)
            << c.candidate.toStdString();
    }
}

TEST(DictationLanguageChoice, ResolveLocale) {
    // The keyboard language differs from both preferred ones, so each expected locale reveals
    // which source was used.
    const QStringList keyboard{u"de-DE"_s};
    const QStringList preferred{u"fr-CA"_s, u"en-US"_s};
    const struct {
        const char* name;
        DictationLanguageChoice choice;
        QStringList preferred;
        // When set, candidates are tried in turn until one is supported: with only en_US listed,
        // de-DE and fr-CA fail and en-US is found. If none fits, the supported entry itself is
        // used, here ja-JP, although nobody asked for it.
        std::optional<QStringList> supported;
        // There is always a result. A fixed choice of separators alone goes on to the preferred
        // languages and not to the keyboard, giving fr-CA. The system choice without preferred
        // languages ends at en-US, although a keyboard language is there.
        QString locale;
    } cases[] = {
        {"keyboard first", DictationLanguageChoice::followKeyboard(), preferred, std::nullopt, u"de-DE"_s},
        {"system", DictationLanguageChoice::system(), preferred, std::nullopt, u"fr-CA"_s},
        {"fixed", DictationLanguageChoice::fixed(u"it"_s), preferred, std::nullopt, u"it-IT"_s},
        {"fixed of separators only", DictationLanguageChoice::fixed(u"-_-"_s), preferred, std::nullopt, u"fr-CA"_s},
        {"system with nothing", DictationLanguageChoice::system(), {}, std::nullopt, u"en-US"_s},
        {"supported only later", DictationLanguageChoice::followKeyboard(), preferred, QStringList{u"en_US"_s},
         u"en-US"_s},
        {"nothing supported matches", DictationLanguageChoice::system(), preferred, QStringList{u"ja_JP"_s},
         u"ja-JP"_s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.choice.resolveLocale(keyboard, c.preferred, std::nullopt, c.supported).identifier(), c.locale)
            << c.name;
    }
}

TEST(DictationLanguageChoice, DisplayNameFallsBackToTheIdentifier) {
    // A fixed display language keeps the expected English names independent of the machine's own
    // locale.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(DictationLanguageChoice::displayName(u"de-CH", english), u"German (Switzerland)"_s);
    EXPECT_EQ(DictationLanguageChoice::displayName(u"qq-ZZ", english), u"qq-ZZ"_s);
    // The text comes back with its leading space, so an unknown identifier is shown exactly as
    // stored.
    EXPECT_EQ(DictationLanguageChoice::displayName(u" system", english), u" system"_s);
}

}  // namespace
}  // namespace orbly

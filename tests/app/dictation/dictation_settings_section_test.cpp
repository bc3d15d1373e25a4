/*
 * Tests the dictation settings section at two levels. The fixture cases build the model over an
 * in-memory store and small fakes, change a setting or a fake, and read the lists and lines the
 * model derives from them. The install cases take the section, the feature and the run locale from
 * the app's own install over a fake platform, and check that they act on each other through shared
 * hot keys. Those cases install first, then attach the feature, then enable it, and undo the last
 * two in reverse.
 */
#include "app/dictation/dictation_controller.h"
#include "app/dictation/dictation_hot_key.h"
#include "app/dictation/dictation_install.h"
#include "app/dictation/dictation_settings_install.h"
#include "app/dictation/dictation_settings_section.h"
#include "app/dictation/dictation_shortcut_recording.h"
#include "app/dictation/voice_note_router.h"
#include "app/shell/feature_bus.h"
#include "app/shell/feature_context.h"
#include "app/shell/feature_hub.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "platform/input/fake_global_hot_keys.h"
#include "platform/input/keyboard_layout.h"
#include "platform/platform.h"
#include "tests/app/dictation/fake_permission_centre.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace orbly::testing {
namespace {

using Keys = DictationSettings::Keys;

// Pulls one field out of a list of row maps, so a whole menu can be compared in one line. Booleans
// come out as "true" and "false", and a missing field as an empty string, which keeps the list as
// long as the rows.
QStringList column(const QVariantList& rows, const char* field) {
    QStringList values;
    for (const QVariant& row : rows) {
        values << row.toMap().value(QString::fromLatin1(field)).toString();
    }
    return values;
}

// The model is declared last and so destroyed first, while the store, the permission centre and
// the router it was given are still alive. The callbacks capture this and read the members on each
// call, so a test changes words, keyboard or needsSpeech without rebuilding the model.
struct SectionFixture : ::testing::Test {
    MemorySettingsStore settings;
    FakePermissionCentre centre;
    VoiceNoteRouter router{VoiceNoteRouter::Services{}};
    QStringList words;
    QStringList keyboard;
    bool needsSpeech = false;
    std::unique_ptr<DictationSettingsSectionModel> model;

    SectionFixture() {
        // Pins the locale, so the expected English texts don't depend on the machine. It is
        // process-wide, which is why the destructor sets it back to C for the tests that follow.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        settings.registerDefaults(DictationSettings::registrationDefaults());
        DictationSettingsSectionModel::Environment environment{settings};
        environment.permissions = &centre;
        environment.keyboardLanguages = [this] { return keyboard; };
        environment.preferredLanguages = [] { return QStringList{QStringLiteral("en-US")}; };
        environment.region = [] { return std::optional<QString>(QStringLiteral("US")); };
        environment.dictionaryWords = [this] { return words; };
        environment.router = &router;
        environment.needsSpeechRecognition = [this] { return needsSpeech; };
        model = std::make_unique<DictationSettingsSectionModel>(std::move(environment));
    }
    ~SectionFixture() override { QLocale::setDefault(QLocale::c()); }
    QVariant value(const QString& key) const { return model->values().value(key); }
};

TEST_F(SectionFixture, FreshDefaults) {
    EXPECT_EQ(value(Keys::trigger), "shortcut");
    EXPECT_EQ(value(Keys::shortcut), "3:49");
    EXPECT_EQ(value(Keys::language), "keyboard");
    // Everything optional starts switched off, so a new default of true for one of these keys
    // would fail here by name.
    for (const QString& key : {Keys::liveText, Keys::ducking, Keys::keepOnClipboard, Keys::refine, Keys::history,
                               Keys::voiceNotes}) {
        EXPECT_EQ(value(key), false) << key.toStdString();
    }
    EXPECT_EQ(value(Keys::historyRetention), "7d");
    EXPECT_FALSE(model->holdTrigger());
    EXPECT_EQ(column(model->triggerOptions(), "title"),
              (QStringList{"Keyboard shortcut", "Hold 🌐 (fn)", "Hold right Alt"}));
    // Fn cannot be watched here.
    EXPECT_EQ(column(model->triggerOptions(), "enabled"), (QStringList{"true", "false", "true"}));
    // Only the head of the list is pinned by name: the two choices that follow something else,
    // then the first real language. The size below guards the rest.
    EXPECT_EQ(column(model->languageOptions(), "raw").mid(0, 3), (QStringList{"keyboard", "system", "en-US"}));
    EXPECT_EQ(model->languageOptions().size(), 38);
    EXPECT_EQ(column(model->retentionOptions(), "title"), (QStringList{"24 hours", "7 days", "30 days", "Until deleted"}));
    EXPECT_EQ(model->dictionarySummary(), "No words yet");
}

// Either trigger that is a held key adds input monitoring at the end, while the speech engine puts
// its row between the other two. The lists are compared in order, so a row in the wrong place
// fails too.
TEST_F(SectionFixture, PermissionRowsFollowTheTriggerAndTheEngine) {
    const struct {
        const char* trigger;
        bool speech;
        QStringList rows;
    } cases[] = {
        {"shortcut", false, {"microphone", "accessibility"}},
        {"rightOption", false, {"microphone", "accessibility", "inputMonitoring"}},
        {"fn", false, {"microphone", "accessibility", "inputMonitoring"}},
        {"shortcut", true, {"microphone", "speechRecognition", "accessibility"}},
    };
    for (const auto& c : cases) {
        settings.setValue(Keys::trigger, QString::fromLatin1(c.trigger));
        needsSpeech = c.speech;
        EXPECT_EQ(column(model->permissionRows(), "permission"), c.rows) << c.trigger;
    }
    EXPECT_EQ(column(model->permissionRows(), "reason").first(), "To hear you while you dictate.");
}

// The store says true but the model reports false as long as no language model is available. The
// stored choice is left alone, so it isn't lost by showing the section.
TEST_F(SectionFixture, PolishStaysOffWithoutALanguageModel) {
    settings.setValue(Keys::refine, true);
    EXPECT_FALSE(model->refineAvailable());
    EXPECT_EQ(value(Keys::refine), false);
    EXPECT_TRUE(settings.boolValue(Keys::refine));
    EXPECT_EQ(model->refineHint(), "Needs an on-device language model.");
}

TEST_F(SectionFixture, DictionarySummaryNamesTheFirstThreeWords) {
    QSignalSpy changed(model.get(), &DictationSettingsSectionModel::changed);
    words = {"Anya", "Kubernetes", "Zoë", "Pho"};
    model->dictionaryChanged();
    // One call has to give exactly one signal, however many words changed.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model->dictionarySummary(), "Words: 4 · Anya, Kubernetes, Zoë");
    // The words change here without dictionaryChanged, and the summary still follows: it is worked
    // out on each call, and the signal only tells views to read it again.
    words = {"Anya"};
    EXPECT_EQ(model->dictionarySummary(), "Words: 1 · Anya");
}

// A modifier that is already part of the trigger isn't offered. The shortcut 3:49 uses Ctrl and
// Alt, so control and option are missing; a held right Alt takes away only option; fn takes away
// none. If the stored modifier is one of those missing, as option is in the second case, the hint
// asks for another key instead of naming a chord.
TEST_F(SectionFixture, VoiceNoteModifiersAndHint) {
    settings.setValue(Keys::voiceNotes, true);
    const struct {
        const char* trigger;
        const char* shortcut;
        const char* modifier;
        QStringList offered;
        QString hint;
    } cases[] = {
        {"shortcut", "3:49", "shift", {"shift", "command"}, "Press Ctrl+Alt+Shift+Space to dictate a note."},
        {"shortcut", "3:49", "option", {"shift", "command"}, "Pick a key that isn't part of your shortcut."},
        {"fn", "3:49", "shift", {"shift", "command", "control", "option"}, "Press ⇧ + Hold 🌐 (fn) to dictate a note."},
        {"rightOption", "3:49", "command", {"shift", "command", "control"}, "Press ⌘ + Hold right Alt to dictate a note."},
        // No shortcut: every modifier, and the hint names the modifier and the trigger.
        {"shortcut", "", "control", {"shift", "command", "control", "option"},
         "Press ⌃ + Keyboard shortcut to dictate a note."},
    };
    for (const auto& c : cases) {
        // All three settings are written in every round, so no case depends on what the one before
        // it left in the store.
        settings.setValue(Keys::trigger, QString::fromLatin1(c.trigger));
        settings.setValue(Keys::shortcut, QString::fromLatin1(c.shortcut));
        settings.setValue(Keys::voiceNoteModifier, QString::fromLatin1(c.modifier));
        EXPECT_EQ(column(model->modifierOptions(), "raw"), c.offered) << c.trigger << " " << c.modifier;
        EXPECT_EQ(model->voiceNoteHint(), c.hint) << c.trigger << " " << c.modifier;
    }
    EXPECT_EQ(column(model->modifierOptions(), "title").first(), "⇧ Shift");
}

// The router was built with empty services. Notes count as allowed even so, while reminders do
// not.
TEST_F(SectionFixture, DestinationStatusComesFromTheRouter) {
    EXPECT_EQ(model->destinationTitle(), "Notes");
    EXPECT_EQ(model->destinationStatus(), "Allowed");
    // Without task lists Reminders are not allowed, and no settings page can change that.
    settings.setValue(Keys::voiceNoteDestination, QStringLiteral("reminders"));
    model->appeared();
    EXPECT_EQ(model->destinationTitle(), "Reminders");
    EXPECT_EQ(model->destinationSymbol(), "checklist");
    EXPECT_EQ(model->destinationStatus(), "Not allowed");
    EXPECT_FALSE(model->destinationNeedsSettings());
}

// With "system" the line turns to the preferred language, en-US, although the keyboard still says
// German. A tag without a known name, such as xx-QQ, is shown as it is.
TEST_F(SectionFixture, TheLanguageLineNamesTheRunsLanguage) {
    keyboard = {"de-DE"};
    EXPECT_EQ(model->languageLine(), "Now: German (Germany). Recognition runs on this computer.");
    settings.setValue(Keys::language, QStringLiteral("system"));
    EXPECT_EQ(model->languageLine(), "Now: English (United States). Recognition runs on this computer.");
    settings.setValue(Keys::language, QStringLiteral("xx-QQ"));
    EXPECT_EQ(model->languageLine(), "Now: xx-QQ. Recognition runs on this computer.");
}

// With the on-device recogniser, whose one model is US English, the menu and the line say
// what it serves; with an external engine every language is offered as it is.
TEST_F(SectionFixture, TheLanguagesAreThoseTheEngineThatRunsServes) {
    const auto optionFor = [this](const char* raw) {
        for (const QVariant& row : model->languageOptions()) {
            if (row.toMap().value("raw") == QString::fromLatin1(raw)) {
                return row.toMap();
            }
        }
        // An unknown tag gives an empty map, so the title check fails with a readable message
        // instead of the lookup breaking off.
        return QVariantMap();
    };
    const struct {
        bool onDevice;
        const char* raw;
        const char* title;
        bool enabled;
    } cases[] = {
        {true, "en-US", "English (United States)", true},
        {true, "en-GB", "English (United Kingdom) \u2014 uses US English", true},
        {true, "de-DE", "German (Germany) \u2014 needs an external engine", false},
        {false, "en-GB", "English (United Kingdom)", true},
        {false, "de-DE", "German (Germany)", true},
    };
    // Another kind of English stays selectable because the US model can serve it, with a note in
    // its title; German is listed but disabled. Without the on-device recogniser both the notes
    // and the block are gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        needsSpeech = c.onDevice;
        const QVariantMap option = optionFor(c.raw);
        EXPECT_EQ(option.value("title").toString(), QString::fromUtf8(c.title));
        EXPECT_EQ(option.value("enabled").toBool(), c.enabled);
    }
    needsSpeech = true;
    keyboard = {"en-GB"};
    EXPECT_EQ(model->languageLine(),
              "Now: English (United Kingdom) \u2014 uses US English. Recognition runs on this computer.");
}

// A refused key is dropped silently. The set-up flag is one of dictation's own keys and is still
// refused, so belonging to Keys isn't enough to be writable from the section.
TEST_F(SectionFixture, WritesOnlyTheDictationsOwnSettings) {
    model->set(Keys::ducking, true);
    model->set(Keys::setupCompleted, true);
    model->set(QStringLiteral("hotKeys"), QStringLiteral("toggle=3:1"));
    EXPECT_TRUE(settings.boolValue(Keys::ducking));
    EXPECT_FALSE(settings.boolValue(Keys::setupCompleted));
    EXPECT_FALSE(settings.stringValue(QStringLiteral("hotKeys")).has_value());
}

// The app's section, as the install makes it: the keyboard's languages reach the language
// line, and a recording of any shortcut releases the dictation's chord and tells the
// controller.
TEST(DictationSettingsInstall, TheSectionSilencesTheDictationsChordsWhileARecorderRecords) {
    auto platform = platform::Platform::createFake();
    ManualClock clock(10, 1.7e9);
    FeatureBus bus;
    FeatureContext context(*platform, clock);
    context.bus = &bus;
    dictation::install(context);
    ASSERT_TRUE(context.settingsSections.contains(QStringLiteral("dictation")));
    auto features = FeatureHub::makeFeatures(context.featureTypes);
    NotchFeature* feature = nullptr;
    // Picks the feature by its jar, not by its position. The pointer is borrowed: the features
    // list owns the object and has to outlive every use below.
    for (const auto& made : features) {
        if (made->jar() == Jar::dictation) {
            feature = made.get();
        }
    }
    ASSERT_NE(feature, nullptr);
    FeatureEnvironment environment;
    environment.bus = &bus;
    feature->attach(environment);
    feature->setEnabled(true);
    // The cast holds because createFake made the platform. The trigger must be registered at this
    // point, or its absence after the suspend would prove nothing.
    auto& keys = static_cast<platform::FakeGlobalHotKeys&>(platform->hotKeys());
    ASSERT_TRUE(keys.registered().contains(DictationHotKey::triggerID));

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    static_cast<platform::FakeKeyboardLayout&>(platform->keyboardLayout()).languages = {"de-DE"};
    auto section = context.settingsSections.at(QStringLiteral("dictation"))();
    // The on-device model is US English: German needs an external engine.
    EXPECT_EQ(section->property("languageLine").toString(),
              "Now: German (Germany) \u2014 needs an external engine. Recognition runs on this computer.");
    // Only non-fatal checks stand between the change of locale and this line, so the reset is
    // reached even when one of them fails.
    QLocale::setDefault(QLocale::c());

    // The installed feature is a wrapper, and the controller is the object it made. Both casts are
    // asserted, because a null here would crash the checks on the controller.
    auto* deferred = dynamic_cast<DeferredFeature*>(feature);
    ASSERT_NE(deferred, nullptr);
    auto* controller = dynamic_cast<DictationController*>(deferred->made());
    ASSERT_NE(controller, nullptr);
    // The section is driven by method name through Qt's meta-object system. invokeMethod returns
    // false if no such method can be called, so a renamed method fails here and not later.
    ASSERT_TRUE(QMetaObject::invokeMethod(section.get(), "suspendHotKey"));
    EXPECT_FALSE(keys.registered().contains(DictationHotKey::triggerID));
    // A press that finds no registration returns false. This shows the chord is really free for
    // the recorder, not merely gone from the list.
    EXPECT_FALSE(keys.press(DictationSettings::defaultShortcut));
    EXPECT_TRUE(controller->shortcutRecording()) << "the controller heard that a recorder records";
    ASSERT_TRUE(QMetaObject::invokeMethod(section.get(), "resumeHotKey"));
    EXPECT_TRUE(keys.registered().contains(DictationHotKey::triggerID));
    EXPECT_FALSE(controller->shortcutRecording());
    // The section goes first, while the feature it acts on is still enabled and attached.
    section.reset();
    feature->setEnabled(false);
    feature->detach();
}

// A run follows the keyboard's languages unless the settings name a language.
TEST(DictationSettingsInstall, ARunsLocaleFollowsTheKeyboardLayout) {
    auto platform = platform::Platform::createFake();
    static_cast<platform::FakeKeyboardLayout&>(platform->keyboardLayout()).languages = {"de-CH"};
    DictationSettings settings;
    EXPECT_EQ(dictation::resolvedRunLocale(*platform, settings).identifier(), "de-CH");
    // The keyboard still reports de-CH, so this shows that a fixed language wins over it, not just
    // that it fills a gap.
    settings.language = DictationLanguageChoice::fixed(QStringLiteral("fr-FR"));
    EXPECT_EQ(dictation::resolvedRunLocale(*platform, settings).identifier(), "fr-FR");
}

// Before the set-up is complete, the shortcut with a required permission missing opens the
// set-up window instead of listening.
TEST(DictationSettingsInstall, TheShortcutOpensTheSetUpWindowWhileAPermissionIsMissing) {
    // Counts visible top-level windows by their title, so a window that was made but not yet shown
    // doesn't count. It is checked to be 0 before the press, which ties the window found later to
    // the shortcut.
    const auto setupWindows = [] {
        int shown = 0;
        for (const QWindow* window : QGuiApplication::topLevelWindows()) {
            shown += window->title() == QLatin1String("Set Up Dictation") && window->isVisible() ? 1 : 0;
        }
        return shown;
    };
    auto platform = platform::Platform::createFake();
    ManualClock clock(10, 1.7e9);
    FeatureBus bus;
    FakePermissionCentre centre;
    // One denied permission is enough: accessibility is granted and the window must open all the
    // same. The set-up flag is left unset in this test, which is the other half of the condition.
    centre.set({{"microphone", "denied"}, {"accessibility", "granted"}});
    FeatureContext context(*platform, clock);
    context.bus = &bus;
    context.permissionsObject = &centre;
    dictation::install(context);
    auto features = FeatureHub::makeFeatures(context.featureTypes);
    ASSERT_EQ(features.size(), 1u);
    NotchFeature& feature = *features.front();
    FeatureEnvironment environment;
    environment.bus = &bus;
    feature.attach(environment);
    feature.setEnabled(true);
    EXPECT_EQ(setupWindows(), 0);

    auto& keys = static_cast<platform::FakeGlobalHotKeys&>(platform->hotKeys());
    ASSERT_TRUE(keys.press(DictationSettings::defaultShortcut));
    // The window may appear some time after the press, so the test keeps the event loop turning
    // for up to 10 s. Asking for exactly one also rules out a second window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return setupWindows() == 1; }, 10000));
    // At least one refresh means the permissions were asked for anew. The number is left open,
    // since more than one is harmless.
    EXPECT_GE(centre.refreshes, 1);
    feature.setEnabled(false);
    feature.detach();
    // The install leaves clean-up callbacks in the context for the time before the notch goes. No
    // notch exists here to call them, so the test does it, after the detach and while the platform
    // and the permission centre are still alive.
    for (const auto& goes : context.beforeNotchGoes) {
        goes();
    }
}

}  // namespace
}  // namespace orbly::testing

/*
 * Turns the stored "orbly.dictation." settings into the texts, picker options and flags that a QML
 * settings page binds to. The model keeps no copy of a setting: each getter that depends on one
 * reads the store again, most through currentSettings, which parses the raw strings and fills in
 * fallbacks. A control writes through set, the store reports the changed keys, and the
 * constructor's connection turns that report into changed or engineChanged, on which QML reads the
 * properties again. The permission centre and the voice-note router feed the same changed signal.
 * Everything else comes in through the Environment's callbacks, of which some may be unset.
 */
#include "app/dictation/dictation_settings_section.h"

#include "app/dictation/dictation_texts.h"
#include "app/dictation/on_device_speech_backend.h"
#include "app/dictation/voice_note_router.h"
#include "kit/dictation/dictation_history.h"
#include "kit/dictation/dictation_settings.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"

#include <QLocale>

namespace orbly {

namespace {

using Keys = DictationSettings::Keys;

// The string table for the texts built with L10n::format and for the strings QML asks for by their
// English form.
const QString table = QStringLiteral("DictationLibrary");

// The trigger's name here: the right Alt key rather than ⌥.
QString triggerTitle(DictationTriggerKey trigger) {
    // Only this key gets a title of its own; every other trigger takes the shared display name.
    // The hint in voiceNoteHint uses the same title, so the picker and the hint agree.
    if (trigger == DictationTriggerKey::rightOption) {
        return libraryText("Hold right Alt");
    }
    return displayName(trigger);
}

// One picker entry. The raw text is the form the settings key stores, so a picker can match it
// against values and pass it back to set unchanged; the title is for display only.
QVariantMap option(const QString& raw, const QString& title, bool enabled = true) {
    return {{QStringLiteral("raw"), raw}, {QStringLiteral("title"), title}, {QStringLiteral("enabled"), enabled}};
}

QString modifierName(VoiceNoteModifier modifier) {
    switch (modifier) {
    case VoiceNoteModifier::shift:
        return libraryText("Shift");
    case VoiceNoteModifier::command:
        return libraryText("Command");
    case VoiceNoteModifier::control:
        return libraryText("Control");
    case VoiceNoteModifier::option:
        return libraryText("Option");
    }
    // Reached only by a value outside the enumeration. With no default case, the compiler can warn
    // when a modifier is added without a name.
    return {};
}

// The settings the section reads (the others keep their defaults).
DictationSettings currentSettings(const SettingsStore& settings) {
    // Missing or unknown stored text falls back to a fixed choice, so the getters get a usable
    // value whatever the store holds. The fallbacks for trigger, shortcut, modifier and
    // destination match those in values; change them together, or the controls and the texts
    // disagree.
    DictationSettings current;
    current.trigger = dictationTriggerKeyFromString(settings.stringValue(Keys::trigger).value_or(QString()))
                          .value_or(DictationTriggerKey::shortcut);
    // An unset key and an empty one differ: unset gives the default shortcut, while a stored empty
    // string means that there is no shortcut at all.
    const QString shortcut = settings.stringValue(Keys::shortcut).value_or(DictationSettings::defaultShortcut.storageString());
    current.shortcut = shortcut.isEmpty() ? std::nullopt : HotKeySpec::fromStorageString(shortcut);
    current.language = DictationLanguageChoice::fromStoredValue(settings.stringValue(Keys::language).value_or(QString()));
    current.voiceNotes = settings.boolValue(Keys::voiceNotes);
    current.voiceNoteModifier =
        voiceNoteModifierFromString(settings.stringValue(Keys::voiceNoteModifier).value_or(QString()))
            .value_or(VoiceNoteModifier::shift);
    // Any text other than "reminders", an unset key included, means Notes.
    current.voiceNoteDestination =
        settings.stringValue(Keys::voiceNoteDestination).value_or(QString()) == u"reminders"
            ? VoiceNoteDestination::reminders
            : VoiceNoteDestination::notes;
    return current;
}

}  // namespace

DictationSettingsSectionModel::DictationSettingsSectionModel(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    // Only the preferred languages and the region are filled in here when unset. The callbacks for
    // keyboard languages, dictionary words, speech recognition and the engine notice have defaults
    // in the Environment and are called without a check, so passing an empty function for one of
    // them throws std::bad_function_call on first use.
    if (!env_.preferredLanguages) {
        env_.preferredLanguages = [] { return QLocale::system().uiLanguages(); };
    }
    if (!env_.region) {
        env_.region = []() -> std::optional<QString> {
            const QLocale system = QLocale::system();
            // A system locale without a territory, such as "C", gives no region instead of a
            // made-up one; a German system locale for Germany gives "DE".
            if (system.territory() == QLocale::AnyTerritory) {
                return std::nullopt;
            }
            return QLocale::territoryToCode(system.territory());
        };
    }
    // Made once here because the appRules property is CONSTANT: QML reads it once and would not
    // notice a later object. The model owns it, and it stays null when there is no maker.
    if (env_.makeAppRules) {
        appRules_ = env_.makeAppRules();
    }
    // One report can carry several keys, so the flags are collected first and each signal goes out
    // at most once. A trigger change emits changed alone; a "dictation.engine." key emits
    // engineChanged and then changed, since the language line and the permission rows also depend
    // on the engine but listen to changed.
    connect(&env_.settings, &SettingsStore::changed, this, [this](const QStringList& keys) {
        bool dictation = false;
        bool engine = false;
        for (const QString& key : keys) {
            dictation = dictation || key.startsWith(QStringLiteral("orbly.dictation."));
            engine = engine || key.startsWith(QStringLiteral("dictation.engine."));
        }
        if (engine) {
            emit engineChanged();
        }
        if (dictation || engine) {
            emit changed();
        }
    });
    // The centre is known only as a QObject, so the connection goes by signal name and is checked
    // at run time: renaming statusesChanged would still compile, but the rows would stop following
    // the permissions.
    if (QObject* centre = env_.permissions) {
        connect(centre, SIGNAL(statusesChanged()), this, SIGNAL(changed()));
    }
    if (VoiceNoteRouter* router = env_.router) {
        connect(router, &VoiceNoteRouter::changed, this, &DictationSettingsSectionModel::changed);
    }
}

DictationSettingsSectionModel::~DictationSettingsSectionModel() = default;

// The map is keyed by the full settings keys, so QML can use one key both to look up a value here
// and to write it with set. Texts are passed on as stored, without parsing: an unknown trigger
// shows up here unchanged, while triggerName reports the fallback "shortcut".
QVariantMap DictationSettingsSectionModel::values() const {
    const SettingsStore& s = env_.settings;
    const auto text = [&s](const QString& key, const QString& fallback) { return s.stringValue(key).value_or(fallback); };
    return {
        {Keys::trigger, text(Keys::trigger, QStringLiteral("shortcut"))},
        {Keys::shortcut, text(Keys::shortcut, DictationSettings::defaultShortcut.storageString())},
        {Keys::language, text(Keys::language, QStringLiteral("keyboard"))},
        {Keys::liveText, s.boolValue(Keys::liveText)},
        {Keys::ducking, s.boolValue(Keys::ducking)},
        {Keys::keepOnClipboard, s.boolValue(Keys::keepOnClipboard)},
        // Never shown on: no model polishes here; the stored value stays as it is.
        {Keys::refine, refineAvailable() && s.boolValue(Keys::refine)},
        {Keys::history, s.boolValue(Keys::history)},
        {Keys::historyRetention, text(Keys::historyRetention, QStringLiteral("7d"))},
        {Keys::voiceNotes, s.boolValue(Keys::voiceNotes)},
        {Keys::voiceNoteModifier, text(Keys::voiceNoteModifier, QStringLiteral("shift"))},
        {Keys::voiceNoteDestination, text(Keys::voiceNoteDestination, QStringLiteral("notes"))},
    };
}

QString DictationSettingsSectionModel::triggerName() const {
    return toString(currentSettings(env_.settings).trigger);
}

bool DictationSettingsSectionModel::holdTrigger() const {
    return isModifierHold(currentSettings(env_.settings).trigger);
}

QVariantList DictationSettingsSectionModel::triggerOptions() const {
    QVariantList options;
    // Fn stays in the list but disabled, so a stored choice of it still has a title to show.
    for (const DictationTriggerKey trigger : allDictationTriggerKeys) {
        // The key tap cannot see Fn on X11.
        options.append(option(toString(trigger), triggerTitle(trigger), trigger != DictationTriggerKey::fn));
    }
    return options;
}

// The on-device recogniser has one model, US English, which serves every English variant;
// an external engine is taken to serve every language offered.
std::optional<QString> DictationSettingsSectionModel::servedName(const QString& identifier, bool onDevice,
                                                                 bool* served) const {
    // The name is written in the application's default locale, not in the language it names. Every
    // path below returns a name, so the callers' fallback to the identifier is only a precaution.
    const QString name = DictationLanguageChoice::displayName(identifier, QLocale());
    *served = true;
    if (!onDevice) {
        return name;
    }
    // No model means the language is still listed, but as not served, with the reason in its
    // title.
    const auto model = OnDeviceSpeechBackend::modelName(DictationLocale(identifier));
    if (!model) {
        *served = false;
        return L10n::format(table, QStringLiteral("%@ \u2014 needs an external engine"), {name});
    }
    // Only "en-US" and plain "en", in any letter case, keep the bare name. "en-GB", for example,
    // has a model too, but its title says that US English is used.
    if (identifier.compare(QStringLiteral("en-US"), Qt::CaseInsensitive) != 0 &&
        identifier.compare(QStringLiteral("en"), Qt::CaseInsensitive) != 0) {
        return L10n::format(table, QStringLiteral("%@ \u2014 uses US English"), {name});
    }
    return name;
}

QVariantList DictationSettingsSectionModel::languageOptions() const {
    QVariantList options{option(QStringLiteral("keyboard"), libraryText("Follow keyboard")),
                         option(QStringLiteral("system"), libraryText("System language"))};
    // Asked once for the whole list, so all entries are judged against the same engine. The first
    // two entries stay enabled whatever the engine, because the language they stand for is only
    // worked out later.
    const bool onDevice = env_.needsSpeechRecognition();
    for (const QString& identifier : DictationLanguageChoice::commonLocaleIdentifiers()) {
        bool served = true;
        const auto title = servedName(identifier, onDevice, &served);
        options.append(option(identifier, title.value_or(identifier), served));
    }
    return options;
}

QVariantList DictationSettingsSectionModel::retentionOptions() const {
    QVariantList options;
    for (const DictationHistoryRetention retention : allDictationHistoryRetentions) {
        options.append(option(DictationHistoryRetentions::storedValue(retention),
                              DictationHistoryRetentions::displayName(retention)));
    }
    return options;
}

QVariantList DictationSettingsSectionModel::destinationOptions() const {
    return {option(QStringLiteral("notes"), displayName(VoiceNoteDestination::notes)),
            option(QStringLiteral("reminders"), displayName(VoiceNoteDestination::reminders))};
}

QVariantList DictationSettingsSectionModel::modifierOptions() const {
    const DictationSettings current = currentSettings(env_.settings);
    QVariantList options;
    // The choices depend on the trigger and the shortcut, so the list has to be read again when
    // either changes; that is why its property notifies with changed.
    for (const VoiceNoteModifier modifier : VoiceNoteModifiers::available(current.trigger, current.shortcut)) {
        options.append(option(toString(modifier),
                              VoiceNoteModifiers::symbol(modifier) + QLatin1Char(' ') + modifierName(modifier)));
    }
    return options;
}

QString DictationSettingsSectionModel::languageLine() const {
    const DictationSettings current = currentSettings(env_.settings);
    // Shows the outcome of "Follow keyboard" and "System language" as a concrete language. No list
    // of supported locales is passed, so the result may be one the on-device recogniser lacks.
    const DictationLocale locale =
        current.language.resolveLocale(env_.keyboardLanguages(), env_.preferredLanguages(), env_.region(), std::nullopt);
    // The flag is not needed here, since the name already carries the note about an external
    // engine.
    bool served = true;
    const auto name = servedName(locale.identifier(), env_.needsSpeechRecognition(), &served);
    return L10n::format(table, QStringLiteral("Now: %@. Recognition runs on this computer."),
                        {name.value_or(locale.identifier())});
}

QString DictationSettingsSectionModel::refineHint() const {
    return libraryText("Needs an on-device language model.");
}

QVariantList DictationSettingsSectionModel::permissionRows() const {
    if (!env_.permissions) {
        return {};
    }
    QVariantList rows;
    // The reason is given in English and translated by libraryText, so its wording is also the
    // lookup key and must match the string table.
    const auto row = [&rows](const char* permission, const char* reason) {
        rows.append(QVariantMap{{QStringLiteral("permission"), QString::fromLatin1(permission)},
                                {QStringLiteral("reason"), libraryText(reason)}});
    };
    // Microphone and accessibility are listed for every set-up. Speech recognition is added only
    // for the on-device recogniser, and input monitoring only when the trigger is a held key, so
    // the rows can change with the trigger or the engine.
    row("microphone", "To hear you while you dictate.");
    if (env_.needsSpeechRecognition()) {
        row("speechRecognition", "For on-device recognition.");
    }
    row("accessibility", "To type the text into other apps.");
    if (holdTrigger()) {
        row("inputMonitoring", "To notice when you hold the key.");
    }
    return rows;
}

QString DictationSettingsSectionModel::dictionarySummary() const {
    const QStringList words = env_.dictionaryWords();
    if (words.isEmpty()) {
        return libraryText("No words yet");
    }
    // The count covers the whole dictionary, but only the first three words are shown: five words
    // give "Words: 5" and then three of them. With fewer than three, mid returns what there is.
    // The count is cast to qint64 to fit the %lld placeholder.
    return L10n::format(table, QStringLiteral("Words: %lld"), {static_cast<qint64>(words.size())}) +
           QStringLiteral(" · ") + words.mid(0, 3).join(QStringLiteral(", "));
}

QString DictationSettingsSectionModel::voiceNoteHint() const {
    // A local copy, so switching voice notes on below changes nothing in the store.
    DictationSettings current = currentSettings(env_.settings);
    // The hint speaks of the chosen key as if voice notes were on.
    current.voiceNotes = true;
    const auto modifier = current.effectiveVoiceNoteModifier();
    if (!modifier) {
        return libraryText("Pick a key that isn't part of your shortcut.");
    }
    QString keys;
    // A key combination is shown as a whole, with the modifier already in it. Without one, as for
    // a held trigger, the text is put together from the modifier's symbol and the trigger's title.
    if (const auto shortcut = current.voiceNoteShortcut()) {
        keys = shortcut->displayString();
    } else {
        keys = VoiceNoteModifiers::symbol(*modifier) + QStringLiteral(" + ") + triggerTitle(current.trigger);
    }
    return L10n::format(table, QStringLiteral("Press %@ to dictate a note."), {keys});
}

QString DictationSettingsSectionModel::destinationTitle() const {
    return currentSettings(env_.settings).voiceNoteDestination == VoiceNoteDestination::reminders
               ? libraryText("Reminders")
               : libraryText("Notes");
}

QString DictationSettingsSectionModel::destinationSymbol() const {
    return currentSettings(env_.settings).voiceNoteDestination == VoiceNoteDestination::reminders
               ? QStringLiteral("checklist")
               : QStringLiteral("note.text");
}

// Without a router nothing is known yet, so the answer is the same as for a permission that has
// not been asked for. Reminders has just two outcomes, and anything short of full access counts as
// not allowed; Notes also has the undecided case.
QString DictationSettingsSectionModel::destinationStatus() const {
    const VoiceNoteRouter* router = env_.router;
    if (!router) {
        return libraryText("Asked on first use");
    }
    if (currentSettings(env_.settings).voiceNoteDestination == VoiceNoteDestination::reminders) {
        return router->remindersAccess() == VoiceNoteRouter::RemindersAccess::fullAccess ? libraryText("Allowed")
                                                                                          : libraryText("Not allowed");
    }
    switch (router->notesPermission()) {
    case VoiceNoteRouter::AutomationPermission::granted:
        return libraryText("Allowed");
    case VoiceNoteRouter::AutomationPermission::denied:
        return libraryText("Not allowed");
    // Undecided and unavailable share the neutral text after the switch, so neither makes
    // destinationNeedsSettings offer the settings page.
    case VoiceNoteRouter::AutomationPermission::notDetermined:
    case VoiceNoteRouter::AutomationPermission::unavailable:
        break;
    }
    return libraryText("Asked on first use");
}

// Compares translated texts, which works because both sides come from the same lookup. If the
// wording for a refusal changes in destinationStatus, it has to change here too, or the button
// disappears.
bool DictationSettingsSectionModel::destinationNeedsSettings() const {
    // Only where a settings page can change the answer.
    return env_.openDestinationSettings && destinationStatus() == libraryText("Not allowed");
}

// QML may write only this area's keys. The completion flag is refused although it has the right
// prefix, because the set-up flow decides when it is set. The value itself is not checked; unknown
// text is handled by the fallbacks on reading.
void DictationSettingsSectionModel::set(const QString& key, const QVariant& value) {
    if (!key.startsWith(QStringLiteral("orbly.dictation.")) || key == Keys::setupCompleted) {
        return;
    }
    env_.settings.setValue(key, value);
}

QString DictationSettingsSectionModel::text(const QString& english) {
    return L10n::string(table, english);
}

void DictationSettingsSectionModel::showSetup() {
    if (env_.showSetup) {
        env_.showSetup();
    }
}

void DictationSettingsSectionModel::showDictionary() {
    if (env_.showDictionary) {
        env_.showDictionary();
    }
}

void DictationSettingsSectionModel::showHistory() {
    // The stored switch is checked again here, so a call while history is off opens nothing,
    // whatever state the button is in.
    if (env_.showHistory && env_.settings.boolValue(Keys::history)) {
        env_.showHistory();
    }
}

void DictationSettingsSectionModel::openDestinationSettings() {
    // Repeats the button's own condition. It also guarantees that the callback is set before it is
    // called.
    if (destinationNeedsSettings()) {
        env_.openDestinationSettings(toString(currentSettings(env_.settings).voiceNoteDestination));
    }
}

// Permissions can change outside the app while the page is hidden. The router's answer comes back
// through its changed signal, so nothing is returned here.
void DictationSettingsSectionModel::appeared() {
    if (VoiceNoteRouter* router = env_.router) {
        router->refreshPermissions();
    }
}

// No count is kept here: each call is passed straight on. The recorder therefore has to match
// every suspend with a resume, also when a recording is cancelled, or the hot key stays off.
void DictationSettingsSectionModel::suspendHotKey() {
    if (env_.suspendHotKeys) {
        env_.suspendHotKeys();
    }
}

void DictationSettingsSectionModel::resumeHotKey() {
    if (env_.resumeHotKeys) {
        env_.resumeHotKeys();
    }
}

// The dictionary is read through a plain callback that cannot announce changes, so its owner has
// to call this slot for the summary to be read again.
void DictationSettingsSectionModel::dictionaryChanged() {
    emit changed();
}

}  // namespace orbly

/*
 * Backs the Call Notes settings by reading and writing the settings store directly, with one table
 * of keys and types deciding what may pass. Values are not cached: a write goes to the store, and
 * the store's own change signal makes the controls read again. The excluded apps are the
 * exception, kept in excluded_ from construction on. Adding and removing both end in
 * saveExcludedApps(), which completes the list by app name, stores it and announces it. The menu
 * of addable apps is the catalog minus that list, so the same signal refreshes both.
 */
#include "app/calls/call_notes_settings_model.h"

#include "kit/calls/call_note.h"
#include "kit/calls/call_note_template.h"
#include "kit/calls/call_notes_preferences.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"

#include <QCollator>

#include <algorithm>
#include <map>
#include <set>

namespace orbly {

namespace {

// The storage type of a key, used to pick the matching getter in values() and the matching
// conversion in set().
enum class Kind { boolean, text, integer, real };

// The section's keys and the type their controls write.
const std::map<QString, Kind>& keyKinds() {
    using P = CallNotesPreferences;
    // Built once, on first use. A setting missing from this table is absent from values(), ignored
    // by set() and raises no valuesChanged. The excluded apps' key is not listed, as that list has
    // its own path.
    static const std::map<QString, Kind> kinds{
        {P::detectKey, Kind::boolean},         {P::autoShowKey, Kind::text},
        {P::useCalendarKey, Kind::boolean},    {P::hideAfterCallKey, Kind::boolean},
        {P::quietPeeksKey, Kind::boolean},     {P::hideEarsKey, Kind::boolean},
        {P::templateKey, Kind::text},          {P::customTemplateKey, Kind::text},
        {P::retentionKey, Kind::integer},      {P::opacityKey, Kind::real},
        {P::prompterWPMKey, Kind::integer},    {P::prompterFontSizeKey, Kind::real},
        {P::prompterMirrorKey, Kind::boolean}, {P::prompterVoicePacedKey, Kind::boolean},
    };
    return kinds;
}

QString sectionText(const char* key) {
    return L10n::string(QStringLiteral("CallNotes"), QString::fromUtf8(key));
}

// One menu entry. The raw part is text in each list, even for retention, whose key is stored as an
// integer.
QVariantMap option(const QString& raw, const QString& title) {
    return {{QStringLiteral("raw"), raw}, {QStringLiteral("title"), title}};
}

}  // namespace

// The settings and catalog pointers are used without a null test, so the caller must supply a
// settings store, which has no default, and keep both alive as long as this object.
CallNotesSettingsModel::CallNotesSettingsModel(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    // A key that was never written gives an empty list.
    excluded_ = env_.settings->stringArrayValue(CallNotesPreferences::excludedAppsKey).value_or(QStringList());
    // The store reports keys in batches. The first known key emits and returns, so a batch
    // touching five of these settings causes one re-read, not five.
    connect(env_.settings, &SettingsStore::changed, this, [this](const QStringList& keys) {
        for (const QString& key : keys) {
            if (keyKinds().contains(key)) {
                Q_EMIT valuesChanged();
                return;
            }
        }
    });
}

QVariantMap CallNotesSettingsModel::values() const {
    const SettingsStore& settings = *env_.settings;
    QVariantMap map;
    for (const auto& [key, kind] : keyKinds()) {
        switch (kind) {
        case Kind::boolean:
            map.insert(key, settings.boolValue(key));
            break;
        case Kind::text:
            // An unset text becomes an empty string, so the control still gets a string.
            map.insert(key, settings.stringValue(key).value_or(QString()));
            break;
        case Kind::integer:
            // On 64-bit Linux std::int64_t is long, which QVariant has no constructor of its own
            // for; the cast selects the qlonglong one.
            map.insert(key, static_cast<qlonglong>(settings.integerValue(key)));
            break;
        case Kind::real:
            map.insert(key, settings.doubleValue(key));
            break;
        }
    }
    return map;
}

// Converts to the key's kind before storing, because a value from QML may arrive in another type,
// such as a double for a whole number. Nothing is emitted here: valuesChanged follows from the
// store's own signal.
void CallNotesSettingsModel::set(const QString& key, const QVariant& value) {
    const auto found = keyKinds().find(key);
    if (found == keyKinds().end()) {
        return;
    }
    QVariant typed;
    switch (found->second) {
    case Kind::boolean:
        typed = SettingsStore::toBool(value);
        break;
    case Kind::text:
        typed = SettingsStore::toText(value).value_or(QString());
        break;
    case Kind::integer:
        typed = static_cast<qlonglong>(SettingsStore::toInteger(value));
        break;
    case Kind::real:
        typed = SettingsStore::toDouble(value);
        break;
    }
    env_.settings->setValue(key, typed);
}

// The comparisons are strict, so at 220 stepping up is refused and at 80 stepping down. A stored
// value outside the range can still step back towards it: 300 allows down but not up.
bool CallNotesSettingsModel::canStepWPM(bool up) const {
    const std::int64_t wpm = env_.settings->integerValue(CallNotesPreferences::prompterWPMKey);
    return up ? wpm < maxWPM : wpm > minWPM;
}

void CallNotesSettingsModel::stepWPMValue(bool up) {
    if (!canStepWPM(up)) {
        return;
    }
    const std::int64_t wpm = env_.settings->integerValue(CallNotesPreferences::prompterWPMKey);
    // The clamp also brings stray values back into range: 215 stepped up gives 225 and is stored
    // as 220, and 300 stepped down gives 290 and is stored as 220 too. The explicit type is needed
    // because the limits are int and the speed is 64-bit.
    const std::int64_t next = std::clamp<std::int64_t>(wpm + (up ? stepWPM : -stepWPM), minWPM, maxWPM);
    env_.settings->setValue(CallNotesPreferences::prompterWPMKey, static_cast<qlonglong>(next));
}

// An app the catalog doesn't know is shown by its id, so its row can still be recognised and
// removed.
QString CallNotesSettingsModel::displayName(const QString& bundleID) const {
    return env_.catalog->displayName(bundleID).value_or(bundleID);
}

QList<CallNotesSettingsModel::App> CallNotesSettingsModel::addableApps() const {
    std::map<QString, QString> merged;
    for (const CallAppCatalog::Table* table : {&env_.catalog->callApps, &env_.catalog->browsers,
                                               &env_.catalog->huddleApps}) {
        for (auto it = table->cbegin(); it != table->cend(); ++it) {
            // emplace() keeps an existing entry, so an id found in several tables takes its name
            // from the first: call apps, then browsers, then huddle apps.
            merged.emplace(it.key(), it.value());
        }
    }
    QList<App> apps;
    for (const auto& [id, name] : merged) {
        if (!excluded_.contains(id)) {
            apps.append({id, name});
        }
    }
    // As the file manager orders names; English under the C locale.
    QCollator collator(env_.locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                             : env_.locale);
    // Compares digit runs as numbers, which puts "App 2" before "App 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The collator may call different names equal, for instance when only the case differs. The
    // plain comparison and then the id break such ties, so the order doesn't vary and equal names
    // end up side by side, lowest id first.
    std::sort(apps.begin(), apps.end(), [&](const App& a, const App& b) {
        if (a.name != b.name) {
            if (const int order = collator.compare(a.name, b.name); order != 0) {
                return order < 0;
            }
            return a.name < b.name;
        }
        return a.id < b.id;
    });
    // Offers each name once, under its lowest id that isn't excluded. Once that id is added,
    // saveExcludedApps() brings in the call apps sharing its name.
    QList<App> unique;
    QSet<QString> names;
    for (const App& app : apps) {
        if (!names.contains(app.name)) {
            names.insert(app.name);
            unique.append(app);
        }
    }
    return unique;
}

// Needs no duplicate check, as saving passes the list through a set. The new entry doesn't stay
// last either, because the saved list is sorted by id.
void CallNotesSettingsModel::addExcludedApp(const QString& bundleID) {
    excluded_.append(bundleID);
    saveExcludedApps();
}

void CallNotesSettingsModel::removeExcludedApp(const QString& bundleID) {
    const std::optional<QString> name = env_.catalog->displayName(bundleID);
    // Entries sharing the name must go together: if two ids have one name and only the first were
    // removed, saving would add it back because of the second. The test of name matters for an app
    // missing from the catalog, since two empty optionals compare equal and each unknown entry
    // would be dropped with it.
    excluded_.removeIf([&](const QString& entry) {
        return entry == bundleID || (name && env_.catalog->displayName(entry) == name);
    });
    saveExcludedApps();
}

void CallNotesSettingsModel::saveExcludedApps() {
    // Collects into a separate set, so excluded_ isn't altered while it is being walked. Entries
    // the catalog doesn't know are kept as they are.
    std::set<QString> all(excluded_.cbegin(), excluded_.cend());
    for (const QString& entry : excluded_) {
        const std::optional<QString> name = env_.catalog->displayName(entry);
        if (!name) {
            continue;
        }
        // Only the call apps table is searched for other ids of the same name, not the browsers or
        // huddle apps.
        for (auto it = env_.catalog->callApps.cbegin(); it != env_.catalog->callApps.cend(); ++it) {
            if (it.value() == *name) {
                all.insert(it.key());
            }
        }
    }
    excluded_ = QStringList(all.cbegin(), all.cend());
    env_.settings->setValue(CallNotesPreferences::excludedAppsKey, excluded_);
    // Sent after excluded_ and the store are both updated, so readers of the excluded and addable
    // lists see the new state.
    Q_EMIT excludedChanged();
}

void CallNotesSettingsModel::showFolder() {
    if (!env_.store) {
        return;
    }
    // A folder that cannot be made is still handed over.
    (void)env_.store->ensureDirectory();
    if (env_.openFolder) {
        env_.openFolder(QString::fromStdString(env_.store->directory.string()));
    }
}

void CallNotesSettingsModel::deleteAllNotes() {
    // Just one route runs: with the callback set, the store is not touched from here. With
    // neither, nothing happens. No confirmation is asked at this level.
    if (env_.deleteAllNotes) {
        env_.deleteAllNotes();
    } else if (env_.store) {
        env_.store->deleteAll();
    }
}

QString CallNotesSettingsModel::text(const QString& key) const {
    return L10n::string(QStringLiteral("CallNotes"), key);
}

QString CallNotesSettingsModel::wpmText(int wpm) const {
    QList<FormatArg> args;
    // Widened to long long to match the %lld in the format.
    args.append(FormatArg(static_cast<long long>(wpm)));
    return L10n::format(QStringLiteral("CallNotes"), QStringLiteral("%lld wpm"), args);
}

QVariantList CallNotesSettingsModel::excludedEntries() const {
    QVariantList list;
    for (const QString& id : excluded_) {
        list.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), displayName(id)}});
    }
    return list;
}

QVariantList CallNotesSettingsModel::addableEntries() const {
    QVariantList list;
    for (const App& app : addableApps()) {
        list.append(QVariantMap{{QStringLiteral("id"), app.id}, {QStringLiteral("name"), app.name}});
    }
    return list;
}

QVariantList CallNotesSettingsModel::autoShowOptions() const {
    QVariantList list;
    for (const CallAutoShowMode mode : allCallAutoShowModes) {
        list.append(option(toString(mode), title(mode)));
    }
    return list;
}

QVariantList CallNotesSettingsModel::templateOptions() const {
    QVariantList list;
    for (const CallNoteTemplate::Kind kind : allCallNoteTemplateKinds) {
        list.append(option(toString(kind), title(kind)));
    }
    return list;
}

QVariantList CallNotesSettingsModel::retentionOptions() const {
    // Holds untranslated keys, which sectionText() looks up on each call. A retention added to the
    // enumeration needs an entry here, because at() throws for a missing one.
    static const std::map<CallNoteRetention, const char*> titles{{CallNoteRetention::never, "Forever"},
                                                                 {CallNoteRetention::week, "1 week"},
                                                                 {CallNoteRetention::month, "30 days"},
                                                                 {CallNoteRetention::quarter, "90 days"},
                                                                 {CallNoteRetention::year, "1 year"}};
    QVariantList list;
    for (const CallNoteRetention retention : allCallNoteRetentions) {
        // The raw text is the number of days, with "0" for a retention that has no day count.
        list.append(option(QString::number(days(retention).value_or(0)), sectionText(titles.at(retention))));
    }
    return list;
}

QString CallNotesSettingsModel::detectionNote() const {
    return env_.soundServer
               ? QString()
               : sectionText("Automatic detection needs PulseAudio or PipeWire. You can still start call notes by hand.");
}

QString CallNotesSettingsModel::captureSymbol() const {
    return env_.captureProtected ? QStringLiteral("eye.slash") : QStringLiteral("eye");
}

QString CallNotesSettingsModel::captureText() const {
    if (!env_.captureProtected) {
        // Without protection the desktop's own note is shown exactly as given, so an empty note
        // leaves the line blank.
        return env_.captureNote;
    }
    return sectionText("Hidden from screen sharing and recordings in apps that use the system's capture service.");
}

// Qualifies the claim made by captureText(), so it appears only when that claim is made.
QString CallNotesSettingsModel::captureFootnote() const {
    if (!env_.captureProtected) {
        return {};
    }
    return sectionText("Not a guarantee: cameras, mirrored displays, capture cards, some capture tools and future "
                       "system versions can still show it. Screen readers read it aloud. Test with your call app "
                       "before you rely on it.");
}

}  // namespace orbly

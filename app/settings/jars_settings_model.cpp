/*
 * Presents the settings store to the Jars page and writes the user's choices back to it. Reads go
 * from a store key through a parser to plain values or maps that QML can show. Writes go the other
 * way, and no setter emits a signal itself: the store's changed signal comes back through
 * settingsChanged, which tells the bindings to read again. Switches and drags on the rows share
 * one pattern: take the current layout, apply one operation, store the whole result. The static
 * functions need no model object, as they work from their arguments alone.
 */
#include "app/settings/jars_settings_model.h"

#include "app/shell/notch_look.h"
#include "app/shell/qml_ownership.h"
#include "kit/clipboard/clipboard_history.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"

#include <QVariantMap>

#include <set>

namespace orbly {

namespace {

namespace D = OrblyDefaults;

QString jarsKey(QLatin1String name) {
    return QString(name);
}

}  // namespace

QColor JarsSettingsModel::enabledSymbolColor() {
    return NotchLook::accent();
}

QColor JarsSettingsModel::disabledSymbolColor() {
    // White at 45% opacity, so the tile shows through: over the black of tileColor() it appears as
    // a grey of about 115 (0.45 × 255).
    QColor faded(255, 255, 255);
    faded.setAlphaF(0.45f);
    return faded;
}

JarLayout JarsSettingsModel::currentLayout(const SettingsStore& settings) {
    if (auto stored = JarLayout::fromStorageString(settings.stringValue(jarsKey(D::jarLayout)))) {
        return *std::move(stored);
    }
    // The fallback is only returned, not written. Stored text that does not parse stays in place
    // until the next layout change, which then starts from the standard layout and replaces it.
    return JarLayout::standard();
}

// Derives the row from two questions: is the jar on, and what does its kind support? A tab that is
// on shows the panel checkbox and the recorder; a jar that is on but is neither a tab nor able to
// use the ears gets no checks row at all. Being the last tab hides nothing, it only locks the two
// switches.
JarsSettingsModel::RowFacts JarsSettingsModel::rowFacts(const JarLayout& layout, Jar jar) {
    RowFacts facts;
    facts.jar = jar;
    facts.state = layout.state(jar);
    facts.isLastTab = layout.isLastTab(jar);
    const bool on = facts.state.enabled;
    facts.showsPanel = on && isTab(jar);
    facts.showsEars = on && supportsEars(jar);
    facts.showsRecorder = on && isTab(jar);
    // Must come after the three flags it combines, which start out false.
    facts.showsChecks = facts.showsPanel || facts.showsEars || facts.showsRecorder;
    facts.panelEnabled = !facts.isLastTab;
    facts.switchEnabled = !facts.isLastTab;
    facts.symbolColor = on ? enabledSymbolColor() : disabledSymbolColor();
    return facts;
}

// The stored tab is only a wish: the layout's tabPreferences decides, and its defaultTab is what
// the picker shows as chosen. Missing and unreadable text are treated alike.
JarsSettingsModel::OpenOnChoice JarsSettingsModel::openOnChoice(const JarLayout& layout,
                                                                const std::optional<QString>& storedDefaultTab) {
    const std::optional<NotchTab> stored = storedDefaultTab ? notchTabFromString(*storedDefaultTab) : std::nullopt;
    const TabPreferences tabs = layout.tabPreferences(stored.value_or(NotchTab::home));
    return {tabs.visible, tabs.defaultTab};
}

JarsSettingsModel::JarsSettingsModel(SettingsStore& settings, std::unique_ptr<QObject> focusSettings, QObject* parent)
    : QObject(parent), settings_(settings), focusSettings_(std::move(focusSettings)) {
    // The store is held by reference and must outlive this model. With this object as the
    // receiver, Qt drops the connection when the model is destroyed.
    connect(&settings_, &SettingsStore::changed, this, &JarsSettingsModel::settingsChanged);
}

JarsSettingsModel::~JarsSettingsModel() = default;

QObject* JarsSettingsModel::focusSettings() const {
    // The unique_ptr remains the owner, so the pointer handed out is good only as long as this
    // model lives.
    return cppOwned(focusSettings_.get());
}

// Turns changed keys into the properties' notify signals. The layout also decides which tabs the
// "Open on" picker offers, so a new layout refreshes both; a new default tab alone leaves the rows
// untouched. optionsChanged goes out for any key, so the options need no key checks here.
void JarsSettingsModel::settingsChanged(const QStringList& keys) {
    const bool layout = keys.contains(jarsKey(D::jarLayout));
    if (layout) {
        emit layoutChanged();
    }
    if (layout || keys.contains(jarsKey(D::defaultTab))) {
        emit openOnChanged();
    }
    emit optionsChanged();
}

QVariantList JarsSettingsModel::rows() const {
    // Parsed once, so that all rows describe the same layout even though each is worked out
    // separately.
    const JarLayout layout = currentLayout(settings_);
    QVariantList rows;
    for (const Jar jar : layout.order) {
        const RowFacts facts = rowFacts(layout, jar);
        const QString name = title(jar);
        // The "jar" value is the raw name that setEnabled, setInPanel and setInEars take back. In
        // "switchName" the translated prefix has to bring its own trailing space, because the
        // title is appended directly.
        rows.append(QVariantMap{
            {QStringLiteral("jar"), toString(jar)},
            {QStringLiteral("title"), name},
            {QStringLiteral("summary"), detail(jar)},
            {QStringLiteral("symbol"), symbol(jar)},
            {QStringLiteral("enabled"), facts.state.enabled},
            {QStringLiteral("inPanel"), facts.state.inPanel},
            {QStringLiteral("inEars"), facts.state.inEars},
            {QStringLiteral("showsChecks"), facts.showsChecks},
            {QStringLiteral("showsPanel"), facts.showsPanel},
            {QStringLiteral("showsEars"), facts.showsEars},
            {QStringLiteral("showsRecorder"), facts.showsRecorder},
            {QStringLiteral("panelEnabled"), facts.panelEnabled},
            {QStringLiteral("switchEnabled"), facts.switchEnabled},
            {QStringLiteral("symbolColor"), facts.symbolColor},
            {QStringLiteral("switchName"), L10n::string(QStringLiteral("Enable ")) + name},
        });
    }
    return rows;
}

QVariantList JarsSettingsModel::openOnOptions() const {
    QVariantList options;
    const OpenOnChoice choice = openOnChoice(currentLayout(settings_), settings_.stringValue(jarsKey(D::defaultTab)));
    for (const NotchTab tab : choice.options) {
        options.append(QVariantMap{{QStringLiteral("raw"), toString(tab)}, {QStringLiteral("title"), title(jarForTab(tab))}});
    }
    return options;
}

QString JarsSettingsModel::openOn() const {
    // Goes through the same choice as openOnOptions(), so the selection and the list follow one
    // rule.
    return toString(openOnChoice(currentLayout(settings_), settings_.stringValue(jarsKey(D::defaultTab))).selection);
}

void JarsSettingsModel::chooseOpenOn(const QString& raw) {
    if (const auto tab = notchTabFromString(raw)) {
        // Writes the parsed tab's own raw form, not the caller's text.
        settings_.setValue(jarsKey(D::defaultTab), toString(*tab));
    }
}

bool JarsSettingsModel::timerSound() const {
    return settings_.boolValue(jarsKey(D::timerSound));
}

void JarsSettingsModel::setTimerSound(bool on) {
    settings_.setValue(jarsKey(D::timerSound), on);
}

bool JarsSettingsModel::includeAllDay() const {
    return settings_.boolValue(jarsKey(D::calendarIncludeAllDay));
}

void JarsSettingsModel::setIncludeAllDay(bool on) {
    settings_.setValue(jarsKey(D::calendarIncludeAllDay), on);
}

bool JarsSettingsModel::clipboardHistory() const {
    return settings_.boolValue(jarsKey(D::clipboardHistoryEnabled));
}

void JarsSettingsModel::setClipboardHistory(bool on) {
    settings_.setValue(jarsKey(D::clipboardHistoryEnabled), on);
}

bool JarsSettingsModel::clipboardPersist() const {
    return settings_.boolValue(jarsKey(D::clipboardPersistHistory));
}

void JarsSettingsModel::setClipboardPersist(bool on) {
    settings_.setValue(jarsKey(D::clipboardPersistHistory), on);
}

QString JarsSettingsModel::clipboardRetention() const {
    return toString(clipboardRetentionFromSetting(settings_.stringValue(jarsKey(D::clipboardRetention))));
}

void JarsSettingsModel::setClipboardRetention(const QString& raw) {
    // Parses strictly, while the getter falls back to a default: unknown text leaves the stored
    // value as it was.
    if (const auto retention = clipboardRetentionFromString(raw)) {
        settings_.setValue(jarsKey(D::clipboardRetention), toString(*retention));
    }
}

QVariantList JarsSettingsModel::retentionOptions() const {
    QVariantList options;
    for (const ClipboardRetention retention : kAllClipboardRetentions) {
        options.append(QVariantMap{{QStringLiteral("raw"), toString(retention)}, {QStringLiteral("title"), title(retention)}});
    }
    return options;
}

void JarsSettingsModel::store(const JarLayout& layout) {
    settings_.setValue(jarsKey(D::jarLayout), layout.storageString());
}

// The layout is read afresh for each change, so a change builds on the one stored before it. An
// unknown jar returns before anything is written. The template can be defined here because its
// callers are all in this file.
template <typename Change>
void JarsSettingsModel::change(const QString& jarName, Change&& apply) {
    const auto jar = jarFromString(jarName);
    if (!jar) {
        return;
    }
    JarLayout layout = currentLayout(settings_);
    apply(layout, *jar);
    store(layout);
}

void JarsSettingsModel::setEnabled(const QString& jar, bool on) {
    change(jar, [on](JarLayout& layout, Jar which) { layout.setEnabled(on, which); });
}

void JarsSettingsModel::setInPanel(const QString& jar, bool on) {
    change(jar, [on](JarLayout& layout, Jar which) { layout.setInPanel(on, which); });
}

void JarsSettingsModel::setInEars(const QString& jar, bool on) {
    change(jar, [on](JarLayout& layout, Jar which) { layout.setInEars(on, which); });
}

void JarsSettingsModel::move(const QVariantList& sources, int destination) {
    // A set, so rows named twice count once and the offsets are in ascending order; entries that
    // are not numbers are dropped. [2, "x", 2, 0] becomes {0, 2}.
    std::set<std::int64_t> offsets;
    for (const QVariant& source : sources) {
        bool ok = false;
        const qlonglong offset = source.toLongLong(&ok);
        if (ok) {
            offsets.insert(offset);
        }
    }
    JarLayout layout = currentLayout(settings_);
    // The destination counts rows as they stood before the move: with A B C D, offsets {0, 2} and
    // destination 4, the result is B D A C.
    layout.move(offsets, destination);
    store(layout);
}

}  // namespace orbly

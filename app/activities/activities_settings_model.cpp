/*
 * Backs the Activities settings form with values from the settings store and a few flags of its
 * own. Stored switches are loaded afresh on each read and written straight to the store, whose
 * changed signal comes back as settingsChanged and refreshes the bindings. The flags for the
 * battery, the tool section, the hook and the copied state live in the model and have their own
 * signals. The two tool commands go through CustomActivityHub first and act on the desktop only if
 * it returns a result, using functions that the Environment can replace.
 */
#include "app/activities/activities_settings_model.h"

#include "app/activities/custom_activity_hub.h"
#include "app/shell/reveal_in_file_manager.h"
#include "app/shell/notch_services.h"
#include "kit/activities/battery_alert_settings.h"
#include "kit/bridge/mail_code_preferences.h"
#include "kit/foundation/icu_format.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/activity_preferences.h"
#include "kit/notch/jar_layout.h"
#include "kit/notch/orbly_defaults.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QTimer>
#include <QVariantMap>

namespace orbly {

// Fills in the Environment functions that the caller left empty, so the methods below can call
// them without a check; calling an empty std::function would throw.
ActivitiesSettingsModel::ActivitiesSettingsModel(SettingsStore& settings, Environment environment, QObject* parent)
    : QObject(parent), settings_(settings), env_(std::move(environment)) {
    if (!env_.copyText) {
        env_.copyText = [](const QString& text) {
            // Qt can return a null clipboard, in which case the text is dropped silently.
            if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                clipboard->setText(text);
            }
        };
    }
    if (!env_.reveal) {
        env_.reveal = [](const std::filesystem::path& file) { revealInFileManager(QString::fromStdString(file.string())); };
    }
    if (!env_.after) {
        env_.after = [this](int milliseconds, std::function<void()> call) {
            // With the model as the timer's context object, Qt drops the pending call when the
            // model is destroyed.
            QTimer::singleShot(milliseconds, this, std::move(call));
        };
    }
    // One signal serves the stored properties together: a change to any key makes QML read them
    // all again, including changes made elsewhere in the app.
    connect(&settings_, &SettingsStore::changed, this, &ActivitiesSettingsModel::settingsChanged);
}

// These getters keep no cached copy, so a value written by another part of the app shows at the
// next read.
bool ActivitiesSettingsModel::downloads() const { return ActivityPreferences::load(settings_).downloads; }
bool ActivitiesSettingsModel::drives() const { return ActivityPreferences::load(settings_).drives; }
bool ActivitiesSettingsModel::capsLock() const { return ActivityPreferences::load(settings_).capsLock; }
bool ActivitiesSettingsModel::micMute() const { return ActivityPreferences::load(settings_).micMuteClick; }
bool ActivitiesSettingsModel::batteryFull() const { return ActivityPreferences::load(settings_).battery.fullEnabled; }
int ActivitiesSettingsModel::batteryLevel() const { return ActivityPreferences::load(settings_).battery.fullLevel; }
bool ActivitiesSettingsModel::batteryLow() const { return ActivityPreferences::load(settings_).battery.lowEnabled; }
bool ActivitiesSettingsModel::custom() const { return ActivityPreferences::load(settings_).custom; }
bool ActivitiesSettingsModel::mailCodes() const { return MailCodePreferences::load(settings_).enabled; }
bool ActivitiesSettingsModel::mailCodesPaired() const { return MailCodePreferences::load(settings_).paired; }

bool ActivitiesSettingsModel::privacyInEars() const {
    const auto stored = JarLayout::fromStorageString(settings_.stringValue(QString(OrblyDefaults::jarLayout)));
    // The const reference works for both outcomes: if the expression yields a temporary, binding
    // it here keeps it alive until the function returns.
    const JarLayout& layout = stored ? *stored : JarLayout::standard();
    return layout.earSources().contains(ActivitySource::privacy);
}

QVariantList ActivitiesSettingsModel::levelChoices() const {
    // The locale as it is when the form is built (QLocale() follows the system's).
    const QLocale locale;
    QVariantList choices;
    for (const int level : BatteryAlertSettings::fullLevelChoices) {
        // Dividing by 100.0 keeps the fraction: a level of 80 becomes 0.8, where integer division
        // would give 0. If the formatter returns nothing, the plain form "80%" is used.
        QString title = IcuFormat::formatPercent(level / 100.0, locale);
        if (title.isEmpty()) {
            title = QString::number(level) + QLatin1Char('%');
        }
        choices.append(QVariantMap{{QStringLiteral("level"), level}, {QStringLiteral("title"), title}});
    }
    return choices;
}

QString ActivitiesSettingsModel::exampleCommands() const {
    // The shared id ties the three commands to one activity, from its start through its progress
    // to its end.
    return QStringLiteral("orbly activity start --id build --title \"Building\" --symbol hammer\n"
                          "orbly activity progress --id build 40%\n"
                          "orbly activity end --id build --status ok");
}

// Emits nothing itself; the form learns of the new value through the store's changed signal
// connected in the constructor.
void ActivitiesSettingsModel::write(const QString& key, bool on) {
    settings_.setValue(key, on);
}

void ActivitiesSettingsModel::setDownloads(bool on) { write(ActivityPreferences::downloadsKey, on); }
void ActivitiesSettingsModel::setDrives(bool on) { write(ActivityPreferences::drivesKey, on); }
void ActivitiesSettingsModel::setCapsLock(bool on) { write(ActivityPreferences::capsLockKey, on); }
void ActivitiesSettingsModel::setMicMute(bool on) { write(ActivityPreferences::micMuteClickKey, on); }
void ActivitiesSettingsModel::setBatteryFull(bool on) { write(ActivityPreferences::batteryFullKey, on); }
void ActivitiesSettingsModel::setBatteryLow(bool on) { write(ActivityPreferences::batteryLowKey, on); }
void ActivitiesSettingsModel::setCustom(bool on) { write(ActivityPreferences::customKey, on); }
void ActivitiesSettingsModel::setMailCodes(bool on) { write(MailCodePreferences::enabledKey, on); }

void ActivitiesSettingsModel::setShowTool(bool on) {
    // Signalling only on a real change keeps two-way QML bindings from triggering each other
    // again.
    if (showTool_ != on) {
        showTool_ = on;
        emit showToolChanged();
    }
}

void ActivitiesSettingsModel::setIncludeHook(bool on) {
    if (includeHook_ != on) {
        includeHook_ = on;
        emit includeHookChanged();
    }
}

void ActivitiesSettingsModel::setCopied(bool on) {
    if (copied_ != on) {
        copied_ = on;
        emit copiedChanged();
    }
}

void ActivitiesSettingsModel::formShown() {
    // Needs both a monitor and a reading from it. The flag starts as true, so the form counts as
    // having a battery until this first runs.
    const bool found = env_.battery && env_.battery->readSnapshot().has_value();
    if (hasBattery_ != found) {
        hasBattery_ = found;
        emit hasBatteryChanged();
    }
}

void ActivitiesSettingsModel::chooseLevel(int level) {
    settings_.setValue(ActivityPreferences::batteryFullLevelKey, level);
}

void ActivitiesSettingsModel::forgetParcelle() {
    // Clears just the pairing; the switch that enables mail codes keeps its value.
    settings_.setValue(MailCodePreferences::pairedKey, false);
}

void ActivitiesSettingsModel::copyShellSetup() {
    const auto text = CustomActivityHub::shellSetup(includeHook_, env_.paths);
    // Without a text the method leaves early, so the clipboard keeps its content and copied does
    // not change.
    if (!text) {
        return;
    }
    env_.copyText(*text);
    setCopied(true);
    // The call runs after copiedMilliseconds, when the model may be gone. The default timer
    // handles that itself, but a replaced `after` may not, hence the QPointer check.
    env_.after(copiedMilliseconds, [self = QPointer<ActivitiesSettingsModel>(this)] {
        if (self) {
            self->setCopied(false);
        }
    });
}

void ActivitiesSettingsModel::showInFileManager() {
    // The tool is installed before it is shown, so the file manager is opened on a path that the
    // install has just returned.
    if (const auto tool = CustomActivityHub::installTool(env_.paths)) {
        env_.reveal(*tool);
    }
}

}  // namespace orbly

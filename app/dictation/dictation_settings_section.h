#pragma once

#include "app/shell/qml_ownership.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class SettingsStore;
class VoiceNoteRouter;

// The model of the settings window's Dictation tab: its seven groups read and write the
// "orbly.dictation." keys at once (the controller and the library follow the changes);
// this model only decides texts, options and which controls are on. The settings window
// makes it through the area's settings section maker. Main thread only.
class DictationSettingsSectionModel : public QObject {
    Q_OBJECT
    // Each key's stored value, or its fallback.
    Q_PROPERTY(QVariantMap values READ values NOTIFY changed)
    Q_PROPERTY(QString trigger READ triggerName NOTIFY changed)
    Q_PROPERTY(bool holdTrigger READ holdTrigger NOTIFY changed)
    // [{raw, title, enabled}] of the pickers, in their order.
    Q_PROPERTY(QVariantList triggerOptions READ triggerOptions CONSTANT)
    // The languages the engine that runs serves; the others are disabled, saying they need
    // an external engine; English variants say the US English model serves them.
    Q_PROPERTY(QVariantList languageOptions READ languageOptions NOTIFY engineChanged)
    Q_PROPERTY(QVariantList retentionOptions READ retentionOptions CONSTANT)
    Q_PROPERTY(QVariantList destinationOptions READ destinationOptions CONSTANT)
    Q_PROPERTY(QVariantList modifierOptions READ modifierOptions NOTIFY changed)
    Q_PROPERTY(QString languageLine READ languageLine NOTIFY changed)
    // "External engine not used: <reason>", or empty.
    Q_PROPERTY(QString engineNotice READ engineNotice NOTIFY engineChanged)
    Q_PROPERTY(bool refineAvailable READ refineAvailable CONSTANT)
    Q_PROPERTY(QString refineHint READ refineHint CONSTANT)
    // [{permission, reason}] of the Permissions group.
    Q_PROPERTY(QVariantList permissionRows READ permissionRows NOTIFY changed)
    Q_PROPERTY(QObject* permissions READ permissions CONSTANT)
    Q_PROPERTY(QString dictionarySummary READ dictionarySummary NOTIFY changed)
    Q_PROPERTY(QString voiceNoteHint READ voiceNoteHint NOTIFY changed)
    Q_PROPERTY(QString destinationTitle READ destinationTitle NOTIFY changed)
    Q_PROPERTY(QString destinationSymbol READ destinationSymbol NOTIFY changed)
    Q_PROPERTY(QString destinationStatus READ destinationStatus NOTIFY changed)
    Q_PROPERTY(bool destinationNeedsSettings READ destinationNeedsSettings NOTIFY changed)
    // The "Apps and websites" group: its view and model when the rules editor is there;
    // an empty URL leaves the group's place empty.
    Q_PROPERTY(QUrl appRulesView READ appRulesView CONSTANT)
    Q_PROPERTY(QObject* appRules READ appRules CONSTANT)
public:
    struct Environment {
        SettingsStore& settings;
        // The app's permission centre for the rows; null: no rows.
        QPointer<QObject> permissions = {};
        // The current keyboard layout's languages ("de-DE").
        std::function<QStringList()> keyboardLanguages = [] { return QStringList(); };
        // The desktop's preferred languages; unset: the system locale's.
        std::function<QStringList()> preferredLanguages = {};
        // The system locale's region; unset: the system locale's territory.
        std::function<std::optional<QString>()> region = {};
        // The personal dictionary's written forms, in its order; call `dictionaryChanged`.
        std::function<QStringList()> dictionaryWords = [] { return QStringList(); };
        // The voice-note router whose Notes and Reminders state the group shows; may be null.
        QPointer<VoiceNoteRouter> router = {};
        // Whether a run would use the on-device recogniser (speech recognition applies).
        std::function<bool()> needsSpeechRecognition = [] { return false; };
        // Why the external engine the user chose is not used; none when it is or none was.
        std::function<std::optional<QString>()> engineNotice = [] { return std::optional<QString>(); };
        // The windows the buttons open; unset: nothing.
        std::function<void()> showSetup = {};
        std::function<void()> showDictionary = {};
        std::function<void()> showHistory = {};
        // The settings page of a voice-note destination ("notes", "reminders"); unset: no button.
        std::function<void(const QString&)> openDestinationSettings = {};
        // The dictation's own shortcuts and the recording notice, while any shortcut records.
        std::function<void()> suspendHotKeys = {};
        std::function<void()> resumeHotKeys = {};
        // The "Apps and websites" group, made with the section.
        QUrl appRulesView = {};
        std::function<std::unique_ptr<QObject>()> makeAppRules = {};
    };

    explicit DictationSettingsSectionModel(Environment environment, QObject* parent = nullptr);
    ~DictationSettingsSectionModel() override;

    QVariantMap values() const;
    QString triggerName() const;
    bool holdTrigger() const;
    QVariantList triggerOptions() const;
    QVariantList languageOptions() const;
    QVariantList retentionOptions() const;
    QVariantList destinationOptions() const;
    QVariantList modifierOptions() const;
    QString languageLine() const;
    QString engineNotice() const { return env_.engineNotice().value_or(QString()); }
    // No on-device language model here.
    bool refineAvailable() const { return false; }
    QString refineHint() const;
    QVariantList permissionRows() const;
    QObject* permissions() const { return cppOwned(env_.permissions.data()); }
    QString dictionarySummary() const;
    QString voiceNoteHint() const;
    QString destinationTitle() const;
    QString destinationSymbol() const;
    QString destinationStatus() const;
    bool destinationNeedsSettings() const;
    QUrl appRulesView() const { return env_.appRulesView; }
    QObject* appRules() const { return cppOwned(appRules_.get()); }

    // Writes one "orbly.dictation." key.
    Q_INVOKABLE void set(const QString& key, const QVariant& value);
    // A text of the "DictationLibrary" table, by its English form.
    Q_INVOKABLE static QString text(const QString& english);
    Q_INVOKABLE void showSetup();
    Q_INVOKABLE void showDictionary();
    Q_INVOKABLE void showHistory();
    Q_INVOKABLE void openDestinationSettings();
    // The section came on screen: the router reads Notes and Reminders again.
    Q_INVOKABLE void appeared();
    // Called by the settings window's recorder around every recording.
    Q_INVOKABLE void suspendHotKey();
    Q_INVOKABLE void resumeHotKey();

public Q_SLOTS:
    void dictionaryChanged();

signals:
    void changed();
    // The stored engine choice or configuration changed (the menu is rebuilt only then).
    void engineChanged();

private:
    // The language's name as the menu shows it, with the on-device recogniser or not;
    // `served` tells whether the engine that runs recognises it.
    std::optional<QString> servedName(const QString& identifier, bool onDevice, bool* served) const;

    Environment env_;
    std::unique_ptr<QObject> appRules_;
};

}  // namespace orbly

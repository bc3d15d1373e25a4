#pragma once

#include "app/shell/qml_ownership.h"
#include "kit/calls/call_app_catalog.h"
#include "kit/calls/call_note_store.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace orbly {

class SettingsStore;

// The Call Notes section of the settings window's Calls pane. Every control writes its
// "callNotes." key at once (no clamping: the preferences' loader clamps); the list of apps
// whose calls never open the notes by themselves is read once, when the section is made,
// and written whole after each change. Main thread only.
class CallNotesSettingsModel final : public QObject {
    Q_OBJECT
    // The section's settings by key, typed as their controls show them.
    Q_PROPERTY(QVariantMap values READ values NOTIFY valuesChanged)
    // [{id, name}] of the excluded apps, in list order.
    Q_PROPERTY(QVariantList excluded READ excludedEntries NOTIFY excludedChanged)
    // [{id, name}] the "Add app" menu offers.
    Q_PROPERTY(QVariantList addable READ addableEntries NOTIFY excludedChanged)
    Q_PROPERTY(QVariantList autoShowOptions READ autoShowOptions CONSTANT)
    Q_PROPERTY(QVariantList templateOptions READ templateOptions CONSTANT)
    Q_PROPERTY(QVariantList retentionOptions READ retentionOptions CONSTANT)
    // The line under the explanation when no sound server answers; empty otherwise.
    Q_PROPERTY(QString detectionNote READ detectionNote CONSTANT)
    Q_PROPERTY(QString captureSymbol READ captureSymbol CONSTANT)
    Q_PROPERTY(QString captureText READ captureText CONSTANT)
    Q_PROPERTY(QString captureFootnote READ captureFootnote CONSTANT)
    // The permission centre for the accessibility row; null: no row.
    Q_PROPERTY(QObject* permissions READ permissions CONSTANT)
public:
    struct App {
        QString id;
        QString name;
        bool operator==(const App&) const = default;
    };
    struct Environment {
        SettingsStore* settings = nullptr;
        const CallAppCatalog* catalog = &CallAppCatalog::standard();
        // None: the folder buttons do nothing.
        std::optional<CallNoteStore> store;
        // Whether a sound server answered when the pane was built.
        bool soundServer = true;
        // Whether the desktop keeps the panel out of screen captures, and its own note.
        bool captureProtected = false;
        QString captureNote;
        QObject* permissions = nullptr;
        std::function<void(const QString& folder)> openFolder;
        // "Delete All": the running feature's own, which closes the open note first; unset:
        // the store's files go.
        std::function<void()> deleteAllNotes;
        QLocale locale;
    };

    explicit CallNotesSettingsModel(Environment environment, QObject* parent = nullptr);

    QVariantMap values() const;
    // Writes the key at once, as its control's type; an unknown key does nothing.
    Q_INVOKABLE void set(const QString& key, const QVariant& value);

    // The speed stepper: 80 … 220 words per minute by 10.
    static constexpr int minWPM = 80;
    static constexpr int maxWPM = 220;
    static constexpr int stepWPM = 10;
    Q_INVOKABLE bool canStepWPM(bool up) const;
    Q_INVOKABLE void stepWPMValue(bool up);

    const QStringList& excluded() const { return excluded_; }
    QList<App> addableApps() const;
    Q_INVOKABLE void addExcludedApp(const QString& bundleID);
    Q_INVOKABLE void removeExcludedApp(const QString& bundleID);
    void saveExcludedApps();
    Q_INVOKABLE void showFolder();
    Q_INVOKABLE void deleteAllNotes();

    // A text of the section from the call notes' string table.
    Q_INVOKABLE QString text(const QString& key) const;
    // "%lld wpm" with the value in the locale.
    Q_INVOKABLE QString wpmText(int wpm) const;

    QVariantList excludedEntries() const;
    QVariantList addableEntries() const;
    QVariantList autoShowOptions() const;
    QVariantList templateOptions() const;
    QVariantList retentionOptions() const;
    QString detectionNote() const;
    QString captureSymbol() const;
    QString captureText() const;
    QString captureFootnote() const;
    QObject* permissions() const { return cppOwned(env_.permissions); }

Q_SIGNALS:
    void valuesChanged();
    void excludedChanged();

private:
    QString displayName(const QString& bundleID) const;

    Environment env_;
    QStringList excluded_;
};

}  // namespace orbly

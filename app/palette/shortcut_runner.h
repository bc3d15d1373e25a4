#pragma once

#include "app/shell/notch_services.h"
#include "kit/foundation/main_thread.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace orbly {

class Clock;
class SettingsStore;

// The user's shortcuts: the executable files in their own folder ($XDG_DATA_HOME/Orbly/
// Shortcuts, which the app never creates). Lists their names for the palette, runs one by
// name off the main thread and keeps each run's state and the last failure. State lives on
// the main thread; each listing and each run holds a thread of its own while its program
// runs. A run ends when its program exits, whatever it left running in the background;
// that one's output is read and dropped on a thread of its own until it lets go of it.
class AppShortcutRunner final : public QObject, public ShortcutRunner {
    Q_OBJECT
    Q_PROPERTY(QStringList available READ available NOTIFY availableChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    // Name → {"state": "running" | "succeeded" | "failed", "message": text}.
    Q_PROPERTY(QVariantMap status READ statusMap NOTIFY statusChanged)
    Q_PROPERTY(bool hasFailure READ hasFailure NOTIFY lastFailureChanged)
    Q_PROPERTY(QString failureName READ failureName NOTIFY lastFailureChanged)
    Q_PROPERTY(QString failureMessage READ failureMessage NOTIFY lastFailureChanged)
public:
    struct Status {
        enum class State { running, succeeded, failed };
        State state = State::running;
        QString message;  // failed only
        bool operator==(const Status&) const = default;
    };
    struct Failure {
        QString name;
        QString message;
        bool operator==(const Failure&) const = default;
    };
    struct ToolResult {
        std::int32_t exitStatus = 0;
        QString output;
        QString error;
    };
    // "list", or "run" and a name; runs on a worker thread.
    using Executor = std::function<ToolResult(const QStringList& arguments)>;

    struct Environment {
        // The folder the scripts live in.
        QString folder;
        // Times the listing's 30 s (uptime); null: the system clock.
        const Clock* clock = nullptr;
        // The succeeded state's 2.5 s.
        MainThreadScheduler scheduler;
        // Where the pinned names are read; null: none pinned.
        SettingsStore* settings = nullptr;
        // Played after a run that succeeded.
        std::function<void()> succeeded;
        // Empty: `execute` over the folder.
        Executor execute;
    };

    static constexpr double refreshInterval = 30;
    static constexpr double succeededSeconds = 2.5;
    static inline const QString favoritesKey = QStringLiteral("orbly.shortcutFavorites");

    explicit AppShortcutRunner(Environment environment, QObject* parent = nullptr);
    ~AppShortcutRunner() override;

    // $XDG_DATA_HOME/Orbly/Shortcuts (~/.local/share/… without it).
    static QString defaultFolder();
    // The folder as the user reads it, the home written "~".
    static QString displayFolder(const QString& folder);

    // "list": the names of the executable regular files in the folder (links followed,
    // hidden ones left out), one a line; a missing folder lists nothing. "run" and a name:
    // that file started directly, no shell and no arguments, standard input /dev/null; of
    // its output the first 64 KiB of standard output and the last of standard error stay.
    // A name that is no file of the folder fails to launch: status −1 and a message.
    static ToolResult execute(const QString& folder, const QStringList& arguments);

    // Lists again unless a listing runs or, without force, the last began under 30 s ago.
    Q_INVOKABLE void refresh(bool force);
    // Runs the shortcut unless it is running already.
    Q_INVOKABLE void run(const QString& name) override;
    QStringList available() const override { return available_; }
    // The pinned names, read from the settings at each call.
    Q_INVOKABLE QStringList favorites() const;

    bool isLoading() const { return isLoading_; }
    const std::map<QString, Status>& status() const { return status_; }
    std::optional<Status> status(const QString& name) const;
    QVariantMap statusMap() const;
    const std::optional<Failure>& lastFailure() const { return lastFailure_; }
    bool hasFailure() const { return lastFailure_.has_value(); }
    QString failureName() const { return lastFailure_ ? lastFailure_->name : QString(); }
    QString failureMessage() const { return lastFailure_ ? lastFailure_->message : QString(); }
    const QString& folder() const { return env_.folder; }

Q_SIGNALS:
    void availableChanged();
    void loadingChanged();
    void statusChanged();
    void lastFailureChanged();

private:
    void finished(const QString& name, const ToolResult& result);
    void setStatus(const QString& name, std::optional<Status> status);
    double uptime() const;

    Environment env_;
    QStringList available_;
    bool isLoading_ = false;
    std::optional<double> lastRefresh_;
    std::map<QString, Status> status_;
    std::optional<Failure> lastFailure_;
};

}  // namespace orbly

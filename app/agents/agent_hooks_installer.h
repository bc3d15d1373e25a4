#pragma once

#include "kit/agents/agent_event.h"
#include "kit/agents/hook_edit.h"
#include "kit/agents/line_diff.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/uuid.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace orbly {

class SettingsStore;

// Puts orbly-hook into the coding agents' own settings files and takes it out again,
// never blind: every change is a plan (old bytes, new bytes, a folded line diff) that the
// user reviews; applying checks the file still holds the previewed bytes, backs it up,
// writes atomically and records the install in "Agent Hooks/installed.json". No state in
// memory: every call reads the disk afresh. Main thread (or any one thread).
class AgentHooksInstaller {
public:
    enum class Status {
        notInstalled,
        installed,
        outdated,
        blocked,
        unreadable,
    };

    struct Plan {
        Uuid id;
        CodingAgent agent = CodingAgent::claude;
        bool isUninstall = false;
        // The agent's config file as the user knows it (links not resolved).
        std::filesystem::path url;
        // The bytes when planned; nothing when the file did not exist.
        std::optional<QByteArray> oldText;
        // The bytes to write; nothing: the file is removed (or stays absent).
        std::optional<QByteArray> newText;
        HookInstallRecord record;
        // Folded with two lines of context.
        std::vector<LineDiff::Row> rows;

        // A plan is itself: a fresh one never equals an earlier one.
        bool operator==(const Plan& other) const { return id == other.id; }
    };

    struct Failure {
        enum class Kind {
            edit,
            io,
            changedSinceReview,
            helperMissing,
        };
        Kind kind = Kind::io;
        AgentHookEditError editError;
        // The io case's text.
        QString message;

        static Failure edit(AgentHookEditError error) { return {Kind::edit, std::move(error), {}}; }
        static Failure io(QString message) { return {Kind::io, {}, std::move(message)}; }
        static Failure changedSinceReview() { return {Kind::changedSinceReview, {}, {}}; }
        static Failure helperMissing() { return {Kind::helperMissing, {}, {}}; }

        // The user-facing text, localised.
        QString description() const;

        bool operator==(const Failure&) const = default;
    };

    struct Environment {
        // Home (the agents' files) and the data folder (manifest, backups).
        PathEnvironment paths = PathEnvironment::system();
        // orbly-hook as the agents' files name it; empty: bundledHelperPath().
        QString helperPath;
        // Where "agentHooksActive" is written; null: not written.
        SettingsStore* settings = nullptr;
        // Wall time, seconds since 1970, and the zone of the backups' names.
        std::function<double()> now;
        QTimeZone timeZone = QTimeZone::systemTimeZone();
    };

    static constexpr const char* hooksActiveKey = "agentHooksActive";
    // Files larger than this are not read (no settings file comes near it).
    static constexpr std::size_t maxFileBytes = 64 * 1024 * 1024;

    explicit AgentHooksInstaller(Environment environment);

    // The app folder's "Agent Hooks" (not created here); none without an app folder.
    static std::optional<std::filesystem::path> supportDirectory(const PathEnvironment& env = PathEnvironment::system());

    // "libexec/orbly/orbly-hook" beside the app's "bin", links resolved and ".." gone
    // where it exists, so one install always writes the same text.
    static QString bundledHelperPath();

    // ~/.claude/settings.json or ~/.codex/config.toml; none without a home folder.
    std::optional<std::filesystem::path> configURL(CodingAgent agent) const;
    // The config path with the home folder shown as "~".
    QString displayPath(CodingAgent agent) const;
    // The "Backups" folder (which may not exist).
    std::optional<std::filesystem::path> backupsDirectory() const;

    // The file's bytes; nothing when nothing is at the path. Not UTF-8: io.
    static std::expected<std::optional<QByteArray>, Failure> readText(const std::filesystem::path& path);

    Status status(CodingAgent agent) const;
    std::expected<Plan, Failure> planInstall(CodingAgent agent) const;
    std::expected<Plan, Failure> planUninstall(CodingAgent agent) const;
    // The backup it made, if any.
    std::expected<std::optional<std::filesystem::path>, Failure> apply(const Plan& plan) const;

    const Environment& environment() const { return env_; }

    // The plan's rows: old against new (absent counts as empty), two lines of context.
    static std::vector<LineDiff::Row> rowsFor(const std::optional<QByteArray>& oldText,
                                              const std::optional<QByteArray>& newText);
    // Bytes as diff text: valid UTF-8 with a leading byte-order mark kept, so the preview
    // shows every byte that changes.
    static QString diffText(const std::optional<QByteArray>& bytes);

private:
    std::expected<std::filesystem::path, Failure> configPath(CodingAgent agent) const;
    std::optional<QByteArray> manifestBytes() const;
    bool helperIsExecutable() const;
    Plan makePlan(CodingAgent agent, bool isUninstall, std::filesystem::path url, std::optional<QByteArray> oldText,
                  HookEdit edit) const;

    Environment env_;
};

QString toString(AgentHooksInstaller::Status status);

}  // namespace orbly

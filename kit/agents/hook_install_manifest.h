#pragma once

#include "kit/agents/agent_event.h"
#include "kit/agents/hook_edit.h"
#include "kit/foundation/file_ops.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

// The app's memory of what it installed into the coding agents' settings files: per agent,
// where orbly-hook was, what the install created, where the first backup of the agent's
// file lies and when the hooks were last installed. Stored as installed.json in the
// "Agent Hooks" folder, with the backups in its "Backups" subfolder.
namespace orbly {

struct AgentHookManifest {
    struct Entry {
        // orbly-hook's path when the hooks were installed.
        QString hookPath;
        HookInstallRecord record;
        // The backup taken by the install that created this entry; nothing when the agent's
        // file did not exist then.
        std::optional<QString> backupPath;
        // Seconds since 1970; stored with whole seconds.
        double installedAt = 0;

        bool operator==(const Entry&) const = default;
    };

    // Keyed by the agent's raw value, "claude" or "codex".
    std::map<QString, Entry> entries;

    bool operator==(const AgentHookManifest&) const = default;

    static constexpr std::string_view folderName = "Agent Hooks";
    static constexpr std::string_view fileName = "installed.json";
    static constexpr std::string_view backupsFolderName = "Backups";

    // Missing bytes, bytes that are not JSON, a missing key, a wrong type or a date that is
    // not ISO 8601 all give the empty manifest; nothing is reported.
    static AgentHookManifest decode(const std::optional<QByteArray>& bytes);
    // Pretty JSON with sorted keys, without a version key; nothing when a value cannot be
    // written (a date outside the years 1…9999).
    std::optional<QByteArray> encode() const;

    std::optional<Entry> entry(CodingAgent agent) const;
    // Stores the entry, or removes the agent's key when given nothing.
    void setEntry(CodingAgent agent, std::optional<Entry> entry);
    bool isEmpty() const { return entries.empty(); }

    // "claude-settings 2025-03-01 09.30.00.json", "codex-config 2024-12-31 23.05.09.toml":
    // the date in `timeZone`, ASCII digits and a 24-hour clock whatever the locale. Copy 2
    // and later add " 2", " 3", … before the extension, for backups taken in the same second.
    static QString backupFileName(CodingAgent agent, double secondsSince1970, const QTimeZone& timeZone,
                                  int copy = 1);

    // Writes a backup of `bytes` into `folder` (which must exist) under backupFileName,
    // taking the next copy number when the name is taken, so no backup ever replaces
    // another. The file (mode 0600) appears complete or not at all. Gives the path written.
    static std::expected<std::filesystem::path, FileError> writeBackup(
        const std::filesystem::path& folder, CodingAgent agent, double secondsSince1970,
        const QTimeZone& timeZone, QByteArrayView bytes, const FileOps& ops = FileOps::system());

    // The entry an install stores: the current path, record and time; the first backup
    // stays the one the entry points to across reinstalls, else the one written now. For
    // Codex a file created by an earlier install is still the install's own.
    static Entry installedEntry(CodingAgent agent, const std::optional<Entry>& previous, QString hookPath,
                                HookInstallRecord record, std::optional<QString> writtenBackupPath,
                                double installedAt);
};

}  // namespace orbly

#pragma once

#include "kit/agents/hook_edit.h"
#include "kit/agents/span_json.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

// Installs, inspects and removes orbly-hook's entries in Claude Code's settings.json.
// Works on the file's bytes and returns bytes: new entries are spliced in and the app's
// own entries cut out, so everything else in the file stays byte for byte. An entry is the
// app's own when its command names orbly-hook; nothing else is removed, except containers
// emptied by that removal which the install itself created.
namespace orbly {

struct ClaudeSettingsEditor {
    struct HookSpec {
        // Claude Code's hook event, the key under "hooks".
        QString event;
        std::optional<QString> matcher;
        // Seconds Claude Code waits for the command.
        std::int64_t timeout = 5;

        bool operator==(const HookSpec&) const = default;
    };

    enum class Status {
        notInstalled,
        installed,
        outdated,
    };

    // The six registrations, in the order they are inserted.
    static const std::vector<HookSpec>& hookSpecs();

    // A command that contains this anywhere is the app's own.
    static QString helperName() { return QStringLiteral("orbly-hook"); }

    // The path in single quotes (each ' written as '\'') followed by " claude": one word
    // for the shell whatever the path holds.
    static QString command(const QString& hookPath);

    // {"matcher": …, "hooks": [{"type": "command", "command": …, "timeout": …}]}, the
    // matcher only when the hook spec has one.
    static JSONOut hookSpecJSON(const HookSpec& spec, const QString& hookPath);

    // `text` is the file's bytes, nothing when the file does not exist. Never fails:
    // unreadable or foreign content is notInstalled.
    static Status status(const std::optional<QByteArray>& text, const QString& hookPath);

    // Strips any own entries and adds fresh ones at the end of each event's array. The new
    // text is always present. `previous` is the manifest's record, if any.
    static std::expected<HookEdit, AgentHookEditError> install(const std::optional<QByteArray>& text,
                                                               const QString& hookPath,
                                                               const std::optional<HookInstallRecord>& previous);

    // Removes own entries and what the install created; no new text when the install
    // created the file and nothing else is left in it.
    static std::expected<HookEdit, AgentHookEditError> uninstall(const QByteArray& text,
                                                                 const std::optional<HookInstallRecord>& previous);

    // Inspection of a parsed document: own commands and the events holding an own entry,
    // in document order.
    static QStringList ownCommands(const JSONSpanValue& root);
    static QStringList ownEvents(const JSONSpanValue& root);

    // Cuts own entries one at a time, parsing again after every cut. In uninstall mode
    // emptied containers go too, as far as the record (or, without one, the known events)
    // allows.
    static std::expected<QByteArray, AgentHookEditError> removeOwnEntries(
        QByteArray bytes, const std::optional<HookInstallRecord>& record, bool uninstallMode);

    // The next byte range to delete, or nothing.
    static std::optional<JSONByteRange> nextCut(const JSONSpanValue& root, QByteArrayView bytes,
                                                const JSONLayout& layout,
                                                const std::optional<HookInstallRecord>& record,
                                                bool uninstallMode);
};

}  // namespace orbly

#pragma once

#include "kit/agents/claude_settings_editor.h"
#include "kit/agents/hook_edit.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

#include <expected>
#include <optional>

// Installs, inspects and removes the one line through which Codex runs orbly-hook: the
// top-level `notify` of config.toml. Works line by line on the file's bytes without a TOML
// reader, owns only notify lines that name orbly-hook and never replaces a notify that runs
// another program; every other byte stays as it was.
namespace orbly {

struct CodexConfigEditor {
    using Status = ClaudeSettingsEditor::Status;

    // notify = ["<path>", "codex"]  # Added by Orbly   (no line feed)
    static QString notifyLine(const QString& hookPath);

    // A TOML basic string: \t, \n, \", \\, other controls and DEL as \uXXXX (upper case).
    static QString quoted(const QString& text);

    // `text` is the file's bytes, nothing when the file does not exist.
    static Status status(const std::optional<QByteArray>& text, const QString& hookPath);

    // A top-level notify line that does not name orbly-hook exists.
    static bool hasForeignNotify(const std::optional<QByteArray>& text);

    // The app's line goes first in the file, replacing any own lines; fails when another
    // program is configured. The new text is always present.
    static std::expected<HookEdit, AgentHookEditError> install(const std::optional<QByteArray>& text,
                                                               const QString& hookPath);

    // Drops the own lines; no new text when the install created the file and nothing else
    // is left in it.
    static HookEdit uninstall(const QByteArray& text, bool createdFile);

    // The lines above the first table header, split at line feeds (every piece counts).
    static QByteArrayList topLevelLines(QByteArrayView text);
    // After spaces and tabs: "notify", spaces and tabs, "=".
    static bool isNotifyLine(QByteArrayView line);
    static std::optional<QByteArray> removeOwnLines(QByteArrayView text, bool createdFile);
};

}  // namespace orbly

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
// reader (it only follows strings, comments and brackets to know which lines start a
// statement), owns only notify lines that name orbly-hook and never replaces a notify that
// runs another program; every other byte stays as it was.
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
    static std::expected<HookEdit, AgentHookEditError> uninstall(const QByteArray& text, bool createdFile);

    // Install and uninstall edit only a file whose lines they can read right, and refuse
    // any other (codexUnreadableLine) without changing a byte: the 1-based number of the
    // first line written in a form the line rules do not cover (a notify key quoted or
    // dotted, a table named notify, the app's own notify spanning lines, a quoted key with
    // escapes, a string or bracket that never closes, a byte-order mark), or nothing.
    // Multi-line strings and arrays are followed, so their lines never count as headers or
    // notify lines.
    static std::optional<qsizetype> unreadableLine(QByteArrayView text);

    // The lines above the first table header, split at line feeds (every piece counts); a
    // "[" inside a multi-line string or array starts no header.
    static QByteArrayList topLevelLines(QByteArrayView text);
    // After spaces and tabs: "notify", spaces and tabs, "=".
    static bool isNotifyLine(QByteArrayView line);
    static std::optional<QByteArray> removeOwnLines(QByteArrayView text, bool createdFile);
};

}  // namespace orbly

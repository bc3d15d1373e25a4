#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// What editing a coding agent's settings file gives back, shared by the Claude Code and
// Codex editors and the install manifest.
namespace orbly {

// What an install created, so that an uninstall removes exactly that.
struct HookInstallRecord {
    // The file did not exist before the install.
    bool createdFile = false;
    // The install created the root object's "hooks" key.
    bool createdHooksKey = false;
    // Event keys the install added to an existing "hooks" object.
    QStringList createdEvents;

    bool operator==(const HookInstallRecord&) const = default;

    // {"createdEvents": [...], "createdFile": bool, "createdHooksKey": bool}.
    nlohmann::json toJson() const;
    // All three keys are required with their types; anything else gives nothing.
    static std::optional<HookInstallRecord> fromJson(const nlohmann::json& object);
};

struct HookEdit {
    // The file's new bytes (UTF-8); nothing means the file is to be deleted.
    std::optional<QByteArray> newText;
    // What this edit created (the empty record for removals).
    HookInstallRecord record;

    bool operator==(const HookEdit&) const = default;
};

struct AgentHookEditError {
    enum class Kind {
        // The root, "hooks" or an event's value is not what the format has there.
        unexpectedShape,
        // The text, or a text produced by a splice, is not valid JSON.
        invalidJSON,
        // Codex's top-level notify already runs another program.
        codexNotifyInUse,
        // A line of Codex's config.toml is written in a form the line editor cannot read
        // right; `place` is its number.
        codexUnreadableLine,
    };

    Kind kind = Kind::invalidJSON;
    // For unexpectedShape: "root", "hooks" or the event name; for codexUnreadableLine the
    // line number.
    QString place;

    static AgentHookEditError unexpectedShape(QString place) { return {Kind::unexpectedShape, std::move(place)}; }
    static AgentHookEditError invalidJSON() { return {Kind::invalidJSON, {}}; }
    static AgentHookEditError codexNotifyInUse() { return {Kind::codexNotifyInUse, {}}; }
    static AgentHookEditError codexUnreadableLine(qsizetype line) {
        return {Kind::codexUnreadableLine, QString::number(line)};
    }

    // The text the installer shows, localised.
    QString description() const;

    bool operator==(const AgentHookEditError&) const = default;
};

}  // namespace orbly

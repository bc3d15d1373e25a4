/*
 * Adds, recognises and removes the helper's own hooks in a JSON settings text by cutting and
 * inserting bytes, so the text around an edit is not rewritten. Edits go one at a time: parse to
 * get positions, work out one range or splice, change the bytes, then parse again because the old
 * positions no longer fit. install first strips own hooks and then adds one entry per hookSpecs
 * row; uninstall strips them too and, guided by the HookInstallRecord, also removes emptied
 * containers that install had made. status uses the same recognition but changes nothing.
 */
#include "kit/agents/claude_settings_editor.h"

#include "kit/foundation/qstring_text.h"

#include <algorithm>

namespace orbly {

namespace {

const QString kHooks = QStringLiteral("hooks");

// Fixed nesting levels of the places the editor writes, whatever the file's indentation.
constexpr int kRootLevel = 0;
constexpr int kHooksLevel = 1;
// A new event's closing bracket stands at this level and the entries inside it one level deeper.
constexpr int kEventLevel = 2;
constexpr int kEntryLevel = 3;
constexpr int kEntryHooksLevel = 4;

// Looks for the helper's name anywhere in the command, not for an equal command. A hook that
// points to another path therefore still counts as own, which lets install replace it and status
// call it outdated.
bool isOwnHook(const JSONSpanValue& hook) {
    const JSONSpanValue* command = hook.member(QStringLiteral("command"));
    return command != nullptr && command->string() != nullptr &&
           command->string()->text.contains(ClaudeSettingsEditor::helperName());
}

// The entry's "hooks" array, when the entry is an object that has one.
const JSONSpanValue::Array* entryHooks(const JSONSpanValue& entry) {
    const JSONSpanValue* hooks = entry.member(kHooks);
    return hooks != nullptr ? hooks->array() : nullptr;
}

// One own hook is enough, so the entry may also hold hooks of others; nextCut tells the two cases
// apart.
bool holdsOwnHook(const JSONSpanValue& entry) {
    const JSONSpanValue::Array* hooks = entryHooks(entry);
    return hooks != nullptr && std::any_of(hooks->elements.begin(), hooks->elements.end(), isOwnHook);
}

// The root's "hooks" object, when there is one.
const JSONSpanValue* hooksObject(const JSONSpanValue& root) {
    const JSONSpanValue* hooks = root.member(kHooks);
    return hooks != nullptr && hooks->isObject() ? hooks : nullptr;
}

bool isKnownEvent(const QString& event) {
    const auto& specs = ClaudeSettingsEditor::hookSpecs();
    return std::any_of(specs.begin(), specs.end(), [&](const auto& spec) { return spec.event == event; });
}

// Parsed bytes whose root is an object.
std::expected<JSONSpanValue, AgentHookEditError> parseRoot(QByteArrayView bytes) {
    auto root = JSONSpanValue::parse(bytes);
    if (!root) {
        return std::unexpected(AgentHookEditError::invalidJSON());
    }
    if (!root->isObject()) {
        return std::unexpected(AgentHookEditError::unexpectedShape(QStringLiteral("root")));
    }
    return std::move(*root);
}

// Empty, or only white space and line breaks as Unicode defines them. A leading byte-order
// mark alone holds nothing either (fromUtf8 drops it).
bool isBlank(const QByteArray& bytes) {
    return text::trimmed(QString::fromUtf8(bytes)).isEmpty();
}

// The offset counts bytes, hence the conversion to UTF-8 before inserting. Positions behind it
// shift, so a caller that goes on editing must parse again first.
void insertText(QByteArray& bytes, const JSONSplice& splice) {
    bytes.insert(splice.offset, splice.text.toUtf8());
}

}  // namespace

// Drives both install, which adds entries in this order, and status, which wants each of these
// events present. The 130 for PermissionRequest lies above the 120 of
// AgentHookRunner::defaultTimeout; keep it so, or the hook could be ended while the helper still
// waits for the user.
const std::vector<ClaudeSettingsEditor::HookSpec>& ClaudeSettingsEditor::hookSpecs() {
    static const std::vector<HookSpec> specs = {
        {QStringLiteral("UserPromptSubmit"), std::nullopt, 5},
        {QStringLiteral("PermissionRequest"), QStringLiteral("*"), 130},
        {QStringLiteral("PostToolUse"), QStringLiteral("*"), 5},
        {QStringLiteral("Notification"), std::nullopt, 5},
        {QStringLiteral("Stop"), std::nullopt, 5},
        {QStringLiteral("SessionEnd"), std::nullopt, 5},
    };
    return specs;
}

// Quotes the path for a shell, where a single quote cannot stand inside single quotes: it closes
// the quotes, adds an escaped quote and opens them again. /a/it's becomes '/a/it'\''s' claude. The
// last word is the mode that AgentHookRunner::run reads as its first argument.
QString ClaudeSettingsEditor::command(const QString& hookPath) {
    QString quoted = hookPath;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QStringLiteral("' claude");
}

JSONOut ClaudeSettingsEditor::hookSpecJSON(const HookSpec& spec, const QString& hookPath) {
    const JSONOut hook = JSONOut::object({
        {QStringLiteral("type"), JSONOut::string(QStringLiteral("command"))},
        {QStringLiteral("command"), JSONOut::string(command(hookPath))},
        {QStringLiteral("timeout"), JSONOut::integer(spec.timeout)},
    });
    std::vector<std::pair<QString, JSONOut>> members;
    // Without a matcher the key is left out, so Stop gets an entry with "hooks" alone.
    if (spec.matcher) {
        members.emplace_back(QStringLiteral("matcher"), JSONOut::string(*spec.matcher));
    }
    members.emplace_back(kHooks, JSONOut::array({hook}));
    return JSONOut::object(std::move(members));
}

// Goes through all events, not just those of hookSpecs, and keeps duplicates, so a leftover hook
// under another event still reaches status. Parts of an unexpected shape are skipped, not
// reported.
QStringList ClaudeSettingsEditor::ownCommands(const JSONSpanValue& root) {
    QStringList commands;
    const JSONSpanValue* hooks = root.isObject() ? hooksObject(root) : nullptr;
    if (hooks == nullptr) {
        return commands;
    }
    for (const JSONSpanMember& event : hooks->object()->members) {
        const JSONSpanValue::Array* entries = event.value.array();
        if (entries == nullptr) {
            continue;
        }
        for (const JSONSpanValue& entry : entries->elements) {
            const JSONSpanValue::Array* entryHookList = entryHooks(entry);
            if (entryHookList == nullptr) {
                continue;
            }
            for (const JSONSpanValue& hook : entryHookList->elements) {
                if (isOwnHook(hook)) {
                    // isOwnHook has already established that the command is there and is a string,
                    // so the chain needs no checks.
                    commands.append(hook.member(QStringLiteral("command"))->string()->text);
                }
            }
        }
    }
    return commands;
}

QStringList ClaudeSettingsEditor::ownEvents(const JSONSpanValue& root) {
    QStringList events;
    const JSONSpanValue* hooks = root.isObject() ? hooksObject(root) : nullptr;
    if (hooks == nullptr) {
        return events;
    }
    for (const JSONSpanMember& event : hooks->object()->members) {
        const JSONSpanValue::Array* entries = event.value.array();
        if (entries != nullptr && std::any_of(entries->elements.begin(), entries->elements.end(), holdsOwnHook)) {
            events.append(event.key);
        }
    }
    return events;
}

ClaudeSettingsEditor::Status ClaudeSettingsEditor::status(const std::optional<QByteArray>& text,
                                                          const QString& hookPath) {
    // A plain byte search spares the parse when the helper's name does not occur; a missing file
    // ends here too.
    if (!text || !text->contains(helperName().toUtf8())) {
        return Status::notInstalled;
    }
    const auto root = JSONSpanValue::parse(*text);
    if (!root) {
        return Status::notInstalled;
    }
    const QStringList commands = ownCommands(*root);
    if (commands.isEmpty()) {
        return Status::notInstalled;
    }
    const QString expected = command(hookPath);
    // One differing command is enough for outdated, for example after the helper has moved to a
    // new path, even when the other events are right.
    if (std::any_of(commands.begin(), commands.end(), [&](const QString& c) { return c != expected; })) {
        return Status::outdated;
    }
    const QStringList events = ownEvents(*root);
    const auto& specs = hookSpecs();
    // Compares event names alone; the commands were checked above, and matcher and timeout play no
    // part.
    const bool complete = std::all_of(specs.begin(), specs.end(),
                                      [&](const HookSpec& spec) { return events.contains(spec.event); });
    return complete ? Status::installed : Status::outdated;
}

// Finds the next single range to cut, or nothing when the work is done. It gives one at a time
// because each cut moves what follows. Uninstalling from a "hooks" object that install created and
// that holds just "Stop" with one own entry takes three rounds: the entry, then the empty "Stop"
// member, then the empty "hooks" member. Outside uninstall mode empty containers stay.
std::optional<JSONByteRange> ClaudeSettingsEditor::nextCut(const JSONSpanValue& root, QByteArrayView bytes,
                                                           const JSONLayout& layout,
                                                           const std::optional<HookInstallRecord>& record,
                                                           bool uninstallMode) {
    const JSONSpanValue* hooks = root.isObject() ? hooksObject(root) : nullptr;
    if (hooks == nullptr) {
        return std::nullopt;
    }
    const auto& events = hooks->object()->members;
    if (events.empty()) {
        // Without a record an empty "hooks" object is taken as created by install; with one, the
        // record decides.
        if (uninstallMode && (!record || record->createdHooksKey)) {
            // The member that member() found: the last "hooks" of the root.
            const auto& members = root.object()->members;
            for (qsizetype i = static_cast<qsizetype>(members.size()) - 1; i >= 0; --i) {
                if (members[static_cast<std::size_t>(i)].key == kHooks) {
                    return root.removalRange(i, kRootLevel, layout, bytes);
                }
            }
        }
        return std::nullopt;
    }
    for (std::size_t e = 0; e < events.size(); ++e) {
        const JSONSpanMember& event = events[e];
        const JSONSpanValue::Array* entries = event.value.array();
        if (entries == nullptr) {
            continue;
        }
        if (!entries->elements.empty()) {
            for (std::size_t k = 0; k < entries->elements.size(); ++k) {
                const JSONSpanValue& entry = entries->elements[k];
                if (!holdsOwnHook(entry)) {
                    continue;
                }
                const JSONSpanValue* hookList = entry.member(kHooks);
                const auto& hookElements = hookList->array()->elements;
                // When all hooks of the entry are own, the entry goes as a whole, its matcher
                // included.
                if (std::all_of(hookElements.begin(), hookElements.end(), isOwnHook)) {
                    return event.value.removalRange(static_cast<qsizetype>(k), kEventLevel, layout, bytes);
                }
                // In a mixed entry just one hook is cut per call, the last own one first: from
                // own, other, own index 2 goes now and index 0 in the next round, and the entry
                // stays with the other hook.
                for (std::size_t h = hookElements.size(); h-- > 0;) {
                    if (isOwnHook(hookElements[h])) {
                        return hookList->removalRange(static_cast<qsizetype>(h), kEntryHooksLevel, layout, bytes);
                    }
                }
            }
            // An array that still has entries holds only those of others here, so its event is
            // kept.
            continue;
        }
        if (!uninstallMode) {
            continue;
        }
        // A created "hooks" key covers the events below it, because install does not list them in
        // createdEvents in that case. Without a record, an event named in hookSpecs counts as
        // created.
        const bool created = record ? (record->createdHooksKey || record->createdEvents.contains(event.key))
                                    : isKnownEvent(event.key);
        if (created) {
            return hooks->removalRange(static_cast<qsizetype>(e), kHooksLevel, layout, bytes);
        }
    }
    return std::nullopt;
}

// Works on its own copy of the bytes, so an error leaves the caller's text as it was.
std::expected<QByteArray, AgentHookEditError> ClaudeSettingsEditor::removeOwnEntries(
    QByteArray bytes, const std::optional<HookInstallRecord>& record, bool uninstallMode) {
    auto root = parseRoot(bytes);
    if (!root) {
        return std::unexpected(root.error());
    }
    // Detected once, before the first cut, so all rounds follow the layout of the text as it came
    // in.
    const JSONLayout layout = JSONSpanValue::detectLayout(*root, bytes);
    for (;;) {
        const auto range = nextCut(*root, bytes, layout, record, uninstallMode);
        // An empty range would never end the loop; there is nothing left to cut then.
        if (!range || range->end <= range->start) {
            return bytes;
        }
        bytes.remove(range->start, range->end - range->start);
        // The cut has made the old positions stale; the next range must come from a fresh parse.
        root = parseRoot(bytes);
        if (!root) {
            return std::unexpected(root.error());
        }
    }
}

std::expected<HookEdit, AgentHookEditError> ClaudeSettingsEditor::install(
    const std::optional<QByteArray>& text, const QString& hookPath,
    const std::optional<HookInstallRecord>& previous) {
    const QByteArray emptyDocument("{}\n");
    QByteArray bytes;
    // Carried over from the earlier record, so that installing again does not forget that the file
    // was first made by install.
    bool createdFile = previous ? previous->createdFile : false;
    if (!text) {
        bytes = emptyDocument;
        createdFile = true;
    } else if (isBlank(*text)) {
        // The file was already there, so createdFile keeps its earlier value.
        bytes = emptyDocument;
    } else {
        // Stripping first makes a repeated install replace the own entries instead of doubling
        // them. The record matters only in uninstall mode, so none is passed, and emptied event
        // arrays stay to be filled again below.
        auto stripped = removeOwnEntries(*text, std::nullopt, false);
        if (!stripped) {
            return std::unexpected(stripped.error());
        }
        bytes = std::move(*stripped);
    }

    auto root = parseRoot(bytes);
    if (!root) {
        return std::unexpected(root.error());
    }
    const JSONLayout layout = JSONSpanValue::detectLayout(*root, bytes);
    QStringList createdEvents = previous ? previous->createdEvents : QStringList();

    const JSONSpanValue* hooks = root->member(kHooks);
    // With no "hooks" key the whole object goes in as one splice, so nothing has to be parsed
    // again. The record then has createdHooksKey true, which allows uninstall to remove the key
    // once it is empty.
    if (hooks == nullptr) {
        std::vector<std::pair<QString, JSONOut>> events;
        for (const HookSpec& spec : hookSpecs()) {
            events.emplace_back(spec.event, JSONOut::array({hookSpecJSON(spec, hookPath)}));
        }
        const QString member = JSONOut::escaped(kHooks) + QStringLiteral(": ") +
                               JSONOut::object(std::move(events)).render(kHooksLevel, layout);
        insertText(bytes, root->appendSplice(member, kRootLevel, layout));
        return HookEdit{std::move(bytes), HookInstallRecord{createdFile, true, std::move(createdEvents)}};
    }
    if (!hooks->isObject()) {
        return std::unexpected(AgentHookEditError::unexpectedShape(kHooks));
    }
    const bool createdHooksKey = previous ? previous->createdHooksKey : false;

    for (const HookSpec& spec : hookSpecs()) {
        // The previous insert shifted the positions, and the hooks pointer refers into the old
        // root, so both are renewed in each round. The object check above still holds, since the
        // inserts only add inside "hooks".
        root = parseRoot(bytes);
        if (!root) {
            return std::unexpected(root.error());
        }
        hooks = root->member(kHooks);
        const QString entry = hookSpecJSON(spec, hookPath).render(kEntryLevel, layout);
        const JSONSpanValue* event = hooks->member(spec.event);
        if (event == nullptr) {
            const QString member = JSONOut::escaped(spec.event) + QStringLiteral(": [") +
                                   JSONOut::prefix(kEntryLevel, layout) + entry +
                                   JSONOut::prefix(kEventLevel, layout) + QLatin1Char(']');
            insertText(bytes, hooks->appendSplice(member, kHooksLevel, layout));
            // Noted only when "hooks" itself was there before, since otherwise createdHooksKey
            // already covers the event. The contains test keeps a name from being listed twice
            // after repeated installs.
            if (!createdHooksKey && !createdEvents.contains(spec.event)) {
                createdEvents.append(spec.event);
            }
        } else if (event->isArray()) {
            // Appends behind the entries already there, which keep their order.
            insertText(bytes, event->appendSplice(entry, kEventLevel, layout));
        } else {
            // Entries added for earlier events in this loop are dropped with the local bytes, so
            // the caller gets a complete edit or none.
            return std::unexpected(AgentHookEditError::unexpectedShape(spec.event));
        }
    }
    return HookEdit{std::move(bytes), HookInstallRecord{createdFile, createdHooksKey, std::move(createdEvents)}};
}

std::expected<HookEdit, AgentHookEditError> ClaudeSettingsEditor::uninstall(
    const QByteArray& text, const std::optional<HookInstallRecord>& previous) {
    auto stripped = removeOwnEntries(text, previous, true);
    if (!stripped) {
        return std::unexpected(stripped.error());
    }
    // Parsed once more to see whether the root has members left after the cuts.
    const auto root = parseRoot(*stripped);
    if (!root) {
        return std::unexpected(root.error());
    }
    // Gives an edit without text when install had created the file and nothing remains in it.
    // Without a record, or when the file was there before, the caller gets the remaining text even
    // if its root is an empty object.
    if (previous && previous->createdFile && root->object()->members.empty()) {
        return HookEdit{std::nullopt, {}};
    }
    return HookEdit{std::move(*stripped), {}};
}

}  // namespace orbly

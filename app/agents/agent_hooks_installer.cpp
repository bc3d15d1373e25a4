/*
 * Adds the app's hook to a coding agent's settings file and takes it out again, in two phases.
 * planInstall() and planUninstall() only read: they run the agent's editor on the current text and
 * return a Plan with the old text, the new text and the diff rows. apply() carries out that plan,
 * provided the file still holds the plan's old text. A manifest in the support folder carries the
 * record of an install from one call to the next, so that a later install or uninstall can take it
 * into account.
 */
#include "app/agents/agent_hooks_installer.h"

#include "kit/agents/claude_settings_editor.h"
#include "kit/agents/codex_config_editor.h"
#include "kit/agents/hook_install_manifest.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/json.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "kit/foundation/text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace orbly {

namespace fs = std::filesystem;

namespace {

QString fromPath(const fs::path& path) { return QString::fromStdString(path.string()); }

QString systemError(const char* call, const fs::path& path, int errnum) {
    return QString::fromStdString(FileError{call, errnum, path.string()}.description());
}

// Borrows the bytes without copying, so the array must outlive the view and stay unchanged
// meanwhile.
std::string_view bytesView(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The last component of `path` followed through every link, the folders above it
// canonical: the place a write must go so that a link to the file stays a link. A link
// whose target does not exist yet resolves to that target.
std::expected<fs::path, AgentHooksInstaller::Failure> resolveLinks(fs::path path) {
    // The hop limit ends a circle of links: with a pointing to b and b back to a, the loop runs
    // out and the caller gets ELOOP instead of a hang.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        const fs::path parent = fs::weakly_canonical(path.parent_path(), error);
        if (error) {
            return std::unexpected(AgentHooksInstaller::Failure::io(systemError("realpath", path, error.value())));
        }
        const fs::path here = parent / path.filename();
        struct stat info {};
        // A path that lstat cannot find ends the search as well as one that is not a link. This is
        // how a file that does not exist yet gets a place to be written.
        if (::lstat(here.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return here;
        }
        const fs::path target = fs::read_symlink(here, error);
        if (error) {
            return std::unexpected(AgentHooksInstaller::Failure::io(systemError("readlink", here, error.value())));
        }
        // A relative target counts from the folder of the link, not from the working directory. A
        // link /home/u/.claude/settings.json to ../dotfiles/c.json becomes
        // /home/u/.claude/../dotfiles/c.json, and the next round's weakly_canonical turns its
        // folder into /home/u/dotfiles.
        path = target.is_absolute() ? target : parent / target;
    }
    return std::unexpected(AgentHooksInstaller::Failure::io(systemError("realpath", path, ELOOP)));
}

std::unexpected<AgentHooksInstaller::Failure> ioFailure(const FileError& error) {
    return std::unexpected(AgentHooksInstaller::Failure::io(QString::fromStdString(error.description())));
}

}  // namespace

QString AgentHooksInstaller::Failure::description() const {
    switch (kind) {
    case Kind::edit:
        return editError.description();
    case Kind::io:
        return message;
    case Kind::changedSinceReview:
        return L10n::string(QStringLiteral("The file changed since the preview. Review the new changes."));
    case Kind::helperMissing:
        return L10n::string(QStringLiteral("This copy of Orbly is missing its hook helper. Reinstall Orbly."));
    }
    return {};
}

QString toString(AgentHooksInstaller::Status status) {
    switch (status) {
    case AgentHooksInstaller::Status::notInstalled:
        return QStringLiteral("notInstalled");
    case AgentHooksInstaller::Status::installed:
        return QStringLiteral("installed");
    case AgentHooksInstaller::Status::outdated:
        return QStringLiteral("outdated");
    case AgentHooksInstaller::Status::blocked:
        return QStringLiteral("blocked");
    case AgentHooksInstaller::Status::unreadable:
        return QStringLiteral("unreadable");
    }
    return {};
}

// Only what the caller left out is filled in. The default clock gives seconds since the epoch with
// a fraction, so a replacement has to use the same unit.
AgentHooksInstaller::AgentHooksInstaller(Environment environment) : env_(std::move(environment)) {
    if (env_.helperPath.isEmpty()) {
        env_.helperPath = bundledHelperPath();
    }
    if (!env_.now) {
        env_.now = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    }
}

std::optional<fs::path> AgentHooksInstaller::supportDirectory(const PathEnvironment& env) {
    const auto folder = appFolder(env);
    if (!folder) {
        return std::nullopt;
    }
    return *folder / std::string(AgentHookManifest::folderName);
}

// The helper is looked up relative to the running program: from /usr/bin this gives
// /usr/libexec/orbly/orbly-hook. canonical() fails when the file does not exist, and then the
// cleaned but unresolved path is returned; planInstall() finds the helper missing later.
QString AgentHooksInstaller::bundledHelperPath() {
    const QString written = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                            QStringLiteral("/../libexec/orbly/orbly-hook"));
    std::error_code error;
    const fs::path canonical = fs::canonical(written.toStdString(), error);
    return error ? written : fromPath(canonical);
}

std::optional<fs::path> AgentHooksInstaller::configURL(CodingAgent agent) const {
    const auto home = homeFolder(env_.paths);
    if (!home) {
        return std::nullopt;
    }
    return agent == CodingAgent::claude ? *home / ".claude" / "settings.json" : *home / ".codex" / "config.toml";
}

QString AgentHooksInstaller::displayPath(CodingAgent agent) const {
    const auto url = configURL(agent);
    if (!url) {
        return {};
    }
    const QString path = fromPath(*url);
    // configURL() has just returned a path built on the home folder, so homeFolder() has a value
    // here.
    QString home = fromPath(*homeFolder(env_.paths));
    // Trailing slashes are cut so that exactly one is added for the comparison. With the home
    // "/home/u/" cut to "/home/u", the path "/home/u/.codex/config.toml" is shown as
    // "~/.codex/config.toml". The size check keeps a home of "/" from becoming empty.
    while (home.size() > 1 && home.endsWith(QLatin1Char('/'))) {
        home.chop(1);
    }
    if (path.startsWith(home + QLatin1Char('/'))) {
        return QStringLiteral("~") + path.mid(home.size());
    }
    return path;
}

std::optional<fs::path> AgentHooksInstaller::backupsDirectory() const {
    const auto folder = supportDirectory(env_.paths);
    if (!folder) {
        return std::nullopt;
    }
    return *folder / std::string(AgentHookManifest::backupsFolderName);
}

// Has three outcomes that callers must keep apart: the bytes, nullopt when there is no file, or a
// failure. An empty file gives empty bytes, not nullopt, and apply() treats the two as different.
std::expected<std::optional<QByteArray>, AgentHooksInstaller::Failure> AgentHooksInstaller::readText(
    const fs::path& path) {
    // lstat looks at the link itself, so ENOENT here means that not even a link exists. Other
    // errors, such as a folder that may not be searched, are failures and not a missing file;
    // otherwise a plan could treat an existing file as new.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return std::optional<QByteArray>();
        }
        return std::unexpected(Failure::io(systemError("stat", path, errno)));
    }
    auto bytes = readFile(path, maxFileBytes);
    if (!bytes) {
        if (bytes.error().isMissing()) {
            // A link whose target is gone: nothing is there.
            return std::optional<QByteArray>();
        }
        return ioFailure(bytes.error());
    }
    if (!text::isValidUtf8(*bytes)) {
        return std::unexpected(Failure::io(L10n::string(QStringLiteral("The file isn't UTF-8 text."))));
    }
    return std::optional<QByteArray>(QByteArray::fromStdString(*bytes));
}

std::expected<fs::path, AgentHooksInstaller::Failure> AgentHooksInstaller::configPath(CodingAgent agent) const {
    if (auto url = configURL(agent)) {
        return *url;
    }
    return std::unexpected(Failure::io(L10n::string(QStringLiteral("Orbly can't find your home folder."))));
}

// Reports the state of the hook without changing anything. A missing file is not an error: the
// editors get nullopt and decide. Without a home folder, or when the file cannot be read, the
// answer is unreadable.
AgentHooksInstaller::Status AgentHooksInstaller::status(CodingAgent agent) const {
    const auto path = configPath(agent);
    if (!path) {
        return Status::unreadable;
    }
    const auto text = readText(*path);
    if (!text) {
        return Status::unreadable;
    }
    if (agent == CodingAgent::claude) {
        if (*text) {
            std::string_view bytes = bytesView(**text);
            // The editors read a file with a byte-order mark; so does the status.
            if (bytes.starts_with("\xEF\xBB\xBF")) {
                bytes.remove_prefix(3);
            }
            // A blank file skips the JSON check and goes to the editor. Anything else must parse
            // to an object or an array; a file holding just 42 is valid JSON but counts as
            // unreadable.
            if (!text::trimmed(bytes).empty()) {
                const auto parsed = parseJson(bytes);
                if (!parsed || !(parsed->is_object() || parsed->is_array())) {
                    return Status::unreadable;
                }
            }
        }
        switch (ClaudeSettingsEditor::status(*text, env_.helperPath)) {
        case ClaudeSettingsEditor::Status::notInstalled:
            return Status::notInstalled;
        case ClaudeSettingsEditor::Status::installed:
            return Status::installed;
        case ClaudeSettingsEditor::Status::outdated:
            return Status::outdated;
        }
        return Status::notInstalled;
    }
    switch (CodexConfigEditor::status(*text, env_.helperPath)) {
    case CodexConfigEditor::Status::installed:
        return Status::installed;
    case CodexConfigEditor::Status::outdated:
        return Status::outdated;
    case CodexConfigEditor::Status::notInstalled:
        break;
    }
    // Looked at only after the editor has found no hook of ours, so an installed or outdated hook
    // is never reported as blocked.
    return CodexConfigEditor::hasForeignNotify(*text) ? Status::blocked : Status::notInstalled;
}

// A manifest that is missing and one that cannot be read both give nullopt, so the callers pass
// either case to decode() in the same way.
std::optional<QByteArray> AgentHooksInstaller::manifestBytes() const {
    const auto folder = supportDirectory(env_.paths);
    if (!folder) {
        return std::nullopt;
    }
    auto bytes = readFile(*folder / std::string(AgentHookManifest::fileName), maxFileBytes);
    if (!bytes) {
        return std::nullopt;
    }
    return QByteArray::fromStdString(*bytes);
}

// stat follows links, so a link to the helper is accepted. The regular-file test is needed because
// a folder can pass the X_OK check too.
bool AgentHooksInstaller::helperIsExecutable() const {
    const QByteArray path = env_.helperPath.toUtf8();
    struct stat info {};
    return !path.isEmpty() && ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.constData(), X_OK) == 0;
}

QString AgentHooksInstaller::diffText(const std::optional<QByteArray>& bytes) {
    // A missing file reads as empty text, so the diff of a file about to be created is made
    // against nothing.
    if (!bytes) {
        return {};
    }
    // QString::fromUtf8 would drop a leading byte-order mark.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(*bytes);
}

std::vector<LineDiff::Row> AgentHooksInstaller::rowsFor(const std::optional<QByteArray>& oldText,
                                                        const std::optional<QByteArray>& newText) {
    return LineDiff::fold(LineDiff::diff(diffText(oldText), diffText(newText)), 2);
}

AgentHooksInstaller::Plan AgentHooksInstaller::makePlan(CodingAgent agent, bool isUninstall, fs::path url,
                                                        std::optional<QByteArray> oldText, HookEdit edit) const {
    Plan plan;
    plan.id = Uuid::random();
    plan.agent = agent;
    plan.isUninstall = isUninstall;
    plan.url = std::move(url);
    // The rows must be made before the moves below, which take the text out of oldText and edit.
    plan.rows = rowsFor(oldText, edit.newText);
    plan.oldText = std::move(oldText);
    plan.newText = std::move(edit.newText);
    plan.record = std::move(edit.record);
    return plan;
}

// Computes an install without writing. The helper is checked first, so no plan is offered for a
// hook whose program could not be run. The text is read through the unresolved path; apply()
// resolves links itself.
std::expected<AgentHooksInstaller::Plan, AgentHooksInstaller::Failure> AgentHooksInstaller::planInstall(
    CodingAgent agent) const {
    if (!helperIsExecutable()) {
        return std::unexpected(Failure::helperMissing());
    }
    const auto path = configPath(agent);
    if (!path) {
        return std::unexpected(path.error());
    }
    auto text = readText(*path);
    if (!text) {
        return std::unexpected(text.error());
    }
    const auto previous = AgentHookManifest::decode(manifestBytes()).entry(agent);
    std::expected<HookEdit, AgentHookEditError> edit;
    if (agent == CodingAgent::claude) {
        edit = ClaudeSettingsEditor::install(*text, env_.helperPath,
                                             previous ? std::optional(previous->record) : std::nullopt);
    } else {
        edit = CodexConfigEditor::install(*text, env_.helperPath);
        // A repeated install finds the file that the first one created and would no longer count
        // it as created by the app. The flag is carried over from the old record, because
        // planUninstall() hands it to the editor.
        if (edit && previous && previous->record.createdFile) {
            edit->record.createdFile = true;
        }
    }
    if (!edit) {
        return std::unexpected(Failure::edit(edit.error()));
    }
    return makePlan(agent, false, *path, std::move(*text), std::move(*edit));
}

std::expected<AgentHooksInstaller::Plan, AgentHooksInstaller::Failure> AgentHooksInstaller::planUninstall(
    CodingAgent agent) const {
    const auto path = configPath(agent);
    if (!path) {
        return std::unexpected(path.error());
    }
    auto text = readText(*path);
    if (!text) {
        return std::unexpected(text.error());
    }
    // With no file there is nothing to edit, so the old and new text are both absent. apply() then
    // makes no backup and leaves the settings file alone, but still drops the agent's manifest
    // entry.
    if (!*text) {
        return makePlan(agent, true, *path, std::nullopt, HookEdit{std::nullopt, {}});
    }
    const auto previous = AgentHookManifest::decode(manifestBytes()).entry(agent);
    std::expected<HookEdit, AgentHookEditError> edit;
    if (agent == CodingAgent::claude) {
        edit = ClaudeSettingsEditor::uninstall(**text, previous ? std::optional(previous->record) : std::nullopt);
    } else {
        edit = CodexConfigEditor::uninstall(**text, previous && previous->record.createdFile);
    }
    if (!edit) {
        return std::unexpected(Failure::edit(edit.error()));
    }
    return makePlan(agent, true, *path, std::move(*text), std::move(*edit));
}

// Carries out a plan and returns the path of the backup, or nullopt when there was no file to back
// up. The first failure ends the call and nothing done before it is undone, so the order of the
// steps matters: the checks come before any write, and the manifest and the setting follow only
// after the settings file has been dealt with.
std::expected<std::optional<fs::path>, AgentHooksInstaller::Failure> AgentHooksInstaller::apply(
    const Plan& plan) const {
    // 1. A linked settings file is replaced at its real place; the link stays.
    const auto target = resolveLinks(plan.url);
    if (!target) {
        return std::unexpected(target.error());
    }
    // 2–3. Only the bytes the user reviewed are replaced.
    const auto current = readText(*target);
    if (!current) {
        return std::unexpected(current.error());
    }
    // The comparison covers presence as well as content: a file that appeared or vanished since
    // the plan counts as changed, and so does an empty file where there was none.
    if (*current != plan.oldText) {
        return std::unexpected(Failure::changedSinceReview());
    }
    const auto support = supportDirectory(env_.paths);
    if (!support) {
        return std::unexpected(
            Failure::io(L10n::string(QStringLiteral("Orbly can't find its data folder."))));
    }
    const double now = env_.now();

    // 4. The backup comes first.
    std::optional<fs::path> backup;
    // Made for installs and uninstalls alike, whenever a file exists. If the backup cannot be
    // written, the call ends here with the settings file untouched.
    if (*current) {
        const fs::path folder = *support / std::string(AgentHookManifest::backupsFolderName);
        if (auto made = ensureDirectory(folder); !made) {
            return ioFailure(made.error());
        }
        auto written = AgentHookManifest::writeBackup(folder, plan.agent, now, env_.timeZone, **current);
        if (!written) {
            return ioFailure(written.error());
        }
        backup = *written;
    }

    // 5. The agent's file, in one step; an existing file keeps its mode.
    if (plan.newText) {
        struct stat info {};
        const bool existed = ::stat(target->c_str(), &info) == 0;
        // The mask drops the file type and keeps the permission bits along with setuid, setgid and
        // sticky: 0100644 becomes 0644. A new file starts out readable and writable by its owner
        // only.
        const mode_t mode = existed ? (info.st_mode & 07777) : 0600;
        if (auto made = ensureDirectory(target->parent_path()); !made) {
            return ioFailure(made.error());
        }
        if (auto written = writeFileAtomically(*target, bytesView(*plan.newText), mode); !written) {
            return ioFailure(written.error());
        }
        // A mode given when a file is created can be narrowed by the umask, for example 0664 to
        // 0644 under 022. Setting it again on the finished file asks for the exact old bits.
        if (existed) {
            ::chmod(target->c_str(), mode);
        }
    } else if (*current) {
        // A plan without new text means that the file should go. This is reached only when there
        // is one, and its content is in the backup by now.
        if (auto removed = removeFile(*target); !removed) {
            return ioFailure(removed.error());
        }
    }

    // 6. The manifest.
    auto manifest = AgentHookManifest::decode(manifestBytes());
    // The manifest was read again just now and not taken from the plan, so changing this agent's
    // entry keeps what is currently recorded for the other agent.
    if (plan.isUninstall) {
        manifest.setEntry(plan.agent, std::nullopt);
    } else {
        const std::optional<QString> backupPath = backup ? std::optional(fromPath(*backup)) : std::nullopt;
        // The agent's present entry goes in along with the new record, so the new entry can build
        // on an earlier install.
        manifest.setEntry(plan.agent, AgentHookManifest::installedEntry(plan.agent, manifest.entry(plan.agent),
                                                                        env_.helperPath, plan.record, backupPath, now));
    }
    // The backup step creates a folder below this one, but it is skipped when there was no
    // settings file. On a first install the support folder may therefore not exist yet.
    if (auto made = ensureDirectory(*support); !made) {
        return ioFailure(made.error());
    }
    const auto encoded = manifest.encode();
    if (!encoded) {
        return std::unexpected(Failure::io(L10n::string(QStringLiteral("Orbly couldn't record the install."))));
    }
    if (auto written = writeFileAtomically(*support / std::string(AgentHookManifest::fileName), bytesView(*encoded));
        !written) {
        return ioFailure(written.error());
    }

    // 7. The overlay follows this.
    if (env_.settings) {
        // Tells whether at least one agent still has an entry, not whether this call was an
        // install: removing one agent's hook leaves the value true while the other's is recorded.
        // It is set only once the manifest has been written.
        env_.settings->setValue(QString::fromLatin1(hooksActiveKey), !manifest.isEmpty());
    }
    return backup;
}

}  // namespace orbly

/*
 * Drives the settings section for agent hooks and the sheet that reviews one change to a hook
 * file. Refreshing fills a status cache, from which the rows, their buttons and the switch's
 * enabled state are derived. Starting a plan asks the installer for one and either wraps it in a
 * new sheet or keeps the failure text. The sheet applies its plan through the section's installer
 * and reaches the section only through callbacks, which close it or plan again; closing also reads
 * the statuses afresh.
 */
#include "app/agents/agents_settings_model.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "platform/observers/app_identity.h"

#include <QDesktopServices>
#include <QTimer>
#include <QtQml>

#include <filesystem>

namespace orbly {

namespace {

using Status = AgentHooksInstaller::Status;

QString agentName(CodingAgent agent) { return QString::fromUtf8(displayName(agent).data(), displayName(agent).size()); }

QString rawValue(CodingAgent agent) { return QString::fromUtf8(toString(agent).data(), toString(agent).size()); }

QVariantMap button(const QString& title, const char* action, bool enabled) {
    return {{QStringLiteral("title"), title},
            {QStringLiteral("action"), QString::fromLatin1(action)},
            {QStringLiteral("enabled"), enabled}};
}

// The line as shown: a carriage return of a CRLF file is not drawn, an empty line is one
// space so its row keeps its height.
QString shownText(QString text) {
    if (text.endsWith(QLatin1Char('\r'))) {
        text.chop(1);
    }
    // Tested after the chop, so a line holding nothing but a carriage return also becomes one
    // space.
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

}  // namespace

// --- The sheet ---

AgentHookPlanSheetModel::AgentHookPlanSheetModel(const AgentHooksInstaller& installer,
                                                 AgentHooksInstaller::Plan plan, Actions actions, QObject* parent)
    : QObject(parent), installer_(installer), plan_(std::move(plan)), actions_(std::move(actions)),
      rows_(rowMaps(plan_.rows)) {}

QString AgentHookPlanSheetModel::planId() const { return QString::fromStdString(plan_.id.toString()); }

QString AgentHookPlanSheetModel::title() const {
    return L10n::format(plan_.isUninstall ? QStringLiteral("Uninstall %@ Hooks") : QStringLiteral("Install %@ Hooks"),
                        {agentName(plan_.agent)});
}

QString AgentHookPlanSheetModel::displayPath() const { return installer_.displayPath(plan_.agent); }

QString AgentHookPlanSheetModel::fullPath() const { return QString::fromStdString(plan_.url.string()); }

QString AgentHookPlanSheetModel::explanation() const {
    if (plan_.isUninstall) {
        // Old text without new text means that nothing of the file remains, so it is removed; with
        // both present the file stays and only the entries go.
        if (!plan_.newText && plan_.oldText) {
            return L10n::string(QStringLiteral("Orbly created this file, so it will be removed. A backup is saved first."));
        }
        return L10n::string(QStringLiteral("Only Orbly's entries are removed. A backup is saved first."));
    }
    if (plan_.oldText) {
        return L10n::string(QStringLiteral("A backup of the current file is saved first. Applies to new sessions."));
    }
    return L10n::string(QStringLiteral("The file doesn't exist yet and will be created. Applies to new sessions."));
}

QString AgentHookPlanSheetModel::primaryTitle() const {
    // Follows the same flag as primary(), so the label matches what a press will do.
    if (needsReview_) {
        return L10n::string(QStringLiteral("Review Again"));
    }
    return L10n::string(plan_.isUninstall ? QStringLiteral("Uninstall") : QStringLiteral("Install"));
}

bool AgentHookPlanSheetModel::primaryEnabled() const {
    // Planning again does not depend on the old plan, so this comes before the tests for work in
    // progress and for a plan without changes.
    if (needsReview_) {
        return true;
    }
    // A plan that changes nothing cannot be applied; one that only adds or drops a final
    // line feed shows no rows but can.
    return !working_ && !(plan_.rows.empty() && plan_.oldText == plan_.newText);
}

bool AgentHookPlanSheetModel::showBackups() const {
    const auto folder = installer_.backupsDirectory();
    // With an error code, is_directory returns false on failure instead of throwing, so a folder
    // that is missing or cannot be examined only hides the button.
    std::error_code error;
    return folder && std::filesystem::is_directory(*folder, error);
}

void AgentHookPlanSheetModel::primary() {
    // A plan whose file has changed since the review is not applied again from here; the press
    // asks the section for a new plan, and thus a new sheet.
    if (needsReview_) {
        if (actions_.replan) {
            actions_.replan();
        }
        return;
    }
    // The enabled rule is tested here because apply() runs the plan without asking.
    if (primaryEnabled()) {
        apply();
    }
}

void AgentHookPlanSheetModel::apply() {
    working_ = true;
    // Announced before the installer runs, so that bindings see the working state and the disabled
    // button; the call below blocks until it has finished.
    emit stateChanged();
    const auto applied = installer_.apply(plan_);
    working_ = false;
    if (applied) {
        // Comes before close(), through which the section lets go of this sheet. The section
        // deletes it with deleteLater(), so returning through this method afterwards still works.
        emit stateChanged();
        if (actions_.close) {
            actions_.close();
        }
        return;
    }
    error_ = applied.error().description();
    // Only a file changed since the review turns the button into "Review Again"; after another
    // kind of failure the button stays on the same plan, which can be tried once more.
    needsReview_ = applied.error().kind == AgentHooksInstaller::Failure::Kind::changedSinceReview;
    emit stateChanged();
}

void AgentHookPlanSheetModel::cancel() {
    if (actions_.close) {
        actions_.close();
    }
}

void AgentHookPlanSheetModel::openBackups() {
    const auto folder = installer_.backupsDirectory();
    if (folder && actions_.openUrl) {
        actions_.openUrl(QUrl::fromLocalFile(QString::fromStdString(folder->string())));
    }
}

QString AgentHookPlanSheetModel::foldedText(std::int64_t count) {
    if (count == 1) {
        return L10n::string(QStringLiteral("⋯ 1 unchanged line"));
    }
    // The cast matches %lld, as std::int64_t is plain long on some platforms. A count of 12 gives
    // "⋯ 12 unchanged lines"; zero takes this plural form too.
    return L10n::format(QStringLiteral("⋯ %lld unchanged lines"), {static_cast<long long>(count)});
}

// The constructor calls this on plan_.rows while initialising rows_, so plan_ must stay declared
// before rows_. The plan does not change afterwards, which is why the maps are built once.
QVariantList AgentHookPlanSheetModel::rowMaps(const std::vector<LineDiff::Row>& rows) {
    QVariantList maps;
    maps.reserve(static_cast<qsizetype>(rows.size()));
    for (const LineDiff::Row& row : rows) {
        QVariantMap map{{QStringLiteral("identity"), static_cast<qlonglong>(row.identity())}};
        // A row holds either a fold or a line. A fold's map has no "number" or "marker" key, and
        // the continue keeps it away from std::get below, which would throw for it.
        if (const auto* folded = std::get_if<LineDiff::Folded>(&row.value)) {
            map.insert(QStringLiteral("kind"), QStringLiteral("folded"));
            map.insert(QStringLiteral("text"), foldedText(folded->count));
            map.insert(QStringLiteral("accessibleLabel"), foldedText(folded->count));
            maps.append(map);
            continue;
        }
        const auto& line = std::get<LineDiff::Line>(row.value);
        const QString text = shownText(line.text);
        map.insert(QStringLiteral("kind"), LineDiff::toString(line.kind));
        map.insert(QStringLiteral("text"), text);
        switch (line.kind) {
        case LineDiff::Kind::same:
            // Unchanged lines get empty strings rather than missing keys, so the view can read the
            // same keys for the three line kinds.
            map.insert(QStringLiteral("number"), QString());
            map.insert(QStringLiteral("marker"), QString());
            map.insert(QStringLiteral("accessibleLabel"), text);
            break;
        case LineDiff::Kind::added:
            map.insert(QStringLiteral("number"), QString::number(line.number));
            map.insert(QStringLiteral("marker"), QStringLiteral("+"));
            map.insert(QStringLiteral("accessibleLabel"), L10n::format(QStringLiteral("Added: %@"), {text}));
            break;
        case LineDiff::Kind::removed:
            map.insert(QStringLiteral("number"), QString::number(line.number));
            // This is the minus sign U+2212, not the ASCII hyphen; code that compares markers has
            // to use the same character.
            map.insert(QStringLiteral("marker"), QStringLiteral("\u2212"));
            map.insert(QStringLiteral("accessibleLabel"), L10n::format(QStringLiteral("Removed: %@"), {text}));
            break;
        }
        maps.append(map);
    }
    return maps;
}

// --- The section ---

AgentsSettingsModel::AgentsSettingsModel(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)), installer_([this] {
          // Runs during member initialisation, so env_ must stay declared before installer_. The
          // copy's settings pointer is overwritten with the section's own, even if that is null,
          // so both work on one store.
          auto installer = env_.installer;
          installer.settings = env_.settings;
          return installer;
      }()) {
    registerAgentsSettingsQmlTypes();
    if (!env_.openUrl) {
        env_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
    if (env_.settings) {
        connect(env_.settings, &SettingsStore::changed, this, [this](const QStringList& keys) {
            // An empty key list is taken as a change to anything, so the switch is read again then
            // too. With this model as the context object, the connection ends when the model is
            // destroyed.
            if (keys.isEmpty() || keys.contains(QString::fromLatin1(showWorkingKey))) {
                emit showWorkingChanged();
            }
        });
    }
}

AgentsSettingsModel::~AgentsSettingsModel() = default;

QString AgentsSettingsModel::header() const { return L10n::string(QStringLiteral("Coding Agents")); }

QString AgentsSettingsModel::footer() const {
    return L10n::string(QStringLiteral("Answer permission requests from the notch; hooks only talk to this computer."));
}

QString AgentsSettingsModel::showWorkingText() const { return L10n::string(QStringLiteral("Show while agents are working")); }

AgentHooksInstaller::Status AgentsSettingsModel::status(CodingAgent agent) const {
    const auto found = statuses_.find(agent);
    // An agent missing from the cache counts as not installed, which is what each agent shows
    // until the first refresh().
    return found == statuses_.end() ? Status::notInstalled : found->second;
}

QString AgentsSettingsModel::statusText(Status status, CodingAgent agent, const QString& displayPath) {
    switch (status) {
    case Status::notInstalled:
        return L10n::string(agent == CodingAgent::claude ? QStringLiteral("Approvals, activity and finished alerts")
                                                         : QStringLiteral("Finished alerts"));
    case Status::installed:
        return L10n::format(QStringLiteral("Installed in %@"), {displayPath});
    case Status::outdated:
        return L10n::string(QStringLiteral("Orbly moved since the hooks were installed"));
    case Status::blocked:
        return L10n::string(QStringLiteral("Codex already runs another notify program"));
    case Status::unreadable:
        return L10n::format(QStringLiteral("%@ can't be read safely"), {displayPath});
    }
    return {};
}

// The two states that leave the install button disabled get a text of their own saying what stands
// in the way; the others repeat the status line.
QString AgentsSettingsModel::helpText(Status status, CodingAgent agent, const QString& displayPath) {
    switch (status) {
    case Status::blocked:
        return L10n::format(QStringLiteral("Orbly won't replace the notify program set in %@."), {displayPath});
    case Status::unreadable:
        return L10n::format(QStringLiteral("Fix %@ (it must be valid) and reopen Settings."), {displayPath});
    default:
        return statusText(status, agent, displayPath);
    }
}

// Built anew at each read from the cached statuses, so a hook file changed on disk alters the
// status and buttons only after refresh().
QVariantList AgentsSettingsModel::rows() const {
    QVariantList rows;
    for (const CodingAgent agent : kAllCodingAgents) {
        const Status shown = status(agent);
        const QString path = installer_.displayPath(agent);
        const QString install = L10n::string(QStringLiteral("Install Hooks…"));
        const QString uninstall = L10n::string(QStringLiteral("Uninstall…"));
        QVariantList buttons;
        switch (shown) {
        case Status::notInstalled:
            buttons = {button(install, "install", true)};
            break;
        case Status::installed:
            buttons = {button(uninstall, "uninstall", true)};
            break;
        case Status::outdated:
            // Updating uses the "install" action, so outdated hooks go through the same planning
            // and review as a first installation.
            buttons = {button(uninstall, "uninstall", true),
                       button(L10n::string(QStringLiteral("Update…")), "install", true)};
            break;
        case Status::blocked:
        case Status::unreadable:
            // The button stays visible but disabled, so the view offers no way to start a plan in
            // these two states.
            buttons = {button(install, "install", false)};
            break;
        }
        rows.append(QVariantMap{{QStringLiteral("agent"), rawValue(agent)},
                                {QStringLiteral("name"), agentName(agent)},
                                {QStringLiteral("status"), toString(shown)},
                                {QStringLiteral("statusText"), statusText(shown, agent, path)},
                                {QStringLiteral("helpText"), helpText(shown, agent, path)},
                                {QStringLiteral("buttons"), buttons}});
    }
    return rows;
}

bool AgentsSettingsModel::showWorking() const {
    if (!env_.settings) {
        return true;
    }
    // Absent or not a boolean: shown, as the overlay reads it.
    const QVariant raw = env_.settings->value(QString::fromLatin1(showWorkingKey));
    // The type is checked before the value: a stored text "false" reads as true here, whereas
    // toBool() alone would turn it into false.
    return raw.typeId() == QMetaType::Bool ? raw.toBool() : true;
}

void AgentsSettingsModel::setShowWorking(bool on) {
    // Equal values are skipped only when something is stored. With nothing stored showWorking()
    // already returns true, yet switching on still writes true, which makes the choice explicit.
    // No signal is sent here; it follows from the store's own change signal.
    if (!env_.settings || (on == showWorking() && env_.settings->hasStoredValue(QString::fromLatin1(showWorkingKey)))) {
        return;
    }
    env_.settings->setValue(QString::fromLatin1(showWorkingKey), on);
}

bool AgentsSettingsModel::showWorkingEnabled() const {
    for (const CodingAgent agent : kAllCodingAgents) {
        const Status shown = status(agent);
        // One agent with hooks is enough, and outdated hooks count as well.
        if (shown == Status::installed || shown == Status::outdated) {
            return true;
        }
    }
    return false;
}

void AgentsSettingsModel::refresh() {
    std::map<CodingAgent, Status> fresh;
    for (const CodingAgent agent : kAllCodingAgents) {
        fresh[agent] = installer_.status(agent);
    }
    // The new map is completed first and then replaces the old one whole, so an agent's earlier
    // status cannot linger.
    statuses_ = std::move(fresh);
    // Reset first, so without an app lookup, or when the app is not found, the flag ends up false.
    runnockInstalled_ = false;
    if (env_.installedApps) {
        // Installed or removed while the app runs: the entries are read afresh.
        env_.installedApps->reload();
        runnockInstalled_ = env_.installedApps->find(QString::fromLatin1(runnockBundleID)).has_value();
    }
    // One signal covers the rows, the switch's enabled state and the Runnock entry, so it has to
    // come after both the statuses and the flag are set.
    emit statusesChanged();
}

QString AgentsSettingsModel::runnockTitle() const {
    return L10n::string(QStringLiteral("Manage Sessions in Runnock…"));
}

void AgentsSettingsModel::openRunnock() {
    if (!env_.installedApps) {
        return;
    }
    // The cached flag is not consulted, since it dates from the last refresh; the launch itself
    // decides.
    if (const auto launched = env_.installedApps->launch(QString::fromLatin1(runnockBundleID)); !launched) {
        qCDebug(lcAgents) << "Runnock did not start:" << launched.error().description();
    }
}

void AgentsSettingsModel::startPlanning(const QString& agent, bool uninstall) {
    // Text that names no known agent is dropped without setting a plan error.
    if (const auto known = codingAgentFromString(agent.toStdString())) {
        startPlanning(*known, uninstall);
    }
}

void AgentsSettingsModel::startPlanning(CodingAgent agent, bool uninstall) {
    auto plan = uninstall ? installer_.planUninstall(agent) : installer_.planInstall(agent);
    if (!plan) {
        planError_ = plan.error().description();
        emit planErrorChanged();
        // Reads the statuses again so that the rows beside the error show the present state. A
        // sheet that is already open stays as it is.
        refresh();
        return;
    }
    // The callbacks are stored in the sheet and hold this model weakly, so one that runs after the
    // model has gone does nothing.
    const QPointer<AgentsSettingsModel> self(this);
    AgentHookPlanSheetModel::Actions actions;
    actions.replan = [self] {
        if (self) {
            self->replan();
        }
    };
    actions.close = [self] {
        if (self) {
            self->close();
        }
    };
    actions.openUrl = env_.openUrl;
    // An earlier error is cleared only once a plan has succeeded, and the signal is sent only if
    // there was one.
    if (planError_) {
        planError_.reset();
        emit planErrorChanged();
    }
    // The sheet keeps a reference to installer_ rather than a copy, and has this model as its
    // parent. The plan is moved out here and must not be read afterwards.
    setSheet(new AgentHookPlanSheetModel(installer_, std::move(*plan), std::move(actions), this));
}

void AgentsSettingsModel::close() {
    // The sheet goes first, so handlers of the status signal already find it null.
    setSheet(nullptr);
    refresh();
}

void AgentsSettingsModel::replan() {
    if (!sheet_) {
        return;
    }
    // Both values are copied before close(), which sets sheet_ to null.
    const CodingAgent agent = sheet_->plan().agent;
    const bool uninstall = sheet_->plan().isUninstall;
    close();
    const QPointer<AgentsSettingsModel> self(this);
    // This is usually reached from the old sheet's primary(), which is still running. The zero
    // timer waits for the event loop, so the view first sees the sheet become null and then the
    // new one, as two separate changes.
    QTimer::singleShot(0, this, [self, agent, uninstall] {
        if (self) {
            self->startPlanning(agent, uninstall);
        }
    });
}

void AgentsSettingsModel::setSheet(AgentHookPlanSheetModel* sheet) {
    if (sheet_ == sheet) {
        return;
    }
    // The view may still hold the old sheet while it closes.
    if (sheet_) {
        sheet_->deleteLater();
    }
    // Set before the signal, so a handler reading the property gets the new sheet or null, not the
    // one about to be deleted.
    sheet_ = sheet;
    emit sheetChanged();
}

void registerAgentsSettingsQmlTypes() {
    static bool done = false;
    // Each section model calls this from its constructor; the flag limits registration to once per
    // process. It is a plain bool without a lock, which relies on main-thread use.
    if (done) {
        return;
    }
    done = true;
    const char* uri = "Orbly.Agents";
    qmlRegisterUncreatableType<AgentsSettingsModel>(uri, 1, 0, "AgentsSettingsModel",
                                                   QStringLiteral("made by the settings window"));
    qmlRegisterUncreatableType<AgentHookPlanSheetModel>(uri, 1, 0, "AgentHookPlanSheetModel",
                                                       QStringLiteral("made by the Coding Agents section"));
}

}  // namespace orbly

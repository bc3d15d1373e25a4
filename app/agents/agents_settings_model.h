#pragma once

#include "app/agents/agent_hooks_installer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <map>
#include <optional>

namespace orbly {

class SettingsStore;
namespace platform {
class InstalledApps;
}

// The review sheet of one plan: the diff rows as the view draws them, the explanation,
// the buttons and what they do. A new plan gets a new sheet, so its error and review
// state start cleared. Main thread only.
class AgentHookPlanSheetModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString planId READ planId CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString displayPath READ displayPath CONSTANT)
    Q_PROPERTY(QString fullPath READ fullPath CONSTANT)
    // [{identity, kind ("folded", "same", "added", "removed"), text, number, marker,
    //   accessibleLabel}]
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    Q_PROPERTY(bool hasRows READ hasRows CONSTANT)
    Q_PROPERTY(QString explanation READ explanation CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool needsReview READ needsReview NOTIFY stateChanged)
    Q_PROPERTY(bool working READ working NOTIFY stateChanged)
    Q_PROPERTY(QString primaryTitle READ primaryTitle NOTIFY stateChanged)
    Q_PROPERTY(bool primaryEnabled READ primaryEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool showBackups READ showBackups NOTIFY stateChanged)
public:
    struct Actions {
        std::function<void()> replan;
        std::function<void()> close;
        std::function<bool(const QUrl&)> openUrl;
    };

    AgentHookPlanSheetModel(const AgentHooksInstaller& installer, AgentHooksInstaller::Plan plan, Actions actions,
                            QObject* parent = nullptr);

    const AgentHooksInstaller::Plan& plan() const { return plan_; }
    QString planId() const;
    QString title() const;
    QString displayPath() const;
    QString fullPath() const;
    QVariantList rows() const { return rows_; }
    bool hasRows() const { return !plan_.rows.empty(); }
    QString explanation() const;
    QString error() const { return error_.value_or(QString()); }
    bool needsReview() const { return needsReview_; }
    bool working() const { return working_; }
    QString primaryTitle() const;
    bool primaryEnabled() const;
    // The "Backups" folder exists.
    bool showBackups() const;

    // The default button: applies the plan, or plans afresh after the file changed.
    Q_INVOKABLE void primary();
    Q_INVOKABLE void apply();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void openBackups();

    // The row maps the view draws.
    static QVariantList rowMaps(const std::vector<LineDiff::Row>& rows);
    static QString foldedText(std::int64_t count);

signals:
    void stateChanged();

private:
    const AgentHooksInstaller& installer_;
    AgentHooksInstaller::Plan plan_;
    Actions actions_;
    QVariantList rows_;
    std::optional<QString> error_;
    bool needsReview_ = false;
    bool working_ = false;
};

// The Coding Agents section of the settings: each agent's hook status with its buttons,
// the last planning failure, the "agentShowWorking" switch and the review sheet of the
// plan under review. Every enable rule and text is decided here; the view lays them out.
// Main thread only.
class AgentsSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString header READ header CONSTANT)
    Q_PROPERTY(QString footer READ footer CONSTANT)
    // [{agent, name, statusText, helpText, buttons: [{title, action, enabled}]}], Claude
    // Code first.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY statusesChanged)
    Q_PROPERTY(QString planError READ planError NOTIFY planErrorChanged)
    Q_PROPERTY(bool showWorking READ showWorking WRITE setShowWorking NOTIFY showWorkingChanged)
    Q_PROPERTY(bool showWorkingEnabled READ showWorkingEnabled NOTIFY statusesChanged)
    Q_PROPERTY(QString showWorkingText READ showWorkingText CONSTANT)
    // The sheet of the plan under review, or null.
    Q_PROPERTY(QObject* sheet READ sheet NOTIFY sheetChanged)
    // Runnock is installed: the section offers to open it.
    Q_PROPERTY(bool showsRunnock READ showsRunnock NOTIFY statusesChanged)
    Q_PROPERTY(QString runnockTitle READ runnockTitle CONSTANT)
public:
    struct Environment {
        SettingsStore* settings = nullptr;
        // Its settings: the same store.
        AgentHooksInstaller::Environment installer;
        // Opens a folder in the file manager; empty: QDesktopServices.
        std::function<bool(const QUrl&)> openUrl;
        // Where Runnock is looked up and started; none: it is never there.
        platform::InstalledApps* installedApps = nullptr;
    };

    static constexpr const char* showWorkingKey = "agentShowWorking";
    // The desktop-file id of the maker's app for coding agents.
    static constexpr const char* runnockBundleID = "app.corvana.runnock";

    explicit AgentsSettingsModel(Environment environment, QObject* parent = nullptr);
    ~AgentsSettingsModel() override;

    QString header() const;
    QString footer() const;
    QVariantList rows() const;
    QString planError() const { return planError_.value_or(QString()); }
    bool showWorking() const;
    void setShowWorking(bool on);
    bool showWorkingEnabled() const;
    QString showWorkingText() const;
    QObject* sheet() const { return sheet_; }
    AgentHookPlanSheetModel* planSheet() const { return sheet_; }
    bool showsRunnock() const { return runnockInstalled_; }
    QString runnockTitle() const;

    const std::map<CodingAgent, AgentHooksInstaller::Status>& statuses() const { return statuses_; }
    AgentHooksInstaller::Status status(CodingAgent agent) const;
    const AgentHooksInstaller& installer() const { return installer_; }

    // Reads every agent's status again, and whether Runnock is installed; the section
    // calls it when it comes on screen.
    Q_INVOKABLE void refresh();
    // Starts Runnock when it is (still) installed; the outcome is only logged.
    Q_INVOKABLE void openRunnock();
    // "claude" or "codex".
    Q_INVOKABLE void startPlanning(const QString& agent, bool uninstall);
    void startPlanning(CodingAgent agent, bool uninstall);
    // Clears the plan (the sheet goes) and reads the statuses again.
    Q_INVOKABLE void close();
    // Closes the sheet, then on the next turn plans again in the same direction.
    void replan();

    static QString statusText(AgentHooksInstaller::Status status, CodingAgent agent, const QString& displayPath);
    static QString helpText(AgentHooksInstaller::Status status, CodingAgent agent, const QString& displayPath);

signals:
    void statusesChanged();
    void planErrorChanged();
    void showWorkingChanged();
    void sheetChanged();

private:
    void setSheet(AgentHookPlanSheetModel* sheet);

    Environment env_;
    AgentHooksInstaller installer_;
    std::map<CodingAgent, AgentHooksInstaller::Status> statuses_;
    std::optional<QString> planError_;
    QPointer<AgentHookPlanSheetModel> sheet_;
    bool runnockInstalled_ = false;
};

// The section's C++ types for QML ("Orbly.Agents"): the models, not creatable there.
void registerAgentsSettingsQmlTypes();

}  // namespace orbly

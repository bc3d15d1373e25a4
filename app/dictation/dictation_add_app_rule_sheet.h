#pragma once

#include "app/dictation/dictation_app_rules_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

namespace orbly {

namespace platform {
class InstalledApps;
class Workspace;
}  // namespace platform

// The sheet that adds a rule for an app (picked from the scanned list or a chosen desktop
// file) or a website (a typed address), with a style, a type or both. Main thread.
class DictationAddAppRuleSheet : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kindName CONSTANT)
    // The list's rows, the chosen file's entry first: {id, name, bundleID, iconSource}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // The selected row's id (the lower-cased bundle identifier); empty for none.
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY changed)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY changed)
    // Indexes into allDictationModes / allAppCategories; -1 is Automatic.
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(int category READ category WRITE setCategory NOTIFY changed)
    Q_PROPERTY(QStringList styleOptions READ styleOptions NOTIFY changed)
    Q_PROPERTY(QStringList typeOptions READ typeOptions NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    // "Choose a style or a type." shows.
    Q_PROPERTY(bool showsHint READ showsHint NOTIFY changed)
public:
    struct Environment {
        platform::Workspace& workspace;
        platform::InstalledApps& installedApps;
        // The applications folders, in the desktop's order.
        QStringList applicationFolders;
        // Asks the user for a desktop file; none when cancelled.
        std::function<std::optional<QString>()> chooseDesktopFile;
        std::function<void(const DictationAppRule&, const std::optional<DictationAppInfo>&)> add;
        // Closes the sheet (after an add, or on Cancel).
        std::function<void()> dismiss;
    };

    DictationAddAppRuleSheet(DictationAppRuleKind kind, Environment environment, QObject* parent = nullptr);

    // Lists the running apps here, scans the folders on a worker thread and publishes the
    // joined, de-duplicated list when it is done; a website sheet does nothing.
    Q_INVOKABLE void loadApps();
    Q_INVOKABLE void addRule();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void chooseOtherApp();

    DictationAppRuleKind kind() const { return kind_; }
    QString kindName() const { return toString(kind_); }
    QVariantList rows() const;
    bool loading() const { return loading_; }
    const std::vector<DictationInstalledApp>& apps() const { return apps_; }
    void setApps(std::vector<DictationInstalledApp> apps);
    QString query() const { return query_; }
    void setQuery(const QString& query);
    QString selection() const { return selection_.value_or(QString()); }
    void setSelection(const QString& id);
    QString host() const { return host_; }
    void setHost(const QString& host);
    int mode() const;
    void setMode(int index);
    int category() const;
    void setCategory(int index);
    QStringList styleOptions() const;
    QStringList typeOptions() const;
    bool canAdd() const;
    bool showsHint() const;

    std::optional<DictationInstalledApp> selectedApp() const;
    std::vector<DictationInstalledApp> visibleApps() const;
    std::optional<DictationAppRule> proposedRule() const;

Q_SIGNALS:
    void changed();

private:
    DictationAppRuleKind kind_;
    Environment env_;
    std::vector<DictationInstalledApp> apps_;
    bool loading_ = true;
    QString query_;
    std::optional<QString> selection_;
    std::optional<DictationInstalledApp> extra_;
    QString host_;
    std::optional<DictationMode> mode_;
    std::optional<AppCategory> category_;
    bool added_ = false;
};

}  // namespace orbly

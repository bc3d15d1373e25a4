#pragma once

#include "app/dictation/dictation_add_app_rule_sheet.h"
#include "app/dictation/dictation_app_rules_model.h"
#include "app/shell/qml_ownership.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace orbly {

class SettingsStore;
namespace platform {
class Platform;
}

// The "Apps and websites" section: the rules model behind its rows and the add sheet it
// opens for an app or a website. Made once by whoever places the section; main thread.
class DictationAppRulesSectionModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* rules READ rulesObject CONSTANT)
    // The open add sheet; null while none is open.
    Q_PROPERTY(QObject* sheet READ sheetObject NOTIFY sheetChanged)
public:
    struct Environment {
        SettingsStore& settings;
        platform::Workspace& workspace;
        platform::InstalledApps& installedApps;
        // The applications folders in the desktop's order; empty: the standard ones.
        QStringList applicationFolders = {};
        // "Other App…"; none: Qt's file dialog for desktop files in /usr/share/applications.
        std::function<std::optional<QString>()> chooseDesktopFile = {};
    };

    explicit DictationAppRulesSectionModel(Environment environment, QObject* parent = nullptr);
    // Over the app's settings, workspace and installed apps, with the standard folders and
    // Qt's file dialog: what the dictation settings section makes and hands to its
    // DictationAppRulesSection view as `section`.
    static std::unique_ptr<DictationAppRulesSectionModel> forPlatform(platform::Platform& platform,
                                                                      QObject* parent = nullptr);
    ~DictationAppRulesSectionModel() override;

    DictationAppRulesModel& rules() { return *rules_; }
    QObject* rulesObject() { return cppOwned(rules_.get()); }
    DictationAddAppRuleSheet* sheet() const { return sheet_.get(); }
    QObject* sheetObject() const { return cppOwned(sheet_.get()); }

    // "app" or "website": a new sheet each time, starting its scan.
    Q_INVOKABLE void openSheet(const QString& kind);
    Q_INVOKABLE void closeSheet();

Q_SIGNALS:
    void sheetChanged();

private:
    Environment env_;
    std::unique_ptr<DictationAppRulesModel> rules_;
    std::unique_ptr<DictationAddAppRuleSheet, void (*)(DictationAddAppRuleSheet*)> sheet_;
};

// Qt's file dialog for one desktop file, starting in /usr/share/applications.
std::optional<QString> chooseDesktopFileWithDialog();

}  // namespace orbly

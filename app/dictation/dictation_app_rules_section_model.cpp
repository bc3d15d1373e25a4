/*
 * Joins the list of rules to the sheet that adds one. The constructor fills in defaults for
 * whatever the environment leaves empty and builds the rules model. openSheet() then hands the
 * sheet copies of those settings and two callbacks, one that adds the rule to the model and one
 * that closes the sheet. At most one sheet is held at a time, and sheetChanged tells the views
 * when it is replaced or gone.
 */
#include "app/dictation/dictation_app_rules_section_model.h"

#include "app/dictation/dictation_app_rule_options.h"
#include "app/dictation/dictation_library_texts.h"
#include "platform/observers/app_identity.h"
#include "platform/platform.h"

#include <QFileDialog>

namespace orbly {

namespace {
// The sheet may close from inside one of its own calls: deleted later.
void deleteSheetLater(DictationAddAppRuleSheet* sheet) {
    if (sheet) {
        sheet->deleteLater();
    }
}
}  // namespace

std::optional<QString> chooseDesktopFileWithDialog() {
    const QString path = QFileDialog::getOpenFileName(nullptr, libraryText("Other App…"),
                                                      QStringLiteral("/usr/share/applications"),
                                                      libraryText("Applications") + QStringLiteral(" (*.desktop)"));
    // An empty path means that the dialog was cancelled.
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

// The deleter is a function pointer, so sheet_ has to receive it here even though no sheet exists
// yet.
DictationAppRulesSectionModel::DictationAppRulesSectionModel(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)), sheet_(nullptr, deleteSheetLater) {
    // The defaults are stored in env_ because openSheet() copies them from there for each new
    // sheet.
    if (env_.applicationFolders.isEmpty()) {
        env_.applicationFolders = platform::AppIdentityResolver::defaultApplicationFolders();
    }
    if (!env_.chooseDesktopFile) {
        env_.chooseDesktopFile = chooseDesktopFileWithDialog;
    }
    rules_ = std::make_unique<DictationAppRulesModel>(env_.settings, env_.installedApps);
    // The views' texts.
    registerDictationLibraryQmlTypes();
}

DictationAppRulesSectionModel::~DictationAppRulesSectionModel() = default;

std::unique_ptr<DictationAppRulesSectionModel> DictationAppRulesSectionModel::forPlatform(platform::Platform& platform,
                                                                                          QObject* parent) {
    return std::make_unique<DictationAppRulesSectionModel>(
        Environment{platform.settings(), platform.workspace(), platform.installedApps()}, parent);
}

void DictationAppRulesSectionModel::openSheet(const QString& kind) {
    const auto parsed = dictationAppRuleKindFromString(kind);
    // An unknown kind leaves a sheet that is already open untouched.
    if (!parsed) {
        return;
    }
    // Filled by position, so the order must match the fields of the sheet's Environment.
    DictationAddAppRuleSheet::Environment sheetEnv{
        env_.workspace,
        env_.installedApps,
        env_.applicationFolders,
        env_.chooseDesktopFile,
        [this](const DictationAppRule& rule, const std::optional<DictationAppInfo>& info) { rules_->add(rule, info); },
        [this] { closeSheet(); },
    };
    // Replaces an open sheet without a separate close; the old one goes through deleteSheetLater.
    sheet_.reset(new DictationAddAppRuleSheet(*parsed, std::move(sheetEnv)));
    Q_EMIT sheetChanged();
    // Runs after the signal, so views connected directly can already hold the new sheet when its
    // scan starts.
    sheet_->loadApps();
}

void DictationAppRulesSectionModel::closeSheet() {
    // Closing twice emits nothing the second time.
    if (sheet_) {
        sheet_.reset();
        Q_EMIT sheetChanged();
    }
}

}  // namespace orbly

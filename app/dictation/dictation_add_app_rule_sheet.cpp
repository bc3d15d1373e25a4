/*
 * Holds the state of the sheet that adds a dictation rule, and derives its rows, option titles and
 * button states from that state on each read. Loading gathers running and installed apps, partly
 * on a worker thread, and delivers them through setApps. The setters store input and emit one
 * shared changed signal, after which QML reads the derived properties again. proposedRule is the
 * centre: the options, the hint, the Add button and the final add all rest on it.
 */
#include "app/dictation/dictation_add_app_rule_sheet.h"

#include "app/dictation/dictation_app_rule_options.h"
#include "app/dictation/dictation_installed_app_scan.h"
#include "kit/dictation/dictation_strings.h"
#include "kit/foundation/text.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QVariantMap>

#include <algorithm>

namespace orbly {

namespace {

// Needle and text must both pass through this before they are compared, otherwise upper case would
// hide a match.
std::string folded(const QString& text) {
    return text::caseFolded(text.toStdString());
}

// No value gives -1, which the pickers read as Automatic. A value absent from the array would give
// N, which valueAt turns back into none.
template <typename T, size_t N>
int indexOf(const std::array<T, N>& all, const std::optional<T>& value) {
    if (!value) {
        return -1;
    }
    return int(std::find(all.begin(), all.end(), *value) - all.begin());
}

// The reverse of indexOf. The lower bound is tested before the cast to size_t, where -1 would
// become a huge index.
template <typename T, size_t N>
std::optional<T> valueAt(const std::array<T, N>& all, int index) {
    return index >= 0 && index < int(N) ? std::optional<T>(all[size_t(index)]) : std::nullopt;
}

}  // namespace

// The environment holds references to the workspace and the installed apps, so both must still
// exist whenever loadApps runs.
DictationAddAppRuleSheet::DictationAddAppRuleSheet(DictationAppRuleKind kind, Environment environment, QObject* parent)
    : QObject(parent), kind_(kind), env_(std::move(environment)) {}

void DictationAddAppRuleSheet::loadApps() {
    // setApps is not reached on this path, so loading keeps its initial true on a website sheet.
    if (kind_ == DictationAppRuleKind::website) {
        return;
    }
    // Read on the calling thread because it uses the environment's references; the worker receives
    // only its own copies.
    auto running = DictationInstalledApps::runningApps(env_.workspace, env_.installedApps);
    // The worker passes this pointer along without looking through it. It is tested and used only
    // back on the application's thread.
    QPointer<DictationAddAppRuleSheet> guard(this);
    // mutable lets the captured list be moved out; in a const closure std::move would quietly copy
    // it.
    QThreadPool::globalInstance()->start([guard, running = std::move(running), folders = env_.applicationFolders]() mutable {
        auto joined = std::move(running);
        auto scanned = DictationInstalledApps::scanApplicationFolders(folders);
        joined.insert(joined.end(), scanned.begin(), scanned.end());
        auto apps = DictationInstalledApps::uniqueSorted(joined, QString::fromLatin1(DictationInstalledApps::ownBundleID));
        // The sheet may be gone by then: its result is dropped.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [guard, apps = std::move(apps)]() mutable {
            // Runs on the application object's thread, where the sheet lives, so the sheet can't
            // be destroyed between this test and the call.
            if (guard) {
                guard->setApps(std::move(apps));
            }
        });
    });
}

// Ends loading even when the list is empty. The selection is left alone, so a chosen file stays
// chosen when a slow scan finishes after it.
void DictationAddAppRuleSheet::setApps(std::vector<DictationInstalledApp> apps) {
    apps_ = std::move(apps);
    loading_ = false;
    Q_EMIT changed();
}

std::optional<DictationInstalledApp> DictationAddAppRuleSheet::selectedApp() const {
    if (!selection_) {
        return std::nullopt;
    }
    // The chosen file's entry wins over a scanned app with the same id, in line with visibleApps,
    // which hides the scanned one.
    if (extra_ && extra_->id() == *selection_) {
        return extra_;
    }
    for (const DictationInstalledApp& app : apps_) {
        if (app.id() == *selection_) {
            return app;
        }
    }
    return std::nullopt;
}

// The search narrows only what is shown. selectedApp looks through the full list, so a selected
// app that the query hides is still the one added.
std::vector<DictationInstalledApp> DictationAddAppRuleSheet::visibleApps() const {
    // A query of only spaces or tabs becomes empty and filters nothing.
    const QString query = trimmedOfSpacesAndTabs(query_).toString();
    const std::string needle = folded(query);
    std::vector<DictationInstalledApp> visible;
    for (const DictationInstalledApp& app : apps_) {
        // rows puts the chosen file first by itself, so listing it here too would show it twice.
        if (extra_ && app.id() == extra_->id()) {
            continue;
        }
        // A hit in either the name or the bundle identifier is enough: " FIRE " finds "Firefox".
        if (!query.isEmpty() && folded(app.name).find(needle) == std::string::npos &&
            folded(app.bundleID).find(needle) == std::string::npos) {
            continue;
        }
        visible.push_back(app);
    }
    return visible;
}

// Tells whether there is a target, not whether the rule is worth adding: style and type may both
// still be unset. An address that can't be normalized, or no selected app, gives none.
std::optional<DictationAppRule> DictationAddAppRuleSheet::proposedRule() const {
    if (kind_ == DictationAppRuleKind::website) {
        const auto normalized = DictationAppRules::normalizedHost(host_);
        if (!normalized) {
            return std::nullopt;
        }
        return DictationAppRule(*normalized, DictationAppRule::Target::Kind::website, mode_, category_);
    }
    const auto app = selectedApp();
    if (!app) {
        return std::nullopt;
    }
    return DictationAppRule(app->bundleID, DictationAppRule::Target::Kind::app, mode_, category_);
}

QVariantList DictationAddAppRuleSheet::rows() const {
    QVariantList rows;
    const auto row = [](const DictationInstalledApp& app) {
        return QVariantMap{{QStringLiteral("id"), app.id()},
                           {QStringLiteral("name"), app.name},
                           {QStringLiteral("bundleID"), app.bundleID},
                           {QStringLiteral("iconSource"), dictationAppIconSource(app.icon)}};
    };
    // Added without asking the query, so the chosen file stays in view during a search.
    if (extra_) {
        rows.append(row(*extra_));
    }
    for (const DictationInstalledApp& app : visibleApps()) {
        rows.append(row(app));
    }
    return rows;
}

void DictationAddAppRuleSheet::setQuery(const QString& query) {
    if (query != query_) {
        query_ = query;
        Q_EMIT changed();
    }
}

void DictationAddAppRuleSheet::setSelection(const QString& id) {
    // Lower-cased to match the ids it is compared with. An id that is not in the list is still
    // stored, but selectedApp then finds nothing.
    const auto next = id.isEmpty() ? std::nullopt : std::optional(id.toLower());
    if (next != selection_) {
        selection_ = next;
        Q_EMIT changed();
    }
}

void DictationAddAppRuleSheet::setHost(const QString& host) {
    if (host != host_) {
        host_ = host;
        Q_EMIT changed();
    }
}

int DictationAddAppRuleSheet::mode() const {
    return indexOf(allDictationModes, mode_);
}

void DictationAddAppRuleSheet::setMode(int index) {
    // An index out of range, such as -1, gives none and so sets Automatic. Equal values emit
    // nothing, which stops a binding from looping.
    if (const auto next = valueAt(allDictationModes, index); next != mode_) {
        mode_ = next;
        Q_EMIT changed();
    }
}

int DictationAddAppRuleSheet::category() const {
    return indexOf(allAppCategories, category_);
}

void DictationAddAppRuleSheet::setCategory(int index) {
    if (const auto next = valueAt(allAppCategories, index); next != category_) {
        category_ = next;
        Q_EMIT changed();
    }
}

QStringList DictationAddAppRuleSheet::styleOptions() const {
    return dictationStyleOptions(proposedRule());
}

QStringList DictationAddAppRuleSheet::typeOptions() const {
    return dictationTypeOptions(proposedRule());
}

// Needs a target and at least one choice, since a rule with both left Automatic would set nothing.
// With a target exactly one of canAdd and showsHint is true; without one both are false.
bool DictationAddAppRuleSheet::canAdd() const {
    return proposedRule() && (mode_ || category_);
}

bool DictationAddAppRuleSheet::showsHint() const {
    return proposedRule() && !mode_ && !category_;
}

void DictationAddAppRuleSheet::addRule() {
    const auto rule = proposedRule();
    // Return reaches here too: only while "Add" is enabled, and once.
    if (!rule || !canAdd() || added_) {
        return;
    }
    // Set before the callbacks, so a second Return arriving while they run is stopped by the check
    // above.
    added_ = true;
    // Stays empty when no app is selected, as on a website sheet where nothing sets a selection.
    std::optional<DictationAppInfo> info;
    if (const auto app = selectedApp()) {
        info = DictationAppInfo{app->name, app->path, app->icon};
    }
    if (env_.add) {
        env_.add(*rule, info);
    }
    if (env_.dismiss) {
        env_.dismiss();
    }
}

void DictationAddAppRuleSheet::cancel() {
    if (env_.dismiss) {
        env_.dismiss();
    }
}

// Cancelling, or a file that yields no app, leaves the sheet as it was.
void DictationAddAppRuleSheet::chooseOtherApp() {
    if (!env_.chooseDesktopFile) {
        return;
    }
    const auto path = env_.chooseDesktopFile();
    if (!path) {
        return;
    }
    const auto app = DictationInstalledApps::fromDesktopFile(*path);
    if (!app) {
        return;
    }
    // Replaces an earlier chosen file, so at most one such entry exists. Entry and selection
    // change together before the single signal, so no listener sees one without the other.
    extra_ = app;
    selection_ = app->id();
    Q_EMIT changed();
}

}  // namespace orbly

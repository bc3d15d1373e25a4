/*
 * Builds the settings window on demand, shows it, and destroys it again once it has stayed hidden
 * for a set delay. The first build also makes the models; they outlive the view, so a later build
 * shows the same models and selection. The view loads in two steps: its root starts with
 * "deferred" set, which is cleared after the first frame. Compiling the views ahead through
 * prepare() is optional and show() does not depend on it.
 */
#include "app/settings/settings_window_presenter.h"

#include "app/settings/app_icon_provider.h"
#include "app/settings/appearance_settings_model.h"
#include "app/settings/displays_settings_model.h"
#include "app/settings/general_settings_model.h"
#include "app/settings/hidden_apps_settings_model.h"
#include "app/settings/hot_key_recorder_model.h"
#include "kit/extras/extras_defaults.h"
#include "app/settings/jars_settings_model.h"
#include "app/settings/screen_capture_settings_model.h"
#include "app/shell/window_first_frame.h"
#include "app/shell/window_frame_autosave.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <utility>

namespace orbly {

SettingsWindowPresenter::SettingsWindowPresenter(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    sweep_.setEngine(env_.engine);
    // Replaces the sweep's own function only when the environment brings one.
    if (env_.returnFreedMemory) {
        sweep_.returnFreedMemory = env_.returnFreedMemory;
    }
    // Single shot, so one hide leads to at most one release; starting it again counts the delay
    // from the latest hide.
    release_.setSingleShot(true);
    release_.setInterval(env_.releaseAfter);
    connect(&release_, &QTimer::timeout, this, &SettingsWindowPresenter::releaseWindow);
}

SettingsWindowPresenter::~SettingsWindowPresenter() {
    // The view goes before the models it shows.
    window_.reset();
}

QQuickWindow* SettingsWindowPresenter::window() const {
    return window_.get();
}

std::vector<SettingsPane> SettingsWindowPresenter::panes() const {
    // The other panes come with their areas.
    std::vector<SettingsPane> panes;
    // Walking settingsTabOrder gives the result its order. With no screens and "callNotes" as the
    // sole section, the panes are general, jars, activities and calls. The test is whether a
    // section is registered, not whether its maker returns an object.
    for (const SettingsPane pane : settingsTabOrder) {
        if (pane == SettingsPane::general || pane == SettingsPane::jars || pane == SettingsPane::activities ||
            (pane == SettingsPane::displays && env_.screens) ||
            (pane == SettingsPane::calls && env_.sections.contains(QStringLiteral("callNotes"))) ||
            (pane == SettingsPane::dictation && env_.sections.contains(QStringLiteral("dictation"))) ||
            (pane == SettingsPane::updates && env_.sections.contains(QStringLiteral("updates")))) {
            panes.push_back(pane);
        }
    }
    return panes;
}

QVariantList SettingsWindowPresenter::tabs() const {
    QVariantList tabs;
    for (const SettingsPane pane : panes()) {
        // The "pane" value is the raw name that setSelectionName() accepts back.
        tabs.append(QVariantMap{{QStringLiteral("pane"), toString(pane)},
                                {QStringLiteral("title"), title(pane)},
                                {QStringLiteral("symbol"), symbol(pane)}});
    }
    return tabs;
}

void SettingsWindowPresenter::setSelection(SettingsPane pane) {
    // Choosing the current pane again emits no signal and leaves a running recording alone.
    if (pane == selection_) {
        return;
    }
    selection_ = pane;
    // The recorder is null until the models are built, and a pane can be selected before that.
    if (recorder_) {
        recorder_->stop();
    }
    emit selectionChanged();
}

// One table serves both viewSource() and prepare(), so the URLs compiled ahead are the ones the
// views are given. It is built on the first call and lives until the program ends.
const std::map<QString, QUrl>& SettingsWindowPresenter::laterViews() {
    static const std::map<QString, QUrl> views{
        {QStringLiteral("generalLower"), QUrl(QStringLiteral("qrc:/Orbly/App/settings/qml/GeneralSettingsLower.qml"))},
        {QStringLiteral("jars"), QUrl(QStringLiteral("qrc:/Orbly/App/settings/qml/JarsSettingsView.qml"))},
        {QStringLiteral("displays"), QUrl(QStringLiteral("qrc:/Orbly/App/settings/qml/DisplaysSettingsView.qml"))},
        {QStringLiteral("activities"), QUrl(QStringLiteral("qrc:/Orbly/App/activities/qml/ActivitiesSettingsView.qml"))},
        {QStringLiteral("dictation"), QUrl(QStringLiteral("qrc:/Orbly/App/dictation/qml/DictationSettingsSection.qml"))},
        {QStringLiteral("callNotes"), QUrl(QStringLiteral("qrc:/Orbly/App/calls/qml/CallNotesSettingsSection.qml"))},
        {QStringLiteral("callTranscripts"),
         QUrl(QStringLiteral("qrc:/Orbly/App/transcripts/qml/CallTranscriptSettingsSection.qml"))},
        {QStringLiteral("updates"), QUrl(QStringLiteral("qrc:/Orbly/App/help/qml/UpdatesSettingsView.qml"))},
    };
    return views;
}

QUrl SettingsWindowPresenter::viewSource(const QString& name) const {
    const auto it = laterViews().find(name);
    // An unknown name gives an empty URL.
    return it == laterViews().end() ? QUrl() : it->second;
}

// False while there is no window or its root did not load. A root without a "deferred" property
// counts as complete, because an invalid QVariant converts to false.
bool SettingsWindowPresenter::viewsComplete() const {
    QObject* root = window_ ? window_->rootObject() : nullptr;
    return root && !root->property("deferred").toBool();
}

// A name that is no pane leaves the selection unchanged.
void SettingsWindowPresenter::setSelectionName(const QString& raw) {
    if (const auto pane = settingsPaneFromString(raw)) {
        setSelection(*pane);
    }
}

// Settings, login item, shield, installed apps and keyboard are dereferenced unchecked, so the
// environment must supply them. Screens, the clipboard function and the sections may be missing;
// their members then stay null.
void SettingsWindowPresenter::buildModels() {
    general_ = std::make_unique<GeneralSettingsModel>(*env_.settings, *env_.loginItem);
    appearance_ = std::make_unique<AppearanceSettingsModel>(*env_.settings);
    capture_ = std::make_unique<ScreenCaptureSettingsModel>(*env_.settings, *env_.shield);
    hiddenApps_ = std::make_unique<HiddenAppsSettingsModel>(*env_.settings, *env_.installedApps);
    HotKeyRecorderModel::Environment recording{*env_.settings, *env_.keyboard, env_.hotKeys, env_.beep};
    recording.ownKeys[QStringLiteral("colorPicker")] = ExtrasDefaults::colorPickerHotKeyKey;
    // The dictation shortcut, which may not take a panel chord.
    recording.ownKeys[QStringLiteral("dictation")] = QStringLiteral("orbly.dictation.shortcut");
    recording.panelChordsRefused = {QStringLiteral("dictation")};
    recorder_ = std::make_unique<HotKeyRecorderModel>(std::move(recording));
    activities_ = makeSection(QStringLiteral("activities"));
    // The "focus" section is handed to the jars model instead of being kept in a member here, so
    // the view gets no property of its own for it.
    jars_ = std::make_unique<JarsSettingsModel>(*env_.settings, makeSection(QStringLiteral("focus")));
    nowPlaying_ = makeSection(QStringLiteral("nowPlaying"));
    agents_ = makeSection(QStringLiteral("agents"));
    shelf_ = makeSection(QStringLiteral("shelf"));
    calls_ = makeSection(QStringLiteral("callNotes"));
    callTranscripts_ = makeSection(QStringLiteral("callTranscripts"));
    extras_ = makeSection(QStringLiteral("extras"));
    updates_ = makeSection(QStringLiteral("updates"));
    palette_ = makeSection(QStringLiteral("palette"));
    dictation_ = makeSection(QStringLiteral("dictation"));
    // The colour picker's and the dictation's shortcuts are silenced with the others while
    // one records.
    for (QObject* owner : {extras_.get(), dictation_.get()}) {
        // Skips a section that is absent or has no such invokable method. indexOfMethod needs the
        // full signature with its parentheses, whereas invokeMethod below takes the bare name.
        // Only suspendHotKey is looked for, so a section that offers it must offer resumeHotKey
        // too.
        if (!owner || owner->metaObject()->indexOfMethod("suspendHotKey()") < 0) {
            continue;
        }
        // The recorder keeps these callbacks, and the QPointer turns null if the section is
        // destroyed before they run.
        QPointer<QObject> section = owner;
        recorder_->addOwner({[section] {
                                 if (section) {
                                     QMetaObject::invokeMethod(section, "suspendHotKey");
                                 }
                             },
                             [section] {
                                 if (section) {
                                     QMetaObject::invokeMethod(section, "resumeHotKey");
                                 }
                             }});
    }
    // Asked for once, together with the models, and borrowed: the presenter does not own this
    // object.
    clipboard_ = env_.clipboard ? env_.clipboard() : nullptr;
    if (env_.screens) {
        displays_ = std::make_unique<DisplaysSettingsModel>(*env_.settings, *env_.screens);
    }
    autosave_ = std::make_unique<WindowFrameAutosave>(*env_.settings, QString::fromLatin1(frameName));
}

void SettingsWindowPresenter::buildWindow() {
    // general_ is made first in buildModels() and marks that the models exist. After a release
    // this is skipped and only the view is built anew.
    if (!general_) {
        buildModels();
    }
    viewErrors_.clear();
    // Sharing the environment's engine lets the view use the types prepare() compiled in it.
    // Without one, QQuickView creates its own engine and the QML part below is skipped, leaving an
    // empty window.
    window_ = env_.engine ? std::make_unique<QQuickView>(env_.engine, nullptr) : std::make_unique<QQuickView>();
    QQuickView& view = *window_;
    view.setTitle(L10n::string(QStringLiteral("Orbly Settings")));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setMinimumSize(minimumContentSize);
    view.resize(firstContentSize);
    // While a shortcut records, every key press of the window goes to the recorder.
    recorder_->attach(view);
    // Closing hides the window and ends a recording; its views go once it stayed closed.
    connect(&view, &QWindow::visibleChanged, this, [this](bool visible) {
        qCDebug(lcSettings) << (visible ? "settings window shown" : "settings window hidden");
        if (visible) {
            // Shown again within the delay, the window keeps its views.
            release_.stop();
            return;
        }
        if (recorder_) {
            recorder_->stop();
        }
        release_.start();
    });

    if (env_.engine) {
        AppIconProvider::install(*env_.engine);
        // Must come before setSource(), which creates the root object with these values. The
        // models stay owned by the presenter, and an absent section reaches the view as null.
        view.setInitialProperties({
            {QStringLiteral("presenter"), QVariant::fromValue<QObject*>(this)},
            {QStringLiteral("general"), QVariant::fromValue<QObject*>(general_.get())},
            {QStringLiteral("appearance"), QVariant::fromValue<QObject*>(appearance_.get())},
            {QStringLiteral("capture"), QVariant::fromValue<QObject*>(capture_.get())},
            {QStringLiteral("hiddenApps"), QVariant::fromValue<QObject*>(hiddenApps_.get())},
            {QStringLiteral("recorder"), QVariant::fromValue<QObject*>(recorder_.get())},
            {QStringLiteral("activities"), QVariant::fromValue<QObject*>(activities_.get())},
            {QStringLiteral("jars"), QVariant::fromValue<QObject*>(jars_.get())},
            {QStringLiteral("nowPlaying"), QVariant::fromValue<QObject*>(nowPlaying_.get())},
            {QStringLiteral("agents"), QVariant::fromValue<QObject*>(agents_.get())},
            {QStringLiteral("shelf"), QVariant::fromValue<QObject*>(shelf_.get())},
            {QStringLiteral("calls"), QVariant::fromValue<QObject*>(calls_.get())},
            {QStringLiteral("callTranscripts"), QVariant::fromValue<QObject*>(callTranscripts_.get())},
            {QStringLiteral("extras"), QVariant::fromValue<QObject*>(extras_.get())},
            {QStringLiteral("updates"), QVariant::fromValue<QObject*>(updates_.get())},
            {QStringLiteral("palette"), QVariant::fromValue<QObject*>(palette_.get())},
            {QStringLiteral("dictation"), QVariant::fromValue<QObject*>(dictation_.get())},
            {QStringLiteral("permissions"), QVariant::fromValue<QObject*>(env_.permissions.data())},
            {QStringLiteral("displays"), QVariant::fromValue<QObject*>(displays_.get())},
            {QStringLiteral("clipboard"), QVariant::fromValue<QObject*>(clipboard_.data())},
            {QStringLiteral("deferred"), true},
        });
        view.setSource(QUrl(QString::fromLatin1(viewURL)));
        // What the first screen does not show is made once it is up, so that comes sooner.
        connect(
            &view, &QQuickWindow::frameSwapped, this,
            [this] {
                // frameSwapped can be emitted on the render thread; the context object brings the
                // outer lambda to the presenter's thread, and the zero timer then waits for the
                // next turn of the event loop.
                QTimer::singleShot(0, this, [this] {
                    // Asks for the window afresh, since it may have been released between the
                    // frame and this call.
                    if (QObject* root = window_ ? window_->rootObject() : nullptr) {
                        root->setProperty("deferred", false);
                    }
                });
            },
            Qt::SingleShotConnection);
        for (const QQmlError& error : view.errors()) {
            viewErrors_ += error.toString() + QLatin1Char('\n');
        }
        // A failed load does not stop the build: the window is still placed and can be shown, and
        // the errors stay in viewErrors_ until the next build.
        if (!viewErrors_.isEmpty()) {
            qCWarning(lcSettings).noquote() << "Orbly: the settings view did not load:" << viewErrors_;
        }
    }

    if (!autosave_->restore(view)) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen) {
            // The available area leaves out the desktop's panels. For an area of 1920×1080 at the
            // origin, QRect::center() is (959, 539), so a window of, say, 800×600 would go to
            // (559, 239).
            const QRect area = screen->availableGeometry();
            view.setPosition(area.center() - QPoint(firstContentSize.width() / 2, firstContentSize.height() / 2));
        }
    }
    // Attached after the window has been restored or centred, so that the initial placement is
    // already done.
    autosave_->attach(view);
}

// Each call makes a new object that the caller owns. An unregistered name or an empty maker gives
// null.
std::unique_ptr<QObject> SettingsWindowPresenter::makeSection(const QString& name) const {
    const auto maker = env_.sections.find(name);
    return maker != env_.sections.end() && maker->second ? maker->second() : nullptr;
}

void SettingsWindowPresenter::prepare() {
    // The filled list marks the work as done, so a second call returns at once.
    if (!compiled_.empty() || !env_.engine) {
        return;
    }
    // Compiles without creating any view. The components are kept because a type still in use
    // stays in the engine's cache; dropping them would let it be discarded. One root view and
    // eight later ones make nine components, including those of panes that are not offered.
    compiled_.push_back(std::make_unique<QQmlComponent>(env_.engine, QUrl(QString::fromLatin1(viewURL))));
    for (const auto& [name, url] : laterViews()) {
        compiled_.push_back(std::make_unique<QQmlComponent>(env_.engine, url));
    }
    qCDebug(lcSettings) << "settings views compiled";
}

void SettingsWindowPresenter::releaseWindow() {
    // A visible window is left alone even if the timer fires.
    if (!window_ || window_->isVisible()) {
        return;
    }
    window_.reset();
    qCDebug(lcSettings) << "settings window released";
    // Scheduled after the view is destroyed, so that the sweep finds its memory already given up.
    sweep_.schedule();
}

void SettingsWindowPresenter::show() {
    if (!window_) {
        buildWindow();
    }
    // Stopped before showing, so a release still due from the last hide cannot take the window
    // away.
    release_.stop();
    showWithFirstFrame(*window_);
    // Also brings a window that is already open to the front.
    window_->raise();
    window_->requestActivate();
}

}  // namespace orbly

/*
 * Creates the history and dictionary windows on first request and brings the existing ones forward
 * on later requests. A show call builds the missing window from a spec of title, sizes, frame name
 * and QML file, then ends in bringForward(). The models come from callbacks in the environment and
 * reach the view as its `model` property; the window classes take no ownership of them. This sets
 * the order at teardown: the windows go first, then the models.
 */
#include "app/dictation/dictation_library_windows.h"

#include "app/dictation/dictation_library.h"
#include "app/dictation/dictation_library_texts.h"
#include "app/shell/capture_shield.h"
#include "app/shell/window_first_frame.h"
#include "app/shell/window_frame_autosave.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>

namespace orbly {

// Without an engine the view makes its own and loads no QML: sizing and placement still run, while
// `model` and `spec.view` are ignored.
DictationLibraryWindow::DictationLibraryWindow(Spec spec, SettingsStore& settings, QQmlEngine* engine,
                                               QObject* model, QObject* parent)
    : QObject(parent), autosave_(std::make_unique<WindowFrameAutosave>(settings, spec.frameName)) {
    window_ = engine ? std::make_unique<QQuickView>(engine, nullptr) : std::make_unique<QQuickView>();
    QQuickView& view = *window_;
    view.setTitle(spec.title);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setMinimumSize(spec.minimumSize);
    view.resize(spec.contentSize);
    if (engine) {
        registerDictationLibraryQmlTypes();
        // Has to come before setSource(), which creates the root object with these values; set
        // later, they would miss the bindings evaluated during creation.
        view.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}});
        view.setSource(spec.view);
        for (const QQmlError& error : view.errors()) {
            viewErrors_ += error.toString() + QLatin1Char('\n');
        }
        // A failed load does not stop construction: the errors, one per line, are logged and kept
        // for viewErrors(), and the window can still be shown.
        if (!viewErrors_.isEmpty()) {
            qCWarning(lcDictation).noquote() << "Orbly: a dictation library view did not load:" << viewErrors_;
        }
    }
    // With no frame restored, the window is centred in the area left by panels and docks. A
    // 480x560 window in a 1920x1040 area at (0, 0) lands at (720, 240).
    if (!autosave_->restore(view)) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            view.setPosition(area.x() + (area.width() - view.width()) / 2, area.y() + (area.height() - view.height()) / 2);
        }
    }
    autosave_->attach(view);
}

DictationLibraryWindow::~DictationLibraryWindow() {
    window_.reset();
}

void DictationLibraryWindow::bringForward() {
    showWithFirstFrame(*window_);
    window_->raise();
    window_->requestActivate();
}

DictationLibraryWindows::DictationLibraryWindows(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {}

DictationLibraryWindows::~DictationLibraryWindows() {
    // The windows go before the models their views read.
    history_.reset();
    dictionary_.reset();
}

void DictationLibraryWindows::showHistoryWindow(std::optional<Uuid> correct) {
    // The request is stored before the window is built or raised, so a view made by this very call
    // can already find it in the library.
    if (correct) {
        env_.library.setCorrectionRequest(correct);
    }
    if (env_.startTrackingOtherApps) {
        env_.startTrackingOtherApps();
    }
    if (!history_) {
        DictationLibraryWindow::Spec spec{L10n::string(QStringLiteral("DictationLibrary"),
                                                       QStringLiteral("Dictation History")),
                                          historySize, historyMinimumSize, QString::fromLatin1(historyFrameName),
                                          QUrl(QStringLiteral("qrc:/Orbly/App/dictation/qml/DictationHistoryView.qml"))};
        // The model callback runs only here, when the window is made; later shows reuse both.
        // Without a callback the view gets a null `model`.
        history_ = std::make_unique<DictationLibraryWindow>(
            std::move(spec), env_.settings, env_.engine, env_.historyModel ? env_.historyModel() : nullptr);
    }
    if (env_.shield) {
        env_.shield->registerWindow(&history_->window());
    }
    history_->bringForward();
}

// Unlike the history window, this one neither starts the tracking of other apps nor registers with
// the shield.
void DictationLibraryWindows::showDictionaryWindow() {
    if (!dictionary_) {
        DictationLibraryWindow::Spec spec{
            L10n::string(QStringLiteral("DictationLibrary"), QStringLiteral("Personal Dictionary")), dictionarySize,
            dictionaryMinimumSize, QString::fromLatin1(dictionaryFrameName),
            QUrl(QStringLiteral("qrc:/Orbly/App/dictation/qml/PersonalDictionaryView.qml"))};
        dictionary_ = std::make_unique<DictationLibraryWindow>(
            std::move(spec), env_.settings, env_.engine, env_.dictionaryModel ? env_.dictionaryModel() : nullptr);
    }
    dictionary_->bringForward();
}

}  // namespace orbly

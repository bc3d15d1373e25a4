/*
 * Creates the set-up window lazily and shows the model's view in it. show builds the window on
 * first use, refreshes the model and then brings the window forward, while the model's
 * closeRequested signal only hides it. The model is held by reference, so it must outlive this
 * object.
 */
#include "app/dictation/dictation_setup_window.h"

#include "app/dictation/dictation_setup_flow.h"
#include "app/shell/window_first_frame.h"
#include "kit/foundation/log_categories.h"

#include <QGuiApplication>
#include <QQmlError>
#include <QQuickView>
#include <QScreen>

namespace orbly {

DictationSetupWindow::DictationSetupWindow(DictationSetupFlowModel& model, QQmlEngine* engine, QObject* parent)
    : QObject(parent), model_(model), engine_(engine) {
    connect(&model_, &DictationSetupFlowModel::closeRequested, this, [this] {
        // The model can ask to close before any show has made a window.
        if (window_) {
            window_->hide();
        }
    });
}

// Defined here because destroying the unique_ptr needs QQuickView's full type, which the header
// only forward-declares.
DictationSetupWindow::~DictationSetupWindow() = default;

void DictationSetupWindow::build() {
    window_ = engine_ ? std::make_unique<QQuickView>(engine_, nullptr) : std::make_unique<QQuickView>();
    QQuickView& view = *window_;
    view.setTitle(DictationSetupFlowModel::text(QStringLiteral("Set Up Dictation")));
    view.setFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The view's height follows its cards; the width is fixed.
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.resize(contentWidth, 360);
    if (engine_) {
        // Initial properties must be set before setSource, which creates the root object.
        view.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model_)}});
        view.setSource(QUrl(QString::fromLatin1(viewURL)));
        for (const QQmlError& error : view.errors()) {
            viewErrors_ += error.toString() + QLatin1Char('\n');
        }
        if (!viewErrors_.isEmpty()) {
            qCWarning(lcDictation).noquote() << "Orbly: the dictation set-up view did not load:" << viewErrors_;
        }
    }
    view.setMinimumWidth(contentWidth);
    view.setMaximumWidth(contentWidth);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // With an area 1920 wide starting at 0, x is (1920 - 420) / 2 = 750.
        view.setPosition(area.x() + (area.width() - view.width()) / 2, area.y() + (area.height() - view.height()) / 2);
    }
}

void DictationSetupWindow::show() {
    if (!window_) {
        build();
    }
    model_.refresh();
    showWithFirstFrame(*window_);
    window_->raise();
    window_->requestActivate();
}

}  // namespace orbly

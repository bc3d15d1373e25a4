/*
 * Builds the About view on the first show and keeps it, so later calls just centre it again and
 * bring it to the front. The model is made earlier, in the constructor, and the view's QML holds a
 * plain pointer to it.
 */
#include "app/help/about_window.h"

#include "app/help/about_view_model.h"
#include "app/shell/app_links.h"
#include "app/shell/window_first_frame.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>

namespace orbly {

AboutWindow::AboutWindow(QQmlEngine* engine, QVariantMap info)
    : engine_(engine),
      model_(std::make_unique<AboutViewModel>(QStringLiteral("Orbly"), QStringLiteral("Notch Utility"), std::move(info))) {
    model_->setLicenseURL(AppLinks::licenseURL(AppLinks::documentationFolder()));
}

AboutWindow::~AboutWindow() {
    // The QML must go while the model it points to still lives.
    view_.reset();
}

void AboutWindow::show() {
    if (!view_) {
        view_ = engine_ ? std::make_unique<QQuickView>(engine_, nullptr) : std::make_unique<QQuickView>();
        view_->setTitle(QStringLiteral("About Orbly"));
        view_->setObjectName(QStringLiteral("about"));
        view_->setFlags(Qt::Dialog);
        view_->setResizeMode(QQuickView::SizeViewToRootObject);
        // Must come before setSource, which creates the root object and applies these.
        view_->setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(model_.get())}});
        view_->setSource(QUrl(QStringLiteral("qrc:/Orbly/App/help/qml/CorvanaAboutView.qml")));
        // Null when the QML fails to load; the size is then left alone.
        if (QQuickItem* root = view_->rootObject()) {
            const int height = qCeil(root->implicitHeight());
            // Equal minimum and maximum fix the size; a content height of 412.3 gives 413.
            view_->setMinimumSize(QSize(kWidth, height));
            view_->setMaximumSize(QSize(kWidth, height));
            view_->resize(kWidth, height);
        }
    }
    if (QScreen* screen = view_->screen() ? view_->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        view_->setPosition(area.center() - QPoint(view_->width() / 2, view_->height() / 2));
    }
    showWithFirstFrame(*view_);
    view_->raise();
    view_->requestActivate();
}

}  // namespace orbly

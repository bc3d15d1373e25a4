/*
 * Turns QML into a live object tree and searches that tree by objectName. Both load functions end
 * in finish, which waits for the component, creates the root, gives a bare item a window and calls
 * settle. The find functions read the root and window that finish stored, so they return null
 * until a load has succeeded.
 */
#include "tests/support/qml_test_helper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

namespace orbly::test {

QmlFixture::QmlFixture() : engine_(std::make_unique<QQmlEngine>()) {}

// A window that is itself the root is deleted through root_, so window_ is deleted separately only
// when finish made it. The engine, a member, outlives both because members are destroyed after
// this body.
QmlFixture::~QmlFixture() {
    if (ownsWindow_) {
        delete window_;
    }
    delete root_;
}

bool QmlFixture::load(const QUrl& url, const QVariantMap& properties) {
    QQmlComponent component(engine_.get(), url);
    return finish(component, properties);
}

bool QmlFixture::loadData(const QByteArray& qml, const QVariantMap& properties) {
    QQmlComponent component(engine_.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/orbly-test/Inline.qml")));
    return finish(component, properties);
}

bool QmlFixture::finish(QQmlComponent& component, const QVariantMap& properties) {
    if (component.isLoading()) {
        QElapsedTimer timer;
        timer.start();
        // Turning the event loop lets a component that loads asynchronously make progress; after 5
        // seconds the isReady check below turns a stalled load into a failure.
        while (component.isLoading() && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    if (!component.isReady()) {
        errors_ = component.errorString();
        return false;
    }
    root_ = component.createWithInitialProperties(properties);
    if (!root_) {
        errors_ = component.errorString();
        return false;
    }
    if (auto* window = qobject_cast<QQuickWindow*>(root_)) {
        window_ = window;
    } else if (auto* item = qobject_cast<QQuickItem*>(root_)) {
        window_ = new QQuickWindow();
        ownsWindow_ = true;
        // Each dimension falls back on its own: an item of 640 by 0 gets a window of 640 by 300.
        const qreal width = item->width() > 0 ? item->width() : 400;
        const qreal height = item->height() > 0 ? item->height() : 300;
        window_->resize(int(width), int(height));
        // This sets only the visual parent, not the QObject parent, so deleting the window leaves
        // the item for the destructor to delete.
        item->setParentItem(window_->contentItem());
    }
    if (window_) {
        window_->show();
    }
    settle();
    return true;
}

namespace {

// Searches QObject children and visual children: items made by Repeaters and Loaders
// are only the latter.
QObject* findIn(QObject* object, const QString& objectName) {
    if (!object) {
        return nullptr;
    }
    if (object->objectName() == objectName) {
        return object;
    }
    for (QObject* child : object->children()) {
        if (QObject* found = findIn(child, objectName)) {
            return found;
        }
    }
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems()) {
            // A child whose QObject parent is this object was already searched by the loop above.
            if (child->parent() != object) {
                if (QObject* found = findIn(child, objectName)) {
                    return found;
                }
            }
        }
    }
    return nullptr;
}

}  // namespace

QObject* QmlFixture::find(const QString& objectName) const {
    if (QObject* found = findIn(root_, objectName)) {
        return found;
    }
    if (window_ && window_ != root_) {
        return findIn(window_->contentItem(), objectName);
    }
    // findIn follows visual children only from items, and a window is not an item, so the search
    // starts again at its content item.
    if (auto* window = qobject_cast<QQuickWindow*>(root_)) {
        return findIn(window->contentItem(), objectName);
    }
    return nullptr;
}

QQuickItem* QmlFixture::findItem(const QString& objectName) const {
    return qobject_cast<QQuickItem*>(find(objectName));
}

void QmlFixture::settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // The body runs before the time is checked, so even settle(0) processes events once.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < milliseconds);
    if (window_ && window_->isVisible()) {
        // The picture is dropped; grabbing is done to make the window render a frame now.
        window_->grabWindow();
    }
}

}  // namespace orbly::test

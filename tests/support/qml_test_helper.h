#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class QQuickItem;
class QQuickWindow;

namespace orbly::test {

// Loads one QML component offscreen and lets a test find its items by objectName.
class QmlFixture {
public:
    QmlFixture();
    ~QmlFixture();

    QQmlEngine& engine() { return *engine_; }

    // Creates the component at url with the given initial properties. A visual root
    // is put in an offscreen window and rendered once. Returns false and fills
    // errors() when the component does not load.
    bool load(const QUrl& url, const QVariantMap& properties = {});
    // Same, from QML source text (for small wrappers around a component).
    bool loadData(const QByteArray& qml, const QVariantMap& properties = {});

    QObject* root() const { return root_; }
    QQuickWindow* window() const { return window_; }
    QString errors() const { return errors_; }

    // The first object below the root (the root included) with this objectName.
    QObject* find(const QString& objectName) const;
    QQuickItem* findItem(const QString& objectName) const;

    // Lets bindings, animations and the renderer catch up.
    void settle(int milliseconds = 0);

private:
    bool finish(class QQmlComponent& component, const QVariantMap& properties);

    std::unique_ptr<QQmlEngine> engine_;
    QObject* root_ = nullptr;
    QQuickWindow* window_ = nullptr;
    bool ownsWindow_ = false;
    QString errors_;
};

}  // namespace orbly::test

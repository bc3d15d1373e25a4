#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

namespace orbly {

class ScreenshotPeekState;
class ShelfInteraction;

// What the peek's pebble asks of the surface it sits on: its interaction (drags), its
// tooltip "Drag to use <name>", and no jobs, selection or removal. One per card view.
class ScreenshotPeekPebble : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* interaction READ interaction CONSTANT)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(int jobsRevision READ jobsRevision CONSTANT)
public:
    ScreenshotPeekPebble(ScreenshotPeekState& state, QObject* parent = nullptr);

    // Owned by this object.
    void setInteraction(ShelfInteraction* interaction);
    QObject* interaction() const;
    int count() const { return 1; }
    int jobsRevision() const { return 0; }

    Q_INVOKABLE QObject* job(const QUuid&) const { return nullptr; }
    Q_INVOKABLE QString helpText(const QUuid& id) const;
    Q_INVOKABLE QString accessibilityValue(const QUuid&) const { return {}; }
    Q_INVOKABLE void activate(const QUuid&) {}
    Q_INVOKABLE void preview(const QUuid&) {}
    Q_INVOKABLE void removeItem(const QUuid&) {}
    Q_INVOKABLE void openItem(const QUuid&) {}

private:
    ScreenshotPeekState& state_;
    QPointer<ShelfInteraction> interaction_;
};

}  // namespace orbly

#pragma once

#include "kit/foundation/uuid.h"
#include "kit/shelf/drop_target.h"
#include "platform/feedback/haptic_performer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace orbly {

class AppShelfStore;
class NotchViewModel;
class SettingsStore;
class ShelfActionColumnModel;
class ShelfActionRunner;
class ShelfInteraction;
class ShelfItemsModel;
class ShelfJob;

// The Shelf tab's decisions: the jar's items, which side column shows, each pebble's
// selected and focused look, the shelf focus kept in step with the selection both ways, the
// arrival ripple, drops on the jar and on the wells. One per view. Main thread only.
class ShelfTabModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* items READ itemsObject CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY shelfChanged)
    Q_PROPERTY(QObject* interaction READ interactionObject CONSTANT)
    Q_PROPERTY(QObject* column READ columnObject CONSTANT)
    Q_PROPERTY(QVariantList visibleTargets READ visibleTargetsList NOTIFY targetsChanged)
    Q_PROPERTY(bool wellsShowing READ wellsShowing NOTIFY targetsChanged)
    Q_PROPERTY(bool jarTargeted READ jarTargeted WRITE setJarTargeted NOTIFY jarTargetedChanged)
    Q_PROPERTY(double jarOutlineOpacity READ jarOutlineOpacity NOTIFY jarLookChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(int ripple READ ripple NOTIFY rippleChanged)
    // Grows with each selection or shelf-focus change (the pebbles' looks read it).
    Q_PROPERTY(int selectionRevision READ selectionRevision NOTIFY selectionChanged)
    Q_PROPERTY(QUuid focus READ focus NOTIFY focusChanged)
    // Grows with each change of the running jobs.
    Q_PROPERTY(int jobsRevision READ jobsRevision NOTIFY jobsChanged)

public:
    struct Environment {
        AppShelfStore* store = nullptr;
        ShelfActionRunner* runner = nullptr;
        // The notch's view model: its shelf focus.
        NotchViewModel* notch = nullptr;
        // "shelfDropTargets"; none: the standard list.
        SettingsStore* settings = nullptr;
        // Whether the desktop can send files to a nearby device (never, here).
        bool airDropAvailable = false;
        // The shell's haptics when unset.
        std::function<void(platform::HapticPattern)> haptic{};
        // The surface's interaction; the tab owns it.
        std::function<ShelfInteraction*(QObject* owner)> makeInteraction{};
        // The quick-actions column's clock (the undo window) and its desktop bell.
        std::function<double()> now{};
    };

    explicit ShelfTabModel(Environment environment, QObject* parent = nullptr);
    ~ShelfTabModel() override;

    ShelfItemsModel& items() const { return *items_; }
    QObject* itemsObject() const;
    int count() const;
    ShelfInteraction* interaction() const { return interaction_.data(); }
    QObject* interactionObject() const;
    ShelfActionColumnModel& column() const { return *column_; }
    QObject* columnObject() const;

    // The wells while files are dragged: the stored list's enabled targets, at most four.
    QList<DropTarget> visibleTargets() const;
    QVariantList visibleTargetsList() const;
    bool wellsShowing() const { return !visibleTargets().isEmpty(); }

    bool jarTargeted() const { return jarTargeted_; }
    // Mirrors into the store's zone "jar".
    void setJarTargeted(bool targeted);
    // The accent ring on the jar: only while the wells show and a drag is over it.
    double jarOutlineOpacity() const;

    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool value);
    int ripple() const { return ripple_; }
    int selectionRevision() const { return selectionRevision_; }
    int jobsRevision() const { return jobsRevision_; }
    QUuid focus() const;

    // The item's row in the strip; -1 when it is not on the shelf.
    Q_INVOKABLE int indexOf(const QUuid& id) const;
    Q_INVOKABLE bool isSelected(const QUuid& id) const;
    Q_INVOKABLE bool isFocused(const QUuid& id) const;
    // The newest job on the item, or none.
    Q_INVOKABLE QObject* job(const QUuid& id) const;
    Q_INVOKABLE QString helpText(const QUuid& id) const;
    Q_INVOKABLE QString accessibilityValue(const QUuid& id) const;
    // Accessibility actions of a pebble.
    Q_INVOKABLE void activate(const QUuid& id);
    Q_INVOKABLE void preview(const QUuid& id);
    Q_INVOKABLE void removeItem(const QUuid& id);
    Q_INVOKABLE void openItem(const QUuid& id);

    // A drop on the jar: the level-change haptic, then the store's answer.
    Q_INVOKABLE bool acceptDroppedData(const QStringList& formats, const QVariantList& bytes);
    // A tap on the strip's empty space: nothing selected, the shelf keys kept.
    Q_INVOKABLE void backgroundTap();
    // The view leaves: no stale zone and no marker.
    Q_INVOKABLE void disappear();
    // A well a drag is over, and files dropped on it (the anchor places its menus); false
    // when nothing was taken.
    Q_INVOKABLE void setWellTargeted(const QString& targetID, bool targeted);
    Q_INVOKABLE bool dropOnWell(const QString& targetID, const QList<QUrl>& urls, QQuickItem* anchor);
    // The home folder pebbles' help texts shorten to "~"; the user's when unset.
    void setHome(const QString& home) { home_ = home; }

    // The view's focus sync and selection follow.
    void syncFocus();
    void followSelection();

Q_SIGNALS:
    void shelfChanged();
    void targetsChanged();
    void jarTargetedChanged();
    void jarLookChanged();
    void reduceMotionChanged();
    void rippleChanged();
    void selectionChanged();
    void focusChanged();
    void jobsChanged();

private:
    void haptic(platform::HapticPattern pattern) const;
    // The stored drop-target list, or the standard one.
    DropTargetList storedList() const;
    std::optional<Uuid> known(const QUuid& id) const;

    Environment env_;
    QPointer<AppShelfStore> store_;
    QPointer<ShelfActionRunner> runner_;
    QPointer<NotchViewModel> notch_;
    std::unique_ptr<ShelfItemsModel> items_;
    std::unique_ptr<ShelfActionColumnModel> column_;
    QPointer<ShelfInteraction> interaction_;
    QString home_;
    bool jarTargeted_ = false;
    bool reduceMotion_ = false;
    int ripple_ = 0;
    int selectionRevision_ = 0;
    int jobsRevision_ = 0;
    std::optional<Uuid> lastFocus_;
    QList<QString> wellsTargeted_;
};

}  // namespace orbly

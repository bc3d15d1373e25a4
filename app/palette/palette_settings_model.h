#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace orbly {

class AppShortcutRunner;
class SettingsStore;

// The palette's settings section: the double-Control switch with its warning while the
// display offers no keyboard recording, and the pinned shortcuts (at most 8, stored as
// names joined by line feeds). Expanding the list lists the shortcuts again. Main thread only.
class PaletteSettingsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool doubleControl READ doubleControl WRITE setDoubleControl NOTIFY changed)
    Q_PROPERTY(bool hasAccess READ hasAccess NOTIFY changed)
    Q_PROPERTY(bool showsAccessWarning READ showsAccessWarning NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY changed)
    Q_PROPERTY(QStringList names READ names NOTIFY changed)
    Q_PROPERTY(QStringList pinned READ pinned NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    // "Loading", "names" or "empty": what the expanded list shows.
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString pinnedSummary READ pinnedSummary NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
public:
    static inline const QString doubleControlKey = QStringLiteral("orbly.doubleControlOpens");

    // `permissions` is the app's permission centre (its `statuses` map); null: no access.
    PaletteSettingsModel(SettingsStore& settings, AppShortcutRunner& runner, QObject* permissions,
                         QObject* parent = nullptr);

    bool doubleControl() const;
    void setDoubleControl(bool on);
    bool hasAccess() const;
    bool showsAccessWarning() const { return doubleControl() && !hasAccess(); }
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    QStringList names() const;
    QStringList pinned() const;
    bool isLoading() const;
    QString listState() const;
    QString pinnedSummary() const;
    QString emptyText() const;

    Q_INVOKABLE bool isPinned(const QString& name) const { return pinned().contains(name); }
    // Off and eight pinned: the switch cannot be turned on.
    Q_INVOKABLE bool canToggle(const QString& name) const;
    Q_INVOKABLE void toggle(const QString& name);

Q_SIGNALS:
    void changed();

private:
    SettingsStore& settings_;
    AppShortcutRunner& runner_;
    QPointer<QObject> permissions_;
    bool expanded_ = false;
};

}  // namespace orbly

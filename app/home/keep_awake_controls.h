#pragma once

#include "app/home/keep_awake_service.h"
#include "kit/notch/keep_awake.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>

#include <functional>
#include <vector>

class QMenu;

namespace orbly {

// The keep-awake menu: the header button's context menu and the tray's "Keep Awake"
// submenu.
namespace KeepAwakeMenuItems {

struct Entry {
    enum class Kind { toggle, button, divider };
    Kind kind = Kind::button;
    // A duration's raw value, "turnOff" or "tamblin"; empty for the divider.
    QString id;
    QString title;
    bool checked = false;
    bool operator==(const Entry&) const = default;
};

// One toggle per duration, "Turn Off" while on, then a divider and "Open in Tamblin…"
// when Tamblin is installed.
std::vector<Entry> entries(const AppKeepAwakeService& service);
// What choosing an entry does; `checked` is the toggle's new state.
void choose(AppKeepAwakeService& service, const QString& id, bool checked);
// Adds the entries to the menu as actions (the toggles checkable).
void fill(QMenu& menu, AppKeepAwakeService& service);

}  // namespace KeepAwakeMenuItems

// What the header button and the ear glyph show of a keep-awake service, and the
// button's action and context menu. The service is the shared one unless a test sets
// another; without one the controls are absent.
class KeepAwakeControls : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject* service READ serviceObject WRITE setServiceObject NOTIFY changed)
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool isOn READ isOn NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QString helpText READ helpText NOTIFY changed)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel CONSTANT)
    Q_PROPERTY(QString accessibilityValue READ accessibilityValue NOTIFY changed)
    Q_PROPERTY(QString glyphLabel READ glyphLabel CONSTANT)
    // The dim foreground's opacity, following the system's contrast setting.
    Q_PROPERTY(double dimOpacity READ dimOpacity NOTIFY changed)
public:
    // Shows a filled context menu; tests replace it (default: pops the menu up at the point).
    using MenuPresenter = std::function<void(QMenu& menu, QPointF globalPosition)>;

    static QString symbol(bool isOn);
    static QString helpText(bool isOn);

    explicit KeepAwakeControls(QObject* parent = nullptr);

    // Made by a view without a service: shows its app's, as its engine knows it.
    void classBegin() override {}
    void componentComplete() override;

    QObject* serviceObject() const;
    void setServiceObject(QObject* object);
    bool available() const { return service_ != nullptr; }
    bool isOn() const;
    QString symbol() const { return symbol(isOn()); }
    QString helpText() const { return helpText(isOn()); }
    static QString accessibilityLabel();
    QString accessibilityValue() const;
    static QString glyphLabel();
    double dimOpacity() const;
    // The ears' combined label with the glyph's while it shows.
    Q_INVOKABLE QString withGlyphLabel(const QString& label) const;

    // The header button: off when on, else on indefinitely.
    Q_INVOKABLE void press();
    Q_INVOKABLE void showMenu(QPointF globalPosition);
    static void setMenuPresenter(MenuPresenter presenter);

Q_SIGNALS:
    void changed();

private:
    void follow(AppKeepAwakeService* service);

    QPointer<AppKeepAwakeService> service_;
    QMetaObject::Connection stateConnection_;
    QMetaObject::Connection destroyedConnection_;
};

}  // namespace orbly

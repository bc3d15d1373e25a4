#pragma once

#include <QIcon>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace corvana {

// The application's icon, drawn smoothly at the item's size: the window icon when the app
// set one, else the icon theme's icon named like the desktop entry.
class CorvanaOnboardingAppIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasIcon READ hasIcon CONSTANT)
public:
    explicit CorvanaOnboardingAppIcon(QQuickItem* parent = nullptr);

    static QIcon applicationIcon();
    bool hasIcon() const { return !applicationIcon().isNull(); }
    void paint(QPainter* painter) override;
};

}  // namespace corvana

#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace corvana {

// Where the pointer is now, asked of the display server. A hover that an item's last
// pointer event set stays on while the item moves away under a still pointer (a panel
// that grows under it); what must show only while the pointer is on an item asks here.
class CorvanaPointer : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CorvanaPointer)
    QML_SINGLETON
public:
    using QObject::QObject;

    // Whether the pointer is inside the item, which is visible in a visible window.
    Q_INVOKABLE bool isOver(QQuickItem* item) const;
};

}  // namespace corvana

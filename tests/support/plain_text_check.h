#pragma once

#include <QCursor>
#include <QMetaObject>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>

// Outside text fed with markup must show literally wherever a view puts it: in its text
// items and in the app's tooltip (CorvanaToolTip), never in the stock ToolTip, whose label
// reads markup.
namespace orbly::test {

struct PlainTextReport {
    int texts = 0;     // text items that hold the marker, all plain text
    int toolTips = 0;  // the app's tooltips that hold it, opened and read
    QStringList faults;
};

namespace detail {

inline bool inherits(const QObject* object, const char* className) {
    for (const QMetaObject* m = object->metaObject(); m; m = m->superClass()) {
        if (qstrcmp(m->className(), className) == 0) {
            return true;
        }
    }
    return false;
}

inline QString describe(const QObject* object) {
    return QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ') + object->objectName();
}

inline void collect(QObject* object, QList<QObject*>& found, QSet<QObject*>& seen) {
    if (!object || seen.contains(object)) {
        return;
    }
    seen.insert(object);
    found.append(object);
    for (QObject* child : object->children()) {
        collect(child, found, seen);
    }
    if (auto* item = qobject_cast<QQuickItem*>(object)) {
        for (QQuickItem* child : item->childItems()) {
            collect(child, found, seen);
        }
    }
}

}  // namespace detail

// Walks everything below root (items and their other children). Each of the app's tooltips
// whose text holds the marker is opened at once, with the pointer on its owner (it opens only
// there), and its label read, then closed again.
inline PlainTextReport checkPlainText(QObject* root, const QString& marker) {
    PlainTextReport report;
    QList<QObject*> objects;
    QSet<QObject*> seen;
    detail::collect(root, objects, seen);
    for (QObject* object : std::as_const(objects)) {
        const QString text = object->property("text").toString();
        if (!text.contains(marker)) {
            continue;
        }
        const QString className = QString::fromLatin1(object->metaObject()->className());
        if (className.startsWith(QLatin1String("CorvanaToolTip"))) {
            object->setProperty("delay", 0);
            if (auto* owner = object->property("owner").value<QQuickItem*>()) {
                QCursor::setPos(owner->mapToGlobal(QPointF(owner->width() / 2, owner->height() / 2)).toPoint());
            }
            object->setProperty("shown", true);
            QQuickItem* label = nullptr;
            (void)QTest::qWaitFor([&] {
                label = object->property("label").value<QQuickItem*>();
                return label && label->window() && label->window()->isVisible();
            });
            if (!label) {
                report.faults.append(QStringLiteral("tooltip did not open: ") + text);
            } else if (label->property("textFormat").toInt() != int(Qt::PlainText) ||
                       !label->property("text").toString().contains(marker)) {
                report.faults.append(QStringLiteral("tooltip label reads markup: ") + text);
            } else {
                ++report.toolTips;
            }
            object->setProperty("shown", false);
        } else if (detail::inherits(object, "QQuickToolTipAttached") || detail::inherits(object, "QQuickPopup")) {
            report.faults.append(QStringLiteral("stock tooltip: ") + text);
        } else if (object->metaObject()->indexOfProperty("textFormat") >= 0) {
            if (object->property("textFormat").toInt() != int(Qt::PlainText)) {
                report.faults.append(detail::describe(object) + QStringLiteral(" reads markup: ") + text);
            } else {
                ++report.texts;
            }
        }
    }
    return report;
}

}  // namespace orbly::test

/*
 * Builds Help menu entries from the app's links and opens the chosen one, with each URL carried as
 * its action's data.
 */
#include "corvana/ui/corvana_help_menu.h"

#include "corvana/ui/corvana_links.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>
#include <QVariant>

namespace corvana::CorvanaHelpMenu {

void open(const QVariant& represented) {
    if (represented.typeId() != QMetaType::QUrl) {
        return;
    }
    QDesktopServices::openUrl(represented.toUrl());
}

void addItems(QMenu& menu) {
    const CorvanaAppIdentity& identity = CorvanaAppIdentity::shared();
    for (const CorvanaHelpLink& link : CorvanaHelpLink::all(identity.appID(), identity.appName())) {
        if (link.startsSection) {
            menu.addSeparator();
        }
        QAction* item = menu.addAction(link.title);
        item->setData(link.url);
        // The action is both sender and context, so the connection ends with it and the captured
        // pointer is valid whenever the lambda runs.
        QObject::connect(item, &QAction::triggered, item, [item] { open(item->data()); });
    }
}

}  // namespace corvana::CorvanaHelpMenu

#include "app/shell/menu_bar_item.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace orbly {
namespace {

// A strip with a notch hanging from its top edge, drawn so the item needs no icon theme.
QIcon notchIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(6, 12, 52, 40), 8, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(20, 12, 24, 12), 4, 4);
    return QIcon(pixmap);
}

}  // namespace

MenuBarItem::MenuBarItem(QObject* parent) : QObject(parent) {
    menu_ = new QMenu();
    quit_ = menu_->addAction(QStringLiteral("Quit Orbly"));
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit_, &QAction::triggered, qApp, &QCoreApplication::quit);

    tray_ = new QSystemTrayIcon(notchIcon(), this);
    tray_->setToolTip(QStringLiteral("Orbly"));
    tray_->setContextMenu(menu_);
    tray_->show();
}

MenuBarItem::~MenuBarItem() {
    delete menu_;
}

}  // namespace orbly

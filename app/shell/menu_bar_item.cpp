/*
 * Builds the app's menu once and keeps its changing parts current through refresh(), which runs at
 * construction, as the menu opens and when the updater reports a change. The tray icon is made
 * separately, at once or when the host becomes available, and takes its picture and tooltip from
 * the same updater state. Entries without a callback are disabled, while the update and welcome
 * entries are hidden when they have nothing to offer.
 */
#include "app/shell/menu_bar_item.h"

#include "corvana/ui/corvana_help_menu.h"
#include "corvana/ui/symbol_catalogue.h"
#include "corvana/updates/corvana_updater.h"
#include "corvana/updates/update_badge.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "platform/panel/tray_host.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace orbly {
namespace {

const QString menuBarSymbol = QStringLiteral("rectangle.topthird.inset.filled");
// The app's icon as installed in the icon theme (hicolor), named like its desktop entry.
const QString installedIconName = QStringLiteral("app.corvana.orbly");
// The height the tray shows the icon at, for the update dot's size.
constexpr qreal kTrayIconPoints = 22;

// The menu-bar symbol from the symbol font; a drawn strip with a notch where the font
// is missing.
QIcon menuBarIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto glyph = corvana::SymbolCatalogue::glyph(menuBarSymbol);
    // Both the glyph and its font family must be there; a glyph drawn in a substitute font could
    // come out as an empty box.
    if (glyph && QFontDatabase::families().contains(QLatin1String(corvana::SymbolCatalogue::fontFamily))) {
        QFont font(QLatin1String(corvana::SymbolCatalogue::fontFamily));
        font.setPixelSize(60);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, *glyph);
    } else {
        painter.setPen(QPen(Qt::white, 5));
        // The strip spans x 6 to 58 and the notch x 20 to 44, so both are centred on 32, the
        // middle of the 64-pixel picture. They share the top edge at y 12.
        painter.drawRoundedRect(QRectF(6, 12, 52, 40), 8, 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(20, 12, 24, 12), 4, 4);
    }
    return QIcon(pixmap);
}

QAction* addEntry(QMenu* menu, const QString& text, const std::function<void()>& action) {
    QAction* entry = menu->addAction(text);
    // Decided once, from the callback given at construction; the entry holds its own copy, so
    // changing actions_ later does not reach it.
    entry->setEnabled(static_cast<bool>(action));
    if (action) {
        QObject::connect(entry, &QAction::triggered, entry, [action] { action(); });
    }
    return entry;
}

}  // namespace

MenuBarItem::MenuBarItem(MenuBarActions actions, platform::TrayHost* host, QObject* parent)
    : QObject(parent), actions_(std::move(actions)) {
    // Must come before the Quit entry is added, since addEntry copies the callback and would
    // disable the entry for an empty one.
    if (!actions_.quit) {
        actions_.quit = [] { QCoreApplication::quit(); };
    }
    menu_ = new QMenu();
    // Added without text to hold the first place in the menu; refresh() sets the title and shows
    // or hides it together with the separator below.
    updateAvailable_ = menu_->addAction(QString());
    connect(updateAvailable_, &QAction::triggered, this, [this] {
        if (actions_.updater) {
            actions_.updater->checkForUpdates();
        }
    });
    updateSeparator_ = menu_->addSeparator();
    about_ = addEntry(menu_, L10n::string(QStringLiteral("About Orbly")), actions_.showAbout);
    checkForUpdates_ = addEntry(menu_, L10n::string(QStringLiteral("Check for Updates…")), actions_.checkForUpdates);
    menu_->addSeparator();

    keepAwakeMenu_ = new QMenu(L10n::string(QStringLiteral("Keep Awake")), menu_);
    keepAwake_ = menu_->addMenu(keepAwakeMenu_);
    keepAwake_->setEnabled(static_cast<bool>(actions_.fillKeepAwakeMenu));
    if (actions_.fillKeepAwakeMenu) {
        connect(keepAwakeMenu_, &QMenu::aboutToShow, this, [this] {
            // Emptied before each filling, or the entries of earlier openings would pile up.
            keepAwakeMenu_->clear();
            actions_.fillKeepAwakeMenu(*keepAwakeMenu_);
        });
    }
    menu_->addSeparator();

    settings_ = addEntry(menu_, L10n::string(QStringLiteral("Settings…")), actions_.showSettings);
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu_->addSeparator();

    helpMenu_ = new QMenu(L10n::string(QStringLiteral("Help")), menu_);
    help_ = menu_->addMenu(helpMenu_);
    welcome_ = helpMenu_->addAction(L10n::string(QStringLiteral("Welcome to Orbly")));
    // Looks the callback up when clicked, so one given later through setPresentOnboarding() works
    // without a new connection.
    connect(welcome_, &QAction::triggered, this, [this] {
        if (actions_.presentOnboarding) {
            actions_.presentOnboarding();
        }
    });
    welcomeSeparator_ = helpMenu_->addSeparator();
    corvana::CorvanaHelpMenu::addItems(*helpMenu_);
    // Passes the stored callback back in to set the entry's first visibility; the welcome entry
    // and its separator must exist by now.
    setPresentOnboarding(actions_.presentOnboarding);
    menu_->addSeparator();

    quit_ = addEntry(menu_, L10n::string(QStringLiteral("Quit Orbly")), actions_.quit);
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // canCheckForUpdates is a plain callback that announces no change, so its answer is asked for
    // again each time the menu opens.
    connect(menu_, &QMenu::aboutToShow, this, &MenuBarItem::refresh);
    if (actions_.updater) {
        connect(actions_.updater, &corvana::CorvanaUpdater::pendingUpdateVersionChanged, this, &MenuBarItem::refresh);
        connect(actions_.updater, &corvana::CorvanaUpdater::canCheckForUpdatesChanged, this, &MenuBarItem::refresh);
    }
    // Settles the menu's state before any icon exists; the tray part of refresh() is skipped while
    // tray_ is null.
    refresh();

    if (!host) {
        makeTrayIcon();
        return;
    }
    // Connected before start(), so a host that reports itself during the start is not missed. The
    // check after start() covers one that is available without a signal, and makeTrayIcon()
    // ignores the second request if both happen.
    connect(host, &platform::TrayHost::availableChanged, this, [this](bool available) {
        if (available) {
            makeTrayIcon();
        }
    });
    host->start();
    if (host->isAvailable()) {
        makeTrayIcon();
    }
}

void MenuBarItem::makeTrayIcon() {
    // One icon serves for the life of this object, also when the host reports itself available
    // again.
    if (tray_) {
        return;
    }
    qCDebug(lcApp) << "tray item shown";
    // A theme icon makes the tray item publish its name, which tray hosts look up in their
    // own theme; the drawn picture is the fallback where the icon is not installed.
    tray_ = new QSystemTrayIcon(currentIcon(), this);
    tray_->setToolTip(currentToolTip());
    tray_->setContextMenu(menu_);
    tray_->show();
}

MenuBarItem::~MenuBarItem() {
    // The menu has no parent and a QSystemTrayIcon does not own its context menu, so it is deleted
    // here. The submenus are its children and go with it.
    delete menu_;
}

bool MenuBarItem::updatePending() const {
    return actions_.updater && actions_.updater->pendingUpdateVersion().has_value();
}

QIcon MenuBarItem::currentIcon() const {
    if (!updatePending()) {
        return QIcon::fromTheme(installedIconName, menuBarIcon());
    }
    // The drawn symbol with the dot in its own colour, as one tinted picture; no theme name,
    // so the tray shows these pixels.
    const QImage base = menuBarIcon().pixmap(64, 64).toImage();
    return QIcon(QPixmap::fromImage(corvana::CorvanaUpdateBadge::badged(base, kTrayIconPoints, Qt::white)));
}

QString MenuBarItem::currentToolTip() const {
    return updatePending() ? QStringLiteral("Orbly, update available") : QStringLiteral("Orbly");
}

void MenuBarItem::setPresentOnboarding(std::function<void()> present) {
    actions_.presentOnboarding = std::move(present);
    // Without the welcome window the submenu holds the links alone.
    const bool shown = static_cast<bool>(actions_.presentOnboarding);
    welcome_->setEnabled(shown);
    welcome_->setVisible(shown);
    welcomeSeparator_->setVisible(shown);
}

void MenuBarItem::refresh() {
    // The order matters: calling an empty std::function throws, so canCheckForUpdates is tested
    // before it is called. The entry is enabled only with a callback to run and a yes from the
    // other.
    checkForUpdates_->setEnabled(actions_.checkForUpdates && actions_.canCheckForUpdates &&
                                 actions_.canCheckForUpdates());
    // Without an updater, or without a title from it, the entry and its separator are both hidden
    // and the menu begins with About.
    const auto title = actions_.updater ? actions_.updater->updateMenuTitle() : std::nullopt;
    updateAvailable_->setText(title.value_or(QString()));
    updateAvailable_->setVisible(title.has_value());
    updateSeparator_->setVisible(title.has_value());
    // An update that arrives before the icon is made is not lost, because makeTrayIcon() reads the
    // state itself.
    if (tray_) {
        tray_->setIcon(currentIcon());
        tray_->setToolTip(currentToolTip());
    }
}

}  // namespace orbly

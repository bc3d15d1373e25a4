// The Convert menu, the share picker and the folder chooser of the action runner.
#include "app/shelf/shelf_action_runner.h"
#include "corvana/ui/symbol_catalogue.h"
#include "kit/foundation/l10n.h"
#include "kit/shelf/shelf_path.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QQuickItem>

namespace orbly {

namespace {

// A system symbol drawn from the symbol font; no icon where the font or the symbol is missing.
QIcon symbolIcon(const QString& name, const QColor& colour) {
    // Both the glyph and the installed font family are checked, because Qt quietly substitutes
    // another font for a missing family and would draw the wrong shape.
    const auto glyph = corvana::SymbolCatalogue::glyph(name);
    if (!glyph || !QFontDatabase::families().contains(QLatin1String(corvana::SymbolCatalogue::fontFamily))) {
        return {};
    }
    // A new pixmap holds undefined pixels, so it is cleared before drawing. A 28 pixel font in a
    // 32 pixel square leaves about 2 pixels free on each side.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QLatin1String(corvana::SymbolCatalogue::fontFamily));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, *glyph);
    return QIcon(pixmap);
}

std::optional<QString> runFolderDialog(const QString& message) {
    // Qt's own dialog, so the prompt and the message show as given.
    QFileDialog dialog(nullptr, message);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, L10n::string(QStringLiteral("Move")));
    dialog.setLabelText(QFileDialog::LookIn, message);
    // Modality takes effect only when a window is shown, so it is set before show(). Showing ahead
    // of exec() lets raise() and activateWindow() act on a visible window; exec() then runs a
    // nested event loop until the user answers.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front();
}

}  // namespace

void ShelfActionRunner::showConvertMenu(const QList<QUrl>& urls, QQuickItem* anchor) {
    QList<ShelfActionPlanner::Entry> entries;
    for (const QUrl& url : urls) {
        // The planner gets standardized paths and whether each one is a folder; a path that does
        // not exist counts as not a folder.
        const QString path = ShelfPath::standardizedPath(url);
        entries.append({path, QFileInfo(path).isDir()});
    }
    QList<ShelfAction> actions = ShelfActionPlanner::commonActions(entries);
    actions.removeIf([](ShelfAction a) { return a == ShelfAction::zip; });
    // The view only proves that there is a window to work from. The menu itself opens at the mouse
    // pointer, not at the anchor.
    QQuickItem* view = anchor ? anchor : env_.panelView();
    if (actions.isEmpty() || !view || !view->window()) {
        env_.beep();
        showToast(L10n::string(QStringLiteral("No conversions for these files")), false);
        return;
    }

    // The menu has no parent, so two connections own its end: it goes after it hides, or with the
    // runner if it never gets that far.
    auto* menu = new QMenu(L10n::string(QStringLiteral("Convert")));
    connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
    // One file gives its name, as in "Convert a.png"; three give "Convert 3 Files". The header is
    // a disabled item, so it cannot be chosen.
    const QString header = urls.size() == 1
                               ? L10n::string(QStringLiteral("Convert ")) + QFileInfo(entries.front().path).fileName()
                               : L10n::format(QStringLiteral("Convert %lld Files"), {static_cast<qlonglong>(urls.size())});
    menu->addAction(header)->setEnabled(false);
    QPointer<ShelfActionRunner> self(this);
    const QColor colour = menu->palette().color(QPalette::Text);
    for (const ShelfAction action : actions) {
        QAction* item = menu->addAction(symbolIcon(ShelfActions::symbolName(action), colour), ShelfActions::title(action));
        // The URLs are captured by value, since the choice comes long after this method has
        // returned.
        connect(item, &QAction::triggered, this, [self, action, urls] {
            if (self) {
                self->run(action, urls);
            }
        });
    }
    watchMenu(*menu);
    // deleteLater waits for the event loop, so the menu and its items still exist while the
    // triggered signal of a chosen item is delivered.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);

    // The pointer's position is taken now, as the mouse may have moved by the time the queued call
    // runs.
    const QPoint at = QCursor::pos();
    QPointer<QMenu> weakMenu(menu);
    // The menu opens one event loop turn later, after the caller's event handler has finished.
    // Runner and menu may both be gone by then, hence the two weak pointers.
    QMetaObject::invokeMethod(
        this,
        [self, weakMenu, at] {
            if (!self || !weakMenu) {
                return;
            }
            if (self->env_.popMenu) {
                self->env_.popMenu(*weakMenu, at);
            } else {
                weakMenu->popup(at);
            }
        },
        Qt::QueuedConnection);
}

// Holds the "menu" pin from just before the menu shows until one turn after it hides. The lambdas
// use only the runner, so the menu may be deleted in between.
void ShelfActionRunner::watchMenu(QMenu& menu) {
    QPointer<ShelfActionRunner> self(this);
    connect(&menu, &QMenu::aboutToShow, this, [self] {
        if (self) {
            self->setPin(QStringLiteral("menu"), true);
        }
    });
    // One turn later, so a chosen item's work starts while the panel is still held open.
    connect(&menu, &QMenu::aboutToHide, this, [self] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self) {
                    self->setPin(QStringLiteral("menu"), false);
                }
            },
            Qt::QueuedConnection);
    });
}

void ShelfActionRunner::showSharePicker(const QList<QUrl>& urls, QQuickItem* anchor) {
    // The desktop has no share picker: whether or not an anchor and existing files were
    // given, the answer is the one for nothing to share.
    Q_UNUSED(urls);
    Q_UNUSED(anchor);
    env_.beep();
}

void ShelfActionRunner::chooseFolderAndMove(const QList<QUrl>& urls) {
    // The pin is set at once rather than in the queued call, so there is no gap before the dialog
    // appears.
    setPin(QStringLiteral("openPanel"), true);
    QPointer<ShelfActionRunner> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, urls] {
            if (!self) {
                return;
            }
            const QString message =
                urls.size() == 1
                    ? L10n::format(QStringLiteral("Move %@ to:"), {QFileInfo(ShelfPath::standardizedPath(urls.front())).fileName()})
                    : L10n::format(QStringLiteral("Move %lld items to:"), {static_cast<qlonglong>(urls.size())});
            // The function is copied out of the runner, because the dialog can run an event loop
            // in which the runner is destroyed. For the same reason self is checked again
            // afterwards, before any member is touched.
            const auto choose = self->env_.chooseFolder;
            const std::optional<QString> folder = choose ? choose(message) : runFolderDialog(message);
            if (!self) {
                return;
            }
            // The pin is released before the answer is looked at, so a cancelled dialog lets go of
            // it too.
            self->setPin(QStringLiteral("openPanel"), false);
            if (!folder || folder->isEmpty()) {
                return;
            }
            const QString path = ShelfPath::standardized(*folder);
            // A path such as "/" has no last component, so the whole path serves as the name.
            QString name = QFileInfo(path).fileName();
            if (name.isEmpty()) {
                name = path;
            }
            self->transfer(urls, path, false, name);
        },
        Qt::QueuedConnection);
}

}  // namespace orbly

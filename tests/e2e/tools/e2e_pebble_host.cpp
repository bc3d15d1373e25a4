// A strip of pebbles over a real shelf store: one pebble (80 × 80 at 100 + 80 × i, 100)
// per file given, a key catcher, the shelf's interaction with a preview window. Prints
// "ready" once the X server shows it and "shelf: " with the items' names (comma-joined) at each change.
#include "app/shelf/pebble_mouse_area.h"
#include "app/shelf/shelf_action_runner.h"
#include "app/shelf/shelf_interaction.h"
#include "app/shelf/shelf_key_catcher.h"
#include "app/shelf/shelf_preview_panel.h"
#include "app/shelf/shelf_store.h"

#include <QApplication>
#include <QDir>
#include <QQuickWindow>
#include <QUrl>

#include <cstdio>

#include "mapped_on_server.h"

using namespace orbly;

namespace {

void printShelf(const AppShelfStore& store) {
    QStringList names;
    for (const ShelfItem& item : store.shelf().items()) {
        names.append(item.name());
    }
    std::printf("shelf: %s\n", names.join(QLatin1Char(',')).toLocal8Bit().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    AppShelfStore::Environment shelf;
    shelf.dataFolder = QDir(qEnvironmentVariable("XDG_DATA_HOME")).absolutePath().toStdString();
    shelf.persistence = ShelfPersistence{shelf.dataFolder / "Orbly" / "shelf.json"};
    AppShelfStore store(std::move(shelf));
    ShelfActionRunner::Environment running;
    running.store = &store;
    running.outputFolder = store.outputFolder();
    ShelfActionRunner runner(std::move(running));
    ShelfPreviewPanel preview;
    ShelfInteraction::Environment interacting;
    interacting.store = &store;
    interacting.runner = &runner;
    interacting.preview = &preview;
    interacting.beep = [] { QApplication::beep(); };
    ShelfInteraction interaction(std::move(interacting));

    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i) {
        urls.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    }
    store.add(urls, std::nullopt);
    QObject::connect(&store, &AppShelfStore::shelfChanged, [&store] { printShelf(store); });

    QQuickWindow window;
    // A managed window (none manages it on a bare display) so that it can take the keys.
    window.setGeometry(100, 100, 80 * std::max<int>(1, static_cast<int>(urls.size())), 100);
    const QList<Uuid> ids = store.ids();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        auto* area = new PebbleMouseArea(window.contentItem());
        area->setX(80 * static_cast<qreal>(i));
        area->setSize({80, 80});
        area->setItemID(AppShelfStore::toQUuid(ids[i]));
        area->setInteraction(&interaction);
    }
    auto* catcher = new ShelfKeyCatcher(window.contentItem());
    catcher->setInteraction(&interaction);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&window, &store] {
        static bool shown = false;
        if (!shown) {
            shown = true;
            e2e::whenMappedOnServer(&window, [&store] {
                std::printf("ready\n");
                printShelf(store);
            });
        }
    });
    window.show();
    return QApplication::exec();
}

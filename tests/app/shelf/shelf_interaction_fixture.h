#pragma once

#include "app/shelf/shelf_interaction.h"
#include "app/shelf/shelf_preview_panel.h"
#include "app/shelf/shelf_quick_look.h"
#include "tests/app/shelf/shelf_runner_fixture.h"

#include <QKeyEvent>
#include <QMenu>

namespace orbly::test {

// A surface over a real store in a temporary folder, the scripted runner, its own preview
// window and recorders for what it opens, plays and beeps.
struct InteractionFixture : RunnerFixture {
    InteractionFixture() {
        // Ctrl+V reads the fixture's clipboard: the store and its runner are made again.
        runner.reset();
        shelf.clipboard = &clipboard;
        store = shelf.make();
        rebuild();
        ShelfInteraction::Environment environment;
        environment.store = store.get();
        environment.runner = runner.get();
        environment.clock = shelf.clock;
        environment.clipboard = &clipboard;
        environment.preview = &preview;
        environment.beep = [this] { ++beeps; };
        environment.haptic = [this](platform::HapticPattern pattern) { haptics.push_back(pattern); };
        environment.open = [this](const QUrl& url) { opened.append(url.toLocalFile()); };
        interaction = std::make_unique<ShelfInteraction>(std::move(environment));
    }
    ~InteractionFixture() { interaction.reset(); }

    // Parks files named a, b, c … and returns their ids in shelf order.
    QList<Uuid> park(const QStringList& names) {
        QList<QUrl> urls;
        for (const QString& name : names) {
            urls.append(url(file(name.toStdString())));
        }
        store->add(urls, std::nullopt);
        return store->ids();
    }
    void select(const QList<Uuid>& ids) {
        ShelfSelection selection;
        for (const Uuid& id : ids) {
            selection.click(id, ShelfClickModifier::command, store->ids());
        }
        store->setSelection(selection);
    }
    std::set<Uuid> selected() const { return store->selection().selected; }
    QStringList names() const {
        QStringList result;
        for (const ShelfItem& item : store->shelf().items()) {
            result.append(item.name());
        }
        return result;
    }
    QStringList names(const QList<ShelfItem>& items) const {
        QStringList result;
        for (const ShelfItem& item : items) {
            result.append(item.name());
        }
        return result;
    }
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return interaction->handleKey(event);
    }
    // The menu's entries: title, enabled; separators as "-".
    static QList<std::pair<QString, bool>> entries(const QMenu& menu) {
        QList<std::pair<QString, bool>> result;
        for (const QAction* action : menu.actions()) {
            result.append({action->isSeparator() ? QStringLiteral("-") : action->text(), action->isEnabled()});
        }
        return result;
    }
    static QAction* entry(const QMenu& menu, const QString& title) {
        for (QAction* action : menu.actions()) {
            if (action->text() == title) {
                return action;
            }
        }
        return nullptr;
    }
    // A job on the paths held open by the gate.
    void busy(ShelfAction action, const QStringList& paths) {
        gate.close();
        QList<QUrl> urls;
        for (const QString& path : paths) {
            urls.append(url(path));
        }
        runner->run(action, urls);
    }
    QString path(const QString& name) const { return QString::fromStdString((shelf.dir / name.toStdString()).string()); }

    ShelfPreviewPanel preview;
    std::vector<platform::HapticPattern> haptics;
    QStringList opened;
    std::unique_ptr<ShelfInteraction> interaction;
};

}  // namespace orbly::test

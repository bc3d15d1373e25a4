/*
 * Puts a ShelfTabModel on top of InteractionFixture, so a test can act on the tab and watch the
 * store, runner, notch focus and haptics react. makeTab() may be called again to act out the view
 * leaving and coming back, as everything but the tab survives.
 */
#pragma once

#include "app/shelf/shelf_action_column_model.h"
#include "app/shelf/shelf_items_model.h"
#include "app/shelf/shelf_tab_model.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/settings_store.h"
#include "tests/app/shelf/shelf_interaction_fixture.h"

#include <QSignalSpy>

namespace orbly::test {

// The Shelf tab's model over a real store, the scripted runner, a notch view model and a
// settings store in memory; haptics recorded.
struct TabFixture : InteractionFixture {
    TabFixture() { makeTab(); }
    // The tab holds plain pointers to notch, settings, store and runner, so it goes before them.
    ~TabFixture() { tab.reset(); }

    void makeTab() {
        // Drops the old tab first, so two of them never follow the same store and notch at once.
        tab.reset();
        ShelfTabModel::Environment environment;
        environment.store = store.get();
        environment.runner = runner.get();
        environment.notch = &notch;
        environment.settings = &settings;
        environment.haptic = [this](platform::HapticPattern pattern) { haptics.push_back(pattern); };
        environment.now = [this] { return shelf.clock->now(); };
        tab = std::make_unique<ShelfTabModel>(std::move(environment));
        tab->setHome(QStringLiteral("/home/zoë"));
    }
    void storeTargets(const QList<DropTarget>& targets) {
        // Writes the setting directly, as if the list had been edited elsewhere.
        settings.setValue(QString::fromLatin1(ShelfDefaults::dropTargetsKey), DropTargetList(targets).encoded());
    }
    QStringList visibleIDs() const {
        QStringList ids;
        for (const DropTarget& target : tab->visibleTargets()) {
            ids.append(target.id);
        }
        return ids;
    }
    QUuid qid(const Uuid& id) const { return AppShelfStore::toQUuid(id); }
    ShelfActionColumnModel& column() const { return tab->column(); }

    NotchViewModel notch{NotchViewModel::Services{}};
    MemorySettingsStore settings;
    std::unique_ptr<ShelfTabModel> tab;
};

}  // namespace orbly::test

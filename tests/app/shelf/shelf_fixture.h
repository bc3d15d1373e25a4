#pragma once

#include "app/shelf/shelf_store.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/serial_queue.h"
#include "kit/shelf/shelf_persistence.h"
#include "tests/support/temp_dir.h"
#include "tests/support/manual_scheduler.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace orbly::test {

namespace fs = std::filesystem;

// Main-thread waits on a timeline of the test's own.
using Timeline = testing::ManualScheduler;

// A store over a temporary data folder, its own mount table, queues and timeline.
struct ShelfFixture {
    ShelfFixture() {
        fs::create_directories(dir / "Orbly");
        writeMounts({"/"});
    }

    fs::path shelfFile() const { return dir / "Orbly" / "shelf.json"; }
    fs::path outputFolder() const { return dir / "Orbly" / "Shelf Output"; }

    // A mount table in mountinfo form with these local mount points.
    void writeMounts(const std::vector<std::string>& points) const {
        std::ofstream out(dir / "mountinfo", std::ios::trunc);
        int id = 20;
        for (const std::string& point : points) {
            out << id << " 1 8:" << id << " / " << point << " rw,relatime shared:1 - ext4 /dev/sd" << id
                << " rw\n";
            ++id;
        }
    }
    QString file(const std::string& name, const std::string& bytes = "x") const {
        std::ofstream(dir / name) << bytes;
        return QString::fromStdString((dir / name).string());
    }
    static QUrl url(const QString& path) { return QUrl::fromLocalFile(path); }

    // Writes a shelf file with these paths (ids made here).
    QList<ShelfItem> seed(const QStringList& paths) const {
        QList<ShelfItem> items;
        for (const QString& path : paths) {
            items.append(ShelfItem(Uuid::random(), path, 100));
        }
        ShelfPersistence persistence{shelfFile()};
        EXPECT_TRUE(persistence.save(items));
        return items;
    }

    // A store over the fixture's folders; `clippings` gives it clipping writes of its own.
    std::unique_ptr<AppShelfStore> make(std::shared_ptr<SerialQueue> clippings = nullptr) {
        AppShelfStore::Environment environment;
        environment.persistence = ShelfPersistence{shelfFile()};
        environment.dataFolder = dir.path();
        environment.clock = clock;
        environment.schedule = timeline.scheduler();
        environment.mountInfo = dir / "mountinfo";
        environment.volumeRoots = {QStringLiteral("/media/u/")};
        environment.pruneQueue = pruneQueue;
        environment.clippingQueue = clippings ? clippings : clippingQueue;
        environment.clipboard = clipboard;
        environment.beforePlacing = beforePlacing;
        auto store = std::make_unique<AppShelfStore>(std::move(environment));
        store->onAdded = [this](const std::vector<QUuid>& ids) { added.push_back(ids); };
        return store;
    }

    // Lets the background work finish and its results land on the main thread.
    void settle() {
        pruneQueue->waitUntilIdle();
        clippingQueue->waitUntilIdle();
        QCoreApplication::processEvents();
    }
    // Moves the timeline, then lets what it started finish.
    void advance(double seconds) {
        timeline.advance(seconds);
        settle();
    }

    static QStringList paths(const AppShelfStore& store) {
        QStringList result;
        for (const ShelfItem& item : store.shelf().items()) {
            result.append(item.path);
        }
        return result;
    }
    QStringList outputNames() const {
        QStringList names;
        if (fs::exists(outputFolder())) {
            for (const auto& entry : fs::directory_iterator(outputFolder())) {
                names.append(QString::fromStdString(entry.path().filename().string()));
            }
        }
        names.sort();
        return names;
    }

    testing::TempDir dir;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(10, 1'800'000'000);
    Timeline timeline;
    std::shared_ptr<SerialQueue> pruneQueue = std::make_shared<SerialQueue>("test.shelf.prune", clock);
    std::shared_ptr<SerialQueue> clippingQueue = std::make_shared<SerialQueue>("test.shelf.clip", clock);
    platform::SystemClipboard* clipboard = nullptr;
    std::function<void(const fs::path&, const QString&)> beforePlacing;
    std::vector<std::vector<QUuid>> added;
};

}  // namespace orbly::test

#pragma once

#include "app/shelf/screenshot_folder_watch.h"
#include "app/shelf/screenshot_peek_controller.h"
#include "app/shelf/screenshot_stager.h"
#include "app/shell/notch_view_model.h"
#include "kit/foundation/settings_store.h"
#include "kit/shelf/drop_target.h"
#include "tests/app/shelf/shelf_fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <map>

namespace orbly::test {

// Waits for a condition, handling events meanwhile (inotify reports through the event loop).
inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 30000) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// A home folder with Pictures/Screenshots, the stager over a real store and a real watch,
// the wall clock set to now (birth times are real), and the batching and the peek on the
// fixture's timeline. The peek has no panel: its state is what the card would show.
struct ScreenshotFixture : ShelfFixture {
    ScreenshotFixture() {
        clock->setNow(double(QDateTime::currentSecsSinceEpoch()));
        QDir().mkpath(screenshots());
        settings.setValue(QString::fromLatin1(ShelfDefaults::stageScreenshotsKey), true);
        store = make();
    }
    ~ScreenshotFixture() {
        stager.reset();
        store.reset();
    }

    QString home() const { return QString::fromStdString((dir / "home").string()); }
    QString pictures() const { return home() + QStringLiteral("/Pictures"); }
    QString screenshots() const { return pictures() + QStringLiteral("/Screenshots"); }

    AppScreenshotStager& makeStager() {
        ScreenshotPeekController::Environment peek;
        peek.store = store.get();
        peek.schedule = timeline.scheduler();
        peek.haptic = [this](platform::HapticPattern) { ++haptics; };
        auto controller = std::make_unique<ScreenshotPeekController>(std::move(peek));
        controller->attach(&model, nullptr);

        AppScreenshotStager::Environment environment;
        environment.store = store.get();
        environment.settings = &settings;
        environment.clock = clock;
        environment.schedule = timeline.scheduler();
        environment.home = home();
        environment.picturesFolder = [this] { return pictures(); };
        environment.birthTime = [this](const QString& path) -> std::optional<double> {
            if (const auto it = births.find(path); it != births.end()) {
                return it->second;
            }
            return ScreenshotFolderWatch::birthTime(path);
        };
        environment.peek = std::move(controller);
        stager = std::make_unique<AppScreenshotStager>(std::move(environment));
        stager->attachModel(&model);
        return *stager;
    }

    // Writes a file under the screenshot folder ("sub/name" for a subfolder).
    QString write(const QString& relative, const QByteArray& bytes = "x") const {
        const QString path = screenshots() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Waits until the watch reported this many files, then ends the batch.
    bool deliver(qsizetype files) {
        const bool arrived = waitFor([&] { return stager->pendingFiles() >= files; });
        timeline.advance(AppScreenshotStager::batchSeconds);
        return arrived;
    }
    QStringList names() const {
        QStringList result;
        for (const ShelfItem& item : store->shelf().items()) {
            result.append(item.name());
        }
        return result;
    }
    QString peekName() { return stager->peek().state().name(); }

    MemorySettingsStore settings;
    NotchViewModel model{NotchViewModel::Services{}};
    std::unique_ptr<AppShelfStore> store;
    std::unique_ptr<AppScreenshotStager> stager;
    std::map<QString, double> births;
    int haptics = 0;
};

}  // namespace orbly::test

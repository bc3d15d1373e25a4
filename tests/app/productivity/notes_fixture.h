#pragma once

#include "app/productivity/note_actions.h"
#include "app/productivity/scratchpad_store.h"
#include "app/shell/notch_services.h"
#include "kit/foundation/settings_store.h"
#include "platform/clipboard/system_clipboard.h"
#include "tests/support/temp_dir.h"

#include <QLocale>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace orbly::testing {

// A shelf that records what it was handed.
class RecordingShelf final : public ShelfStore {
public:
    std::vector<std::vector<QString>> added;
    std::set<QString> itemPaths() const override { return {}; }
    void save() override {}
    void add(const std::vector<QString>& files) override { added.push_back(files); }
};

// A real notes store in a folder of its own, with a fake clipboard, the copied mark's
// reset on the test's timeline, a recording shelf whose presence and jar switch the test
// sets, and the menus, beeps and window requests the note views make.
struct NotesFixture {
    struct ShownMenu {
        QList<NoteMenuEntry> entries;
        std::function<void(const QString&)> act;
    };

    TempDir dir;
    platform::FakeSystemClipboard clipboard;
    std::multimap<double, std::function<void()>> resets;
    double now = 0;
    RecordingShelf shelf;
    bool shelfPresent = true;
    bool shelfJarOn = true;
    int beeps = 0;
    std::vector<Uuid> opened;
    std::vector<Uuid> closed;
    std::vector<ShownMenu> menus;
    // Where a removed note's window closes, beside the record above.
    std::function<void(const Uuid&)> closeWindow;
    std::unique_ptr<AppScratchpadStore> store;

    NotesFixture() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        restart();
    }

    // A new store over the same folder, as at the app's next start.
    void restart() {
        if (store) {
            store->flush();
            store.reset();
        }
        AppScratchpadStore::Environment environment;
        environment.dataFolder = dir.path();
        environment.clipboard = &clipboard;
        environment.clock = std::make_shared<ManualClock>(1000.0, 1'800'000'000.0);
        environment.closeWindow = [this](const Uuid& id) {
            closed.push_back(id);
            if (closeWindow) {
                closeWindow(id);
            }
        };
        environment.schedule = [this](double seconds, std::function<void()> task) {
            resets.emplace(now + seconds, std::move(task));
        };
        store = std::make_unique<AppScratchpadStore>(std::move(environment));
    }

    NoteActions::Environment actions() {
        NoteActions::Environment environment;
        environment.store = store.get();
        environment.shelf = [this]() -> ShelfStore* { return shelfPresent ? &shelf : nullptr; };
        environment.shelfJarEnabled = [this] { return shelfJarOn; };
        environment.openWindow = [this](const Uuid& id) { opened.push_back(id); };
        environment.beep = [this] { ++beeps; };
        environment.presentMenu = [this](const QList<NoteMenuEntry>& entries, QPoint,
                                         std::function<void(const QString&)> act) {
            menus.push_back({entries, std::move(act)});
        };
        return environment;
    }

    // The book holds these texts, the first selected.
    void setTexts(const std::vector<QString>& texts) {
        std::vector<Note> notes;
        for (const QString& text : texts) {
            notes.emplace_back(Uuid::random(), text);
        }
        store->setBook(NoteBook(std::move(notes)));
    }
    const Note& note(std::size_t index) const { return store->book().notes().at(index); }
    static QString idText(const Uuid& id) { return QString::fromStdString(id.toString()); }

    // The test's timeline moves; the copy resets due by then run.
    void advance(double seconds) {
        now += seconds;
        while (!resets.empty() && resets.begin()->first <= now) {
            auto task = std::move(resets.begin()->second);
            resets.erase(resets.begin());
            task();
        }
    }

    // Exports fail: the shelf's output folder is a file.
    void blockExports() {
        const auto folder = store->outputFolder();
        std::filesystem::create_directories(folder.parent_path());
        std::ofstream(folder) << "in the way";
    }
};

// The entry of a menu by id; a disabled placeholder when it is missing.
inline NoteMenuEntry entry(const QList<NoteMenuEntry>& entries, const QString& id) {
    for (const NoteMenuEntry& found : entries) {
        if (found.id == id) {
            return found;
        }
    }
    return {QStringLiteral("<missing>"), {}, false, false};
}

inline QStringList titles(const QList<NoteMenuEntry>& entries) {
    QStringList result;
    for (const NoteMenuEntry& found : entries) {
        result.append(found.id.isEmpty() ? QStringLiteral("—") : found.title);
    }
    return result;
}

}  // namespace orbly::testing

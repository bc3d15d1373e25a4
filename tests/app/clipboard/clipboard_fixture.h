/*
 * Builds a clipboard service whose surroundings are fakes and a temporary folder, so a test can
 * drive it step by step and look at the results. A test sets up the fakes, calls start(), or
 * make() for a service without applied preferences, then copies through copy() and its short
 * forms. Each of those changes the fake clipboard and settles the service before returning, so the
 * history can be read on the next line. The service works on the fixture's own members by
 * reference, and its callbacks record into them.
 */
#pragma once

#include "app/clipboard/clipboard_service.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/observers/system_events.h"
#include "platform/observers/workspace.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace orbly::test {

namespace UTI = ClipboardPolicy::UTI;
using orbly::testing::readBytes;
using orbly::testing::TempDir;
using orbly::testing::writeBytes;

// Gives a real encoded PNG, since the service drops image bytes that do not decode.
inline QByteArray pngBytes(int width, int height, QColor color = Qt::red) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline const QString kToken = QStringLiteral("ghp_") + QStringLiteral("A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8");

// The service over fakes: the clipboard, the desktop, the system's events, synthetic keys,
// settings in memory, a manual clock and a recogniser that counts its calls.
struct ClipboardFixture {
    // Declared first and so destroyed last: the service, declared further down, is gone before its
    // folder and the fakes it refers to.
    TempDir dir;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0, 1.7e9);
    platform::FakeSystemClipboard clipboard;
    platform::FakeWorkspace workspace;
    platform::FakeSystemEvents events;
    platform::FakeKeyPoster keys;
    MemorySettingsStore settings;
    // The gate callback reads this at each call, so a test can change it while the service runs.
    ActivityGateState gateState;
    int recognitions = 0;
    std::optional<QString> recognized = QStringLiteral("Orbly 2026");
    // Delayed pastes are stored with their delay in milliseconds and not run here.
    std::vector<std::pair<int, std::function<void()>>> pastes;
    std::vector<QString> revealed;
    std::vector<QUrl> opened;
    int beeps = 0;
    std::unique_ptr<AppClipboardService> service;
    // Where the history file goes; nothing: in the fixture's folder.
    std::optional<ClipboardPersistence> persistence;

    ClipboardFixture() {
        settings.registerDefaults(OrblyDefaults::registrationDefaults());
        // Tests that need pasting have to switch this on.
        keys.trusted = false;
    }

    std::filesystem::path historyFile() const { return dir / "Orbly" / "clipboard.json"; }
    std::filesystem::path imageFolder() const { return dir / "Orbly" / "Clipboard Images"; }

    // Calling this again builds the new service before the old one is destroyed; a test that
    // restarts over the same file resets the service first.
    AppClipboardService& make() {
        AppClipboardService::Environment env{clipboard, workspace, events, keys, settings};
        env.clock = clock;
        env.gate = [this] { return gateState; };
        env.persistence = persistence;
        // Only an unset value gets the default path. A ClipboardPersistence without a path, set by
        // a test, is kept as it is.
        if (!env.persistence) {
            env.persistence = ClipboardPersistence{};
            env.persistence->fileURL = historyFile();
        }
        env.homeDirectory = QString::fromStdString(dir.path().string());
        env.beep = [this] { ++beeps; };
        env.reveal = [this](const QString& path) { revealed.push_back(path); };
        env.openURL = [this](const QUrl& url) { opened.push_back(url); };
        env.recognize = [this](const QByteArray&) {
            ++recognitions;
            return recognized;
        };
        env.ownPid = 4242;
        env.pasteSchedule = [this](int ms, std::function<void()> call) { pastes.emplace_back(ms, std::move(call)); };
        service = std::make_unique<AppClipboardService>(std::move(env));
        // Work queued during construction is finished here, so the loaded history can be read
        // right after make().
        service->settle();
        return *service;
    }

    // The clipboard service as the shell starts it: history on, capture wanted.
    AppClipboardService& start(bool persist = false) {
        make();
        service->applyPreferences(settings.boolValue(OrblyDefaults::clipboardHistoryEnabled), persist,
                                  ClipboardRetention::day, true);
        return *service;
    }

    // Lets the queued tick and the image work run.
    void settle() { service->settle(); }

    // Settles after each copy. A test that needs two copies in one turn calls
    // clipboard.setContents() itself.
    void copy(platform::FakeSystemClipboard::Contents contents) {
        clipboard.setContents(std::move(contents));
        settle();
    }
    void copyText(const QString& text) { copy({{UTI::utf8PlainText.toString()}, text, {}, {}, {}}); }
    void copyImage(const QByteArray& bytes, QStringView type = UTI::png) {
        copy({{type.toString()}, {}, {}, {{type.toString(), bytes}}, {}});
    }

    QStringList texts() const {
        QStringList list;
        for (const ClipboardItem& item : service->history().items()) {
            list.append(item.content.plainText());
        }
        return list;
    }
    std::size_t imageFileCount() const {
        std::error_code error;
        // The folder may not exist before the first image, which counts as zero. A plain file at
        // this path would make directory_iterator throw.
        if (!std::filesystem::exists(imageFolder(), error)) {
            return 0;
        }
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(imageFolder()),
                                                      std::filesystem::directory_iterator()));
    }
};

}  // namespace orbly::test

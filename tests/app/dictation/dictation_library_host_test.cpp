/*
 * Checks DictationLibraryHost over a fake platform: what delivery records reaches the library and
 * its file, and Insert Again goes to the handler or to the library itself. Tests change the
 * settings first and then call make(), and they drop the host before the next pass clears its
 * folder.
 */
#include "app/dictation/dictation_history_view_model.h"
#include "app/dictation/dictation_library.h"
#include "app/dictation/dictation_library_host.h"
#include "kit/dictation/dictation_settings.h"
#include "platform/platform.h"
#include "tests/app/dictation/dictation_library_fixture.h"

#include <gtest/gtest.h>

namespace orbly {
namespace {

using namespace testing;

// The host over a fake platform and a data home of the test's own.
struct HostFixture : ::testing::Test {
    TempDir dataHome;
    std::unique_ptr<platform::Platform> platform = platform::Platform::createFake();
    ManualClock clock{100.0, kLibraryNow};
    int beeps = 0;
    std::unique_ptr<DictationLibraryHost> host;

    // Registered before a host exists, so settings a test leaves alone read as their defaults.
    HostFixture() { platform->settings().registerDefaults(DictationSettings::registrationDefaults()); }
    void make() {
        // The callback counts beeps in the fixture, which owns the host and therefore outlives it.
        host = std::make_unique<DictationLibraryHost>(DictationLibraryHost::Environment{
            *platform, clock, nullptr, nullptr, nullptr, [this] { ++beeps; }, dataHome.path()});
    }
    std::filesystem::path historyFile() const { return dataHome / "Orbly" / "Dictation" / "history.json"; }
};

TEST_F(HostFixture, DeliveryRecordsIntoTheLibrarysHistoryAndItsFile) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "history on" : "history off");
        // Starts each pass without a file, so the one written with history on cannot be found in
        // the pass with it off.
        std::filesystem::remove_all(dataHome / "Orbly");
        platform->settings().setValue(DictationSettings::Keys::history, on);
        make();
        DictationHistorySink& sink = host->history();
        EXPECT_EQ(sink.historyEnabled(), on);
        // The return value says whether the entry was taken, so it follows the switch.
        EXPECT_EQ(sink.record(historyEntry(kLibraryNow, QStringLiteral("Hello there."))), on);
        EXPECT_EQ(host->library().history().entries.size(), on ? 1u : 0u);
        // The file is written behind the call, so its presence or absence means something only
        // after this wait.
        host->library().waitForWrites();
        EXPECT_EQ(std::filesystem::exists(historyFile()), on);
        host.reset();
    }
}

// While the feature runs, the history's Insert Again goes to its handler, whether the
// handler came before or after the library was read; without one the library pastes
// itself (and beeps here, as no other app was in front).
TEST_F(HostFixture, TheHistorysInsertAgainTakesTheFeaturesHandlerWhileOneIsSet) {
    platform->settings().setValue(DictationSettings::Keys::history, true);
    for (const bool beforeTheLibrary : {true, false}) {
        SCOPED_TRACE(beforeTheLibrary ? "handler first" : "library first");
        std::filesystem::remove_all(dataHome / "Orbly");
        make();
        QStringList handled;
        const auto handler = [&handled](const QString& text) { handled << text; };
        if (beforeTheLibrary) {
            host->setInsertHandler(handler);
        }
        const DictationHistoryEntry entry = historyEntry(kLibraryNow, QStringLiteral("Again, please."));
        // Recording makes the host read its library, which is what puts the handler before or
        // after it in the two passes.
        ASSERT_TRUE(host->history().record(entry));
        if (!beforeTheLibrary) {
            host->setInsertHandler(handler);
        }
        host->showHistoryWindow();
        DictationHistoryViewModel* model = host->historyModel();
        ASSERT_NE(model, nullptr);
        const QString id = QString::fromStdString(entry.id.toString());
        // Reset so that the counts below come from Insert Again alone.
        beeps = 0;
        model->insertEntryAgain(id);
        EXPECT_EQ(handled, QStringList{QStringLiteral("Again, please.")});
        EXPECT_EQ(beeps, 0);

        // An empty function takes the handler away. The same model is used again, so the change
        // has to reach a window that is already open.
        host->setInsertHandler({});
        model->insertEntryAgain(id);
        EXPECT_EQ(handled.size(), 1) << "the feature stopped";
        EXPECT_EQ(beeps, 1) << "the library's own Insert Again ran";
        host.reset();
    }
}

}  // namespace
}  // namespace orbly

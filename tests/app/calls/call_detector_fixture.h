/*
 * A test base that runs the call detector without real audio, windows or processes. A test sets
 * the scene through the helpers, which write to the fakes and to a temporary process table, then
 * starts the detector and calls settle() so that its queue and the main thread finish. Every
 * signal lands in one list in order of arrival, and sent() picks out those of one kind.
 */
#pragma once

#include "app/calls/call_detector.h"
#include "kit/foundation/serial_queue.h"
#include "platform/audio/fake_audio_objects.h"
#include "platform/observers/system_events.h"
#include "platform/observers/workspace.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orbly::testing {

using namespace platform;

inline constexpr std::uint32_t kMicrophone = 11;
// setPage() files its window under this process id, so a test about a page should put the same id
// in front.
inline constexpr std::int32_t kBrowserPID = 4242;

// The detector over fakes: audio objects, workspace, system events, accessibility and a
// process table of its own.
class CallDetectorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The detector is built but not started, so a test can arrange the fakes first.
        detector = std::make_unique<CallDetector>(
            CallAppCatalog::standard(),
            CallDetector::Services{audio, workspace, events, accessibility, QString::fromStdString(proc.path().string())});
        detector->onSignal = [this](const CallSignal& signal) { reported.push_back(signal); };
    }

    void TearDown() override { accessibility.release(); }

    // A process in the process table under that name.
    void addProcess(std::int32_t pid, const std::string& name) {
        const auto folder = proc.path() / std::to_string(pid);
        std::filesystem::create_directories(folder);
        // Laid out like Linux's /proc, where the name stands in <pid>/comm and ends with a
        // newline. The stream is a temporary, so the file is closed and complete after this
        // statement.
        std::ofstream(folder / "comm", std::ios::binary) << name << '\n';
    }

    // A default microphone, running or idle.
    void setMicrophone(bool running) {
        // The device stays the default input when idle, so "idle" differs from having no
        // microphone at all.
        audio.set(kAudioSystemObject, {AudioSelector::defaultInput}, kMicrophone);
        audio.set(kMicrophone, {AudioSelector::runningSomewhere}, std::uint32_t{running ? 1u : 0u});
    }

    void setFront(std::optional<QString> bundleID, std::optional<std::int32_t> pid) {
        // Only when both are missing is there no front app. With just one of them the app exists,
        // with an empty bundle ID or without a process id.
        if (!bundleID && !pid) {
            workspace.front.reset();
            return;
        }
        RunningApplication app;
        app.pid = pid;
        app.identity.bundleID = bundleID.value_or(QString());
        workspace.front = app;
    }

    // A browser window whose page (a document-web two levels down) has that address.
    void setPage(const QString& url) {
        const AccessibleElement app{QStringLiteral(":1.5"), QStringLiteral("/root")};
        const AccessibleElement window{QStringLiteral(":1.5"), QStringLiteral("/window")};
        const AccessibleElement view{QStringLiteral(":1.5"), QStringLiteral("/view")};
        // The page has a different bus name from the window around it, so following it takes the
        // name as well as the path.
        const AccessibleElement page{QStringLiteral(":1.9"), QStringLiteral("/page")};
        accessibility.setApplication(kBrowserPID, app, window);
        accessibility.setNode(window, {23, {view}, {}});
        accessibility.setNode(view, {116, {page}, {}});
        accessibility.setNode(page, {kAccessibleRoleDocumentWeb, {}, {{QStringLiteral("URI"), url}}});
    }

    // Lets the queue and the main thread pass results back and forth until both are quiet.
    void settle() {
        // Work can go back and forth: a job posts a result, and handling it may queue another job,
        // which the next round waits for. Eight rounds is a fixed limit, so a longer chain would
        // need more.
        for (int round = 0; round < 8; ++round) {
            detector->queue().waitUntilIdle();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    template <typename Kind>
    std::vector<Kind> sent() const {
        std::vector<Kind> found;
        for (const CallSignal& signal : reported) {
            if (const auto* value = std::get_if<Kind>(&signal.value)) {
                found.push_back(*value);
            }
        }
        return found;
    }

    TempDir proc;
    FakeAudioObjects audio;
    FakeWorkspace workspace;
    FakeSystemEvents events;
    FakeAccessibilityClient accessibility;
    // Declared after the fakes, so it is destroyed before the objects it was built on.
    std::unique_ptr<CallDetector> detector;
    std::vector<CallSignal> reported;
};

}  // namespace orbly::testing

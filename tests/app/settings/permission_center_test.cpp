/*
 * Exercises PermissionCenter, which turns what a set of desktop probes report into one status per
 * permission and into the row maps the settings view shows. FakeProbes replaces the desktop: a
 * test sets its fields, and the centre reads them through the probes it was given. Work handed to
 * fakes.work() runs at once, so a new centre already has its statuses, unless hold is set; then
 * the jobs wait in held until the test runs them. Read and enable counters show whether a probe
 * was touched, and a signal spy shows whether a new map was published. The last test uses the
 * centre's own queue and has to wait for the event loop.
 */
#include "app/settings/permission_center.h"
#include "tests/app/settings/fake_permission_probes_fixture.h"

#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace orbly {
namespace {

using platform::AccessibilityBus;
using platform::SoundInput;
using P = SystemPermission;
using S = PermissionStatus;

// Each status is taken through three forms: the raw name, the way back from that name, and the
// text for the user. Only the raw name can be parsed back.
TEST(PermissionStatus, CasesTextsAndTitles) {
    struct Case {
        S status;
        const char* raw;
        const char* text;
    };
    for (const Case& c : {Case{S::granted, "granted", "Granted"}, Case{S::denied, "denied", "Not allowed"},
                          Case{S::notDetermined, "notDetermined", "Not asked yet"},
                          Case{S::restricted, "restricted", "Restricted"},
                          Case{S::unknown, "unknown", "Asked on first use"}}) {
        EXPECT_EQ(toString(c.status), QLatin1String(c.raw));
        EXPECT_EQ(permissionStatusFromString(QString::fromLatin1(c.raw)), c.status);
        EXPECT_EQ(text(c.status), QString::fromUtf8(c.text));
    }
    // Parsing is case-sensitive: "granted" is a raw name, while "Granted" is the text for display
    // and gives no status.
    EXPECT_EQ(permissionStatusFromString(u"Granted"), std::nullopt);

    struct Title {
        P permission;
        const char* title;
        const char* symbol;
    };
    for (const Title& t : {Title{P::microphone, "Microphone", "mic.fill"},
                           Title{P::speechRecognition, "Speech Recognition", "waveform"},
                           Title{P::accessibility, "Accessibility", "accessibility"},
                           Title{P::inputMonitoring, "Input Monitoring", "keyboard"},
                           Title{P::systemAudioRecording, "System Audio Recording", "speaker.wave.2.fill"}}) {
        EXPECT_EQ(title(t.permission), QLatin1String(t.title));
        EXPECT_EQ(symbolName(t.permission), QLatin1String(t.symbol));
        // None of the five permissions has a settings page to open here, so each gives an empty
        // optional.
        EXPECT_EQ(PermissionCenter::settingsURL(t.permission), std::nullopt);
    }
}

// What each desktop gives reads as the row shows it.
TEST(PermissionCenter, ReadsEachPermissionFromWhatTheDesktopOffers) {
    // One desktop condition and the row it should produce. setUp changes a fresh FakeProbes, whose
    // untouched state has an input source, a speech model, XTest with an enabled bus, and RECORD.
    // An empty lambda therefore tests the case where everything is present.
    struct Case {
        const char* name;
        std::function<void(test::FakeProbes&)> setUp;
        P permission;
        const char* text;
        const char* button;
    };
    // A missing facility reads as Restricted and offers no button, since asking the user cannot
    // supply it. The accessibility bus being disabled or off is the one condition in this table
    // that gives "Allow…". System audio has no facility to look up and stays at "Asked on first
    // use" until a result is reported.
    const Case cases[] = {
        {"no sound server", [](auto& f) { f.microphone->input = SoundInput::noServer; }, P::microphone,
         "Restricted", ""},
        {"only monitors of sinks", [](auto& f) { f.microphone->input = SoundInput::noSource; }, P::microphone,
         "Restricted", ""},
        {"an input source", [](auto&) {}, P::microphone, "Granted", ""},
        {"no speech model", [](auto& f) { f.speechRecognition->installed = false; }, P::speechRecognition,
         "Restricted", ""},
        {"the speech model", [](auto&) {}, P::speechRecognition, "Granted", ""},
        {"XTest and an enabled bus", [](auto&) {}, P::accessibility, "Granted", ""},
        {"XTest with the bus disabled", [](auto& f) { f.accessibility->state = AccessibilityBus::disabled; },
         P::accessibility, "Not asked yet", "Allow…"},
        {"XTest with the bus off", [](auto& f) { f.accessibility->state = AccessibilityBus::off; },
         P::accessibility, "Not asked yet", "Allow…"},
        {"no XTest", [](auto& f) { f.accessibility->xTest = false; }, P::accessibility, "Restricted", ""},
        {"no XTest and the bus disabled",
         [](auto& f) {
             // Both requirements fail here, and the missing XTest decides. Switching the bus on
             // would not be enough, so the row reads Restricted with no button instead of "Not
             // asked yet" with "Allow…".
             f.accessibility->xTest = false;
             f.accessibility->state = AccessibilityBus::disabled;
         },
         P::accessibility, "Restricted", ""},
        {"no RECORD", [](auto& f) { f.inputMonitoring->record = false; }, P::inputMonitoring, "Restricted", ""},
        {"RECORD", [](auto&) {}, P::inputMonitoring, "Granted", ""},
        {"system audio before any sound", [](auto&) {}, P::systemAudioRecording, "Asked on first use", ""},
    };
    for (const Case& c : cases) {
        test::FakeProbes fakes;
        c.setUp(fakes);
        // The probes are read during construction, so setUp has to come before this line.
        PermissionCenter center(fakes.probes, nullptr, fakes.work());
        // A full map shows that the first read has landed. Without it the row checks below would
        // look at placeholder values.
        ASSERT_EQ(center.statuses().size(), allSystemPermissions.size()) << c.name;
        const QVariantMap row = center.row(toString(c.permission));
        EXPECT_EQ(row.value("statusText").toString(), QString::fromUtf8(c.text)) << c.name;
        // The expected title is decoded as UTF-8 because the ellipsis in "Allow…" is not a Latin-1
        // character.
        EXPECT_EQ(row.value("buttonTitle").toString(), QString::fromUtf8(c.button)) << c.name;
        // Granted is the quiet case; everything else asks for attention.
        EXPECT_EQ(row.value("statusSecondary").toBool(), QLatin1String(c.text) == QLatin1String("Granted"))
            << c.name;
        EXPECT_EQ(row.value("title").toString(), title(c.permission)) << c.name;
    }
}

TEST(PermissionCenter, RowOfAnUnknownNameIsEmpty) {
    test::FakeProbes fakes;
    PermissionCenter center(fakes.probes, nullptr, fakes.work());
    EXPECT_TRUE(center.row(QStringLiteral("camera")).isEmpty());
    // The request path has to ignore the unknown name too. The enable counter staying at 0 shows
    // that the call did not fall through to the accessibility probe.
    center.requestFromRow(QStringLiteral("camera"));
    EXPECT_EQ(fakes.accessibility->enableCalls, 0);
}

TEST(PermissionCenter, RefreshPublishesOnlyAChangedMap) {
    test::FakeProbes fakes;
    PermissionCenter center(fakes.probes, nullptr, fakes.work());
    QSignalSpy published(&center, &PermissionCenter::statusesChanged);
    // The first read finished before the spy was attached, so this refresh finds the same values
    // and has nothing to announce.
    center.refresh();
    EXPECT_EQ(published.count(), 0);

    fakes.microphone->input = SoundInput::noServer;
    center.refresh();
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(center.statuses().at(P::microphone), S::restricted);
    EXPECT_EQ(center.statusesForView().value("microphone").toString(), QStringLiteral("restricted"));
    // The microphone is still without a server, so this read equals the published map and the
    // count stays at 1. Comparing maps keeps the views from updating on every refresh.
    center.refresh();
    EXPECT_EQ(published.count(), 1);
}

TEST(PermissionCenter, SystemAudioIsGrantedOnceTheCaptureReportsSound) {
    test::FakeProbes fakes;
    PermissionCenter center(fakes.probes, nullptr, fakes.work());
    QSignalSpy published(&center, &PermissionCenter::statusesChanged);
    EXPECT_EQ(center.systemAudioResult(), S::unknown);
    // Asking changes nothing: there is nobody to ask and no page to open.
    EXPECT_EQ(test::requestNow(center, P::systemAudioRecording), S::unknown);
    EXPECT_EQ(center.status(P::systemAudioRecording), S::unknown);

    center.setSystemAudioResult(S::granted);
    // Stored until the next refresh.
    EXPECT_EQ(center.status(P::systemAudioRecording), S::unknown);
    // This read takes the reported result into the map. The count of 1 covers the whole test, so
    // neither the request nor setSystemAudioResult sent a signal of its own.
    center.refresh();
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(center.status(P::systemAudioRecording), S::granted);
    EXPECT_EQ(center.row(QStringLiteral("systemAudioRecording")).value("buttonTitle").toString(), QString());
}

TEST(PermissionCenter, RequestOnGrantedOrRestrictedReturnsAtOnce) {
    test::FakeProbes fakes;
    fakes.microphone->input = SoundInput::noServer;
    PermissionCenter center(fakes.probes, nullptr, fakes.work());
    // Construction has already read the probes, so the counts are taken here as a baseline and
    // compared for equality later, not against 0.
    const int microphoneReads = fakes.microphone->reads;
    const int busReads = fakes.accessibility->reads;
    EXPECT_EQ(test::requestNow(center, P::microphone), S::restricted);
    EXPECT_EQ(test::requestNow(center, P::accessibility), S::granted);
    EXPECT_EQ(test::requestNow(center, P::inputMonitoring), S::granted);
    // Nothing was asked and nothing read again.
    EXPECT_EQ(fakes.microphone->reads, microphoneReads);
    EXPECT_EQ(fakes.accessibility->reads, busReads);
    EXPECT_EQ(fakes.accessibility->enableCalls, 0);
}

// The accessibility row's button goes through requestFromRow, which tries to enable the bus and
// then reads again. For the first two cases the status goes from notDetermined to granted with one
// signal. In the third, enabling is attempted but has no effect, so the map is unchanged and no
// signal is sent.
TEST(PermissionCenter, AllowingAccessibilitySwitchesTheBusOnAndRefreshes) {
    struct Case {
        AccessibilityBus bus;
        bool activatable;
        S after;
    };
    for (const Case& c : {Case{AccessibilityBus::disabled, true, S::granted},
                          Case{AccessibilityBus::off, true, S::granted},
                          // Nothing answers for the bus: it stays as it was.
                          Case{AccessibilityBus::off, false, S::notDetermined}}) {
        test::FakeProbes fakes;
        fakes.accessibility->state = c.bus;
        fakes.accessibility->busActivatable = c.activatable;
        PermissionCenter center(fakes.probes, nullptr, fakes.work());
        QSignalSpy published(&center, &PermissionCenter::statusesChanged);
        // Disabled and off both start as notDetermined, the status from which a request has
        // something to do. A granted or restricted start would return at once and test nothing.
        ASSERT_EQ(center.status(P::accessibility), S::notDetermined);
        center.requestFromRow(QStringLiteral("accessibility"));
        // One attempt is expected in all three cases, including the one where the bus cannot be
        // activated.
        EXPECT_EQ(fakes.accessibility->enableCalls, 1);
        EXPECT_EQ(center.status(P::accessibility), c.after);
        EXPECT_EQ(published.count(), c.after == S::granted ? 1 : 0);
        EXPECT_EQ(test::requestNow(center, P::accessibility), c.after);
    }
}

TEST(PermissionCenter, RefreshesWhenTheAppBecomesActive) {
    test::FakeProbes fakes;
    PermissionCenter center(fakes.probes, nullptr, fakes.work());
    QSignalSpy published(&center, &PermissionCenter::statusesChanged);
    // Changed after the first read, so the centre can learn of it only by reading again.
    fakes.inputMonitoring->record = false;
    const int reads = fakes.inputMonitoring->reads;
    // The signal is emitted by hand, so the test does not depend on a window gaining focus.
    // Becoming inactive must not cause a read; only the change to active does.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(fakes.inputMonitoring->reads, reads);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(center.status(P::inputMonitoring), S::restricted);
}

// The probes may wait on the desktop's services: creating the centre, refreshing it and
// asking it read nothing on the calling thread; results come back later.
TEST(PermissionCenter, ReadsAwayFromTheCallerAndPublishesWhenTheReadLands) {
    test::FakeProbes fakes;
    // Set before the centre is created, so that even its first read is held back.
    fakes.hold = true;
    fakes.accessibility->state = AccessibilityBus::disabled;
    PermissionCenter center(fakes.probes, nullptr, fakes.work());
    QSignalSpy published(&center, &PermissionCenter::statusesChanged);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    std::optional<S> answer;
    center.request(P::accessibility, [&answer](S status) { answer = status; });
    // Three pieces of work have been started by now, by creation, activation and the request, and
    // the sum over all four probes is still 0.
    EXPECT_EQ(fakes.microphone->reads + fakes.accessibility->reads + fakes.inputMonitoring->reads +
                  fakes.speechRecognition->reads,
              0);
    EXPECT_EQ(fakes.accessibility->enableCalls, 0);
    EXPECT_TRUE(center.statuses().empty());
    // Until then nothing is claimed but what is known of system audio.
    EXPECT_EQ(center.status(P::microphone), S::unknown);
    // The bus is disabled, which would normally give "Allow…", but the button stays empty until a
    // read has confirmed it.
    EXPECT_EQ(center.row(QStringLiteral("accessibility")).value("buttonTitle").toString(), QString());
    EXPECT_FALSE(answer);

    // Runs the waiting jobs on this thread. The bus began disabled, so an answer of granted means
    // the request's job enabled it before taking the reading it reports.
    fakes.runHeld();
    // The creation's and the activation's reads were overtaken by the request's.
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(center.statuses().size(), allSystemPermissions.size());
    EXPECT_EQ(fakes.accessibility->enableCalls, 1);
    EXPECT_EQ(answer, S::granted);
}

TEST(PermissionCenter, AReadOvertakenByANewerOneIsDropped) {
    test::FakeProbes fakes;
    PermissionCenter center(fakes.probes, nullptr, fakes.work());
    ASSERT_EQ(center.status(P::microphone), S::granted);
    QSignalSpy published(&center, &PermissionCenter::statusesChanged);
    // work() looks at hold when a job arrives, not when the centre is built. The first read has
    // therefore run already, and only the two refreshes below are kept.
    fakes.hold = true;
    center.refresh();
    center.refresh();
    ASSERT_EQ(fakes.held.size(), 2u);
    // The older read sees the sound server gone; the newer one, started after it, sees
    // it back: the older result must not flash up.
    fakes.microphone->input = SoundInput::noServer;
    // A held job reads the fakes when it is run, which lets each one see a different desktop. This
    // one finds no server, but a newer refresh has been started, so its result is discarded.
    fakes.held[0]();
    fakes.microphone->input = SoundInput::available;
    fakes.held[1]();
    // The newer read matches the map from construction, so nothing is published. Had the older one
    // been applied, there would have been two signals: granted to restricted, then back to
    // granted.
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(center.status(P::microphone), S::granted);
}

// On the centre's own queue the result comes back to the main thread.
TEST(PermissionCenter, ItsOwnQueueHandsTheResultBackToTheMainThread) {
    test::FakeProbes fakes;
    fakes.inputMonitoring->record = false;
    // With no runner given, the centre reads on its own queue. The result is delivered through the
    // main thread's event loop, which does not run before wait(), so a spy attached after
    // construction still catches it.
    PermissionCenter center(fakes.probes);
    QSignalSpy published(&center, &PermissionCenter::statusesChanged);
    ASSERT_TRUE(published.wait(30000));
    EXPECT_EQ(center.status(P::inputMonitoring), S::restricted);
    EXPECT_EQ(center.statuses().size(), allSystemPermissions.size());

    std::optional<S> answer;
    // The first result has landed by now, so the fake is not changed while that read is still
    // using it on the other queue.
    fakes.accessibility->state = AccessibilityBus::disabled;
    center.request(P::microphone, [&answer](S status) { answer = status; });
    // No waiting here: the microphone is already granted, so request() calls back before it
    // returns, even on a centre with its own queue.
    EXPECT_EQ(answer, S::granted);
    center.refresh();
    ASSERT_TRUE(published.wait(30000));
    EXPECT_EQ(center.status(P::accessibility), S::notDetermined);
}

}  // namespace
}  // namespace orbly

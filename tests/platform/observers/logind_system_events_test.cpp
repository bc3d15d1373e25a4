/*
 * Checks that the locked hint of one logind session becomes the observer's lock state and its
 * screenLocked and screenUnlocked signals. For each way of finding the session, the first test
 * starts a private bus with a mock logind, changes hints by D-Bus calls and watches the results
 * through signal spies. The sessions, the lookup method and the environment variable are set up
 * before start(), since the test expects the session and its hint to be picked up from there. The
 * second test drives the fake by hand and needs no bus.
 */
#include "platform/observers/system_events.h"

#include "tests/support/private_bus.h"

#include <QDBusObjectPath>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

namespace orbly::testing {
namespace {

using platform::LogindSystemEvents;
using platform::SystemEvents;

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kOurs = QStringLiteral("/org/freedesktop/login1/session/c7");
const QString kOther = QStringLiteral("/org/freedesktop/login1/session/c1");

// $XDG_SESSION_ID for the test's length, restored after.
class SessionIdVariable {
public:
    // Both members are read before the body changes the variable. An empty value means unset, so
    // this class cannot set the variable to an empty string.
    explicit SessionIdVariable(const QByteArray& value) : saved_(qgetenv("XDG_SESSION_ID")), had_(qEnvironmentVariableIsSet("XDG_SESSION_ID")) {
        if (value.isEmpty()) {
            qunsetenv("XDG_SESSION_ID");
        } else {
            qputenv("XDG_SESSION_ID", value);
        }
    }
    ~SessionIdVariable() {
        if (had_) {
            qputenv("XDG_SESSION_ID", saved_);
        } else {
            qunsetenv("XDG_SESSION_ID");
        }
    }

private:
    QByteArray saved_;
    // qgetenv gives an empty array both for an unset variable and for one set to nothing, so the
    // destructor needs this flag to know whether to put the value back or unset it.
    bool had_;
};

void setLockedHint(DBusMock& logind, const QString& session, bool locked) {
    const QDBusMessage reply =
        logind.call(session, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("SetLockedHint"), {locked});
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test runs
    // on.
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

// python3-dbusmock's logind on a bus of the test's own, with two sessions of which only
// c7 is this process's: found by the manager's GetSessionByPID, or where the manager has
// none (the template's own) through $XDG_SESSION_ID.
TEST(LogindSystemEventsTest, TheScreenLockIsTheLockedHintOfThisProcesssSession) {
    const struct {
        const char* name;
        bool byPid;
    } cases[] = {{"the session logind gives this process", true}, {"the session of $XDG_SESSION_ID", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateBus bus;
        if (!bus.ok()) {
            // The skip returns from the whole test, so the second case is not tried either.
            GTEST_SKIP() << "no dbus-daemon";
        }
        DBusMock logind(bus, {QStringLiteral("--template"), QStringLiteral("logind")}, kLogind, kLogindPath);
        ASSERT_TRUE(logind.ok()) << "the logind mock did not start";
        // Both sessions get this process's user id and the same seat, so neither of these can tell
        // c7 from c1.
        for (const QString& id : {QStringLiteral("c1"), QStringLiteral("c7")}) {
            const QDBusMessage added = logind.mock(
                kLogindPath, QStringLiteral("AddSession"),
                {id, QStringLiteral("seat0"), uint(::getuid()), QStringLiteral("user") + id, true});
            ASSERT_EQ(added.type(), QDBusMessage::ReplyMessage) << added.errorMessage().toStdString();
        }
        if (c.byPid) {
            // The mock runs the last argument as the Python body of the method: it takes a uint32
            // and returns c7's object path whatever process id it is given. The id itself is
            // therefore checked later, from the recorded calls.
            const QDBusMessage method = logind.mock(
                kLogindPath, QStringLiteral("AddMethod"),
                {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"), QStringLiteral("u"),
                 QStringLiteral("o"), QStringLiteral("ret = dbus.ObjectPath('%1')").arg(kOurs)});
            ASSERT_EQ(method.type(), QDBusMessage::ReplyMessage) << method.errorMessage().toStdString();
        }
        // With the lookup method in place the variable is unset, so a pass there cannot come from
        // the variable. In the other case the variable is what names c7.
        const SessionIdVariable sessionId(c.byPid ? QByteArray() : QByteArray("c7"));
        // Locked before the start: read with the session.
        setLockedHint(logind, kOurs, true);

        const QDBusConnection connection = bus.connect(QStringLiteral("events"));
        {
            LogindSystemEvents events(connection, connection);
            QSignalSpy locked(&events, &SystemEvents::screenLocked);
            QSignalSpy unlocked(&events, &SystemEvents::screenUnlocked);
            // The hint is already true on the bus, but nothing is reported before start().
            EXPECT_FALSE(events.isScreenLocked());
            events.start();
            ASSERT_TRUE(waitUntil([&] { return events.isScreenLocked(); }));
            EXPECT_EQ(events.sessionPath(), kOurs);
            // The state found at the start is signalled like a later change: from unlocked to
            // locked, once.
            EXPECT_EQ(locked.count(), 1);
            if (c.byPid) {
                const auto calls = logind.methodCalls(kLogindPath, QStringLiteral("GetSessionByPID"));
                ASSERT_EQ(calls.size(), 1u);
                EXPECT_EQ(calls[0].value(0).toUInt(), uint(::getpid()));
            }

            // Another session's hint is not ours; ours comes after it on the bus.
            setLockedHint(logind, kOther, true);
            setLockedHint(logind, kOurs, false);
            ASSERT_TRUE(waitForCount(unlocked, 1));
            EXPECT_FALSE(events.isScreenLocked());
            EXPECT_EQ(locked.count(), 1);

            // The same hint again changes nothing.
            setLockedHint(logind, kOurs, false);
            setLockedHint(logind, kOurs, true);
            ASSERT_TRUE(waitForCount(locked, 2));
            EXPECT_TRUE(events.isScreenLocked());
            // The second lock was sent after the repeated false, so that one has been dealt with
            // by now. Had it been signalled, this count would be 2.
            EXPECT_EQ(unlocked.count(), 1);
        }
        // The inner scope has already destroyed the observer and its spies, so the connection is
        // closed only after its users are gone.
        QDBusConnection::disconnectFromBus(connection.name());
    }
}

// No event loop runs here, so the counts hold only if the signals are emitted within
// setScreenLocked() itself. Setting true, true, false gives one lock and one unlock, as the second
// true is no change.
TEST(FakeSystemEventsTest, TheLockIsSetByHandAndSignalledOnChange) {
    platform::FakeSystemEvents events;
    QSignalSpy locked(&events, &SystemEvents::screenLocked);
    QSignalSpy unlocked(&events, &SystemEvents::screenUnlocked);
    events.setScreenLocked(true);
    events.setScreenLocked(true);
    EXPECT_TRUE(events.isScreenLocked());
    events.setScreenLocked(false);
    EXPECT_FALSE(events.isScreenLocked());
    EXPECT_EQ(locked.count(), 1);
    EXPECT_EQ(unlocked.count(), 1);
}

}  // namespace
}  // namespace orbly::testing

// The activity gate on the real logind backend: prints "ready", then "session <path>" once
// the login session is followed, then one line per change of the gate's flags.
#include "app/activities/system_activity_gate.h"
#include "platform/observers/system_events.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    orbly::platform::LogindSystemEvents events;
    orbly::SystemActivityGate gate(events);
    gate.onChange = [&gate] {
        const orbly::ActivityGateState s = gate.state();
        std::printf("gate systemAsleep=%d displayAsleep=%d screenLocked=%d sessionInactive=%d\n", s.systemAsleep,
                    s.displayAsleep, s.screenLocked, s.sessionInactive);
        std::fflush(stdout);
    };
    events.start();
    gate.start();
    std::printf("ready\n");
    std::fflush(stdout);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!events.sessionPath().isEmpty()) {
            std::printf("session %s\n", qPrintable(events.sessionPath()));
            std::fflush(stdout);
            poll.stop();
        }
    });
    poll.start(50);
    return QCoreApplication::exec();
}

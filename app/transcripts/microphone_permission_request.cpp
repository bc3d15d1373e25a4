/*
 * Turns the permission centre's published microphone status into one yes or no. A decided status
 * needs no object; otherwise a heap request waits for a status change, the centre's destruction or
 * the time bound, and the first of these answers and deletes it.
 */
#include "app/transcripts/microphone_permission_request.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QVariantMap>

namespace orbly {

MicrophonePermissionRequest::MicrophonePermissionRequest(QObject* centre, std::function<void(bool)> done)
    : centre_(centre), done_(std::move(done)) {}

QString MicrophonePermissionRequest::status(QObject* centre) {
    if (!centre) {
        return {};
    }
    return centre->property("statuses").toMap().value(QStringLiteral("microphone")).toString();
}

void MicrophonePermissionRequest::ask(QObject* centre, std::function<void(bool)> done, MainThreadScheduler schedule,
                                      double bound) {
    const QString known = status(centre);
    if (!centre || known == QLatin1String("granted") || known == QLatin1String("denied") ||
        known == QLatin1String("restricted")) {
        const bool granted = !centre || known == QLatin1String("granted");
        // Queued even though the answer is known, so done does not run inside ask.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done = std::move(done), granted] { done(granted); }, Qt::QueuedConnection);
        return;
    }
    // Not read yet or not decided: the centre reads it again and publishes any change.
    auto* request = new MicrophonePermissionRequest(centre, std::move(done));
    connect(centre, SIGNAL(statusesChanged()), request, SLOT(answer()));
    connect(centre, &QObject::destroyed, request, &MicrophonePermissionRequest::answer);
    schedule(bound, [weak = QPointer<MicrophonePermissionRequest>(request)] {
        if (weak) {
            weak->answer();
        }
    });
    // Comes after the connections, so a change published during this call is heard.
    QMetaObject::invokeMethod(centre, "requestFromRow", Q_ARG(QString, QStringLiteral("microphone")));
}

void MicrophonePermissionRequest::answer() {
    if (!done_) {
        return;
    }
    // Emptying done_ first makes a second trigger return above, since deleteLater keeps the object
    // alive for a while. A status still undecided here counts as not granted.
    const auto done = std::exchange(done_, nullptr);
    const bool granted = centre_ && status(centre_) == QLatin1String("granted");
    deleteLater();
    done(granted);
}

}  // namespace orbly

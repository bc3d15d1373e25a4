#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace orbly::platform {

// One notification shown at once, without sound and without actions. Posting again with
// the same identifier replaces the one shown under it.
struct NotificationRequest {
    QString identifier;
    QString title;
    QString body;
    bool operator==(const NotificationRequest&) const = default;
};

// The desktop's notification centre.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;
    // A notification server asks the user nothing: there is no permission to request.
    virtual void requestAuthorization() {}
    // Fire and forget; without a server nothing is shown.
    virtual void post(const NotificationRequest& request) = 0;
    // Takes the notification posted under the identifier off the screen, if it is shown.
    virtual void withdraw(const QString& identifier) = 0;
};

// For tests: remembers what was posted and withdrawn.
class FakeNotificationCenter final : public NotificationCenter {
public:
    void requestAuthorization() override { ++authorizationRequests; }
    void post(const NotificationRequest& request) override { posted.push_back(request); }
    void withdraw(const QString& identifier) override { withdrawn.append(identifier); }

    int authorizationRequests = 0;
    std::vector<NotificationRequest> posted;
    QStringList withdrawn;
};

}  // namespace orbly::platform

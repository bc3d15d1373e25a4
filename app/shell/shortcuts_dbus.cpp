/*
 * Offers the scripted actions as D-Bus methods whose replies are sent later. A slot first calls
 * delayedReply, which tells Qt not to answer by itself and keeps the connection and the call
 * message in a PendingReply. The action's completion holds a copy of that object and sends the
 * result through it, either as a normal reply or as an error carrying the refusal's sentence.
 * Since completions capture the reply and not the service, an answer does not depend on the
 * service still existing.
 */
#include "app/shell/shortcuts_dbus.h"

#include "app/shell/shortcuts_actions.h"
#include "kit/foundation/log_categories.h"

#include <QDBusMessage>
#include <QStringList>

#include <cmath>
#include <optional>

namespace orbly {

namespace {

// D-Bus strings have no null, so an empty one stands for an absent argument. Blank text such as "
// " is passed on as it is.
std::optional<QString> optionalText(const QString& value) {
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

}  // namespace

// Answers a delayed call once the action finished.
class ShortcutsDBusService::PendingReply {
public:
    PendingReply(QDBusConnection connection, QDBusMessage call)
        : connection_(std::move(connection)), call_(std::move(call)) {}

    void send(const std::expected<void, NotchIntentError>& result) const {
        connection_.send(result ? call_.createReply() : error(result.error()));
    }
    void send(const std::expected<QStringList, NotchIntentError>& result) const {
        // The list is wrapped in one QVariant, so it becomes a single string-list argument of the
        // reply.
        connection_.send(result ? call_.createReply(QVariant(*result)) : error(result.error()));
    }

private:
    QDBusMessage error(const NotchIntentError& refusal) const {
        return call_.createErrorReply(ShortcutsDBusService::unavailableError, refusal.message);
    }

    QDBusConnection connection_;
    QDBusMessage call_;
};

// Must be called inside the slot, before it returns: connection() and message() belong to the
// D-Bus call being handled and cannot be asked for later.
ShortcutsDBusService::PendingReply ShortcutsDBusService::delayedReply() {
    setDelayedReply(true);
    return PendingReply(connection(), message());
}

ShortcutsDBusService::ShortcutsDBusService(ShortcutsActions& actions, QObject* parent)
    : QObject(parent), actions_(actions), connection_(QString()) {}

ShortcutsDBusService::~ShortcutsDBusService() {
    if (registered_) {
        connection_.unregisterObject(objectPath);
    }
}

bool ShortcutsDBusService::registerOn(QDBusConnection connection) {
    // A second call reports success and keeps the first connection, even when given another one.
    if (registered_) {
        return true;
    }
    // ExportAllSlots makes every public slot of the class callable from the bus, so adding one
    // there extends the interface.
    if (!connection.isConnected() || !connection.registerObject(objectPath, this, QDBusConnection::ExportAllSlots)) {
        qCWarning(lcApp) << "the scripted actions cannot be offered on the session bus";
        return false;
    }
    connection_ = connection;
    registered_ = true;
    return true;
}

void ShortcutsDBusService::AddFilesToShelf(const QStringList& files) {
    const PendingReply reply = delayedReply();
    actions_.addFilesToShelf(files, [reply](const auto& result) { reply.send(result); });
}

// The non-const reference makes Qt describe this as an output argument. It is left unfilled
// because the delayed reply carries the list.
void ShortcutsDBusService::GetShelfFiles(QStringList& files) {
    Q_UNUSED(files);
    const PendingReply reply = delayedReply();
    actions_.getShelfFiles([reply](const auto& result) { reply.send(result); });
}

void ShortcutsDBusService::ClearShelf() {
    const PendingReply reply = delayedReply();
    actions_.clearShelf([reply](const auto& result) { reply.send(result); });
}

void ShortcutsDBusService::StartTimer(double minutes, const QString& label) {
    const PendingReply reply = delayedReply();
    actions_.startTimer(minutes, optionalText(label), [reply](const auto& result) { reply.send(result); });
}

void ShortcutsDBusService::StartFocusSession(double minutes) {
    const PendingReply reply = delayedReply();
    actions_.startFocusSession(minutes, [reply](const auto& result) { reply.send(result); });
}

void ShortcutsDBusService::OpenNotchTab(const QString& tab) {
    // Checked before delayedReply, since an unknown name is answered at once with InvalidArgs and
    // a list of the valid names.
    const std::optional<NotchTabOption> option = notchTabOptionFromString(tab);
    if (!option) {
        QStringList names;
        for (NotchTabOption known : allNotchTabOptions) {
            names.append(toString(known));
        }
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("Unknown tab \"%1\"; one of %2").arg(tab, names.join(QStringLiteral(", "))));
        return;
    }
    const PendingReply reply = delayedReply();
    actions_.openNotchTab(*option, [reply](const auto& result) { reply.send(result); });
}

void ShortcutsDBusService::ShowNotchMessage(const QString& title, const QString& subtitle, const QString& symbol,
                                            double seconds) {
    const PendingReply reply = delayedReply();
    actions_.showNotchMessage(title, optionalText(subtitle), optionalText(symbol), seconds,
                              [reply](const auto& result) { reply.send(result); });
}

void ShortcutsDBusService::AddReminder(const QString& title, double minutes) {
    const PendingReply reply = delayedReply();
    // A D-Bus double cannot be absent, so 0, a negative number or NaN stands for no due date,
    // while 15 is passed on.
    const std::optional<double> due = std::isfinite(minutes) && minutes > 0 ? std::optional(minutes) : std::nullopt;
    actions_.addReminder(title, due, [reply](const auto& result) { reply.send(result); });
}

void ShortcutsDBusService::StartDictation() {
    const PendingReply reply = delayedReply();
    actions_.startDictation([reply](const auto& result) { reply.send(result); });
}

}  // namespace orbly

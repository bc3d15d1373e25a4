/*
 * Feeds the settings views from the settings store that the attached service exposes. Setters
 * write to that store and emit nothing themselves; its change signal reaches the base class's
 * redraw, which calls the rebuild here and then tells the views to read again. Two values are held
 * in the model instead: the history switch, which is a plain member, and the paste permission,
 * which a refresh asks the service to check again.
 */
#include "app/clipboard/clipboard_view_models.h"

#include "app/clipboard/clipboard_image_item.h"
#include "app/clipboard/clipboard_service.h"
#include "app/shell/notch_look.h"
#include "kit/clipboard/clipboard_intake.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"

#include <QGuiApplication>
#include <QMenu>
#include <QQmlEngine>

namespace orbly {

namespace R = ClipboardViewRules;

// --- Settings rows ------------------------------------------------------------------------

ClipboardSettingsRowsModel::ClipboardSettingsRowsModel(QObject* parent) : ClipboardViewModel(parent) {
    // A permission granted elsewhere shows once the app is active again.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                refresh();
            }
        });
    }
    // No service is attached yet, so this leaves the permission false until one is handed in.
    refresh();
}

// Changes only this member and writes nothing to the store, so whoever sets it has to keep it in
// step with the stored switch.
void ClipboardSettingsRowsModel::setHistoryEnabled(bool on) {
    if (on != historyEnabled_) {
        historyEnabled_ = on;
        Q_EMIT changed();
    }
}

QVariantList ClipboardSettingsRowsModel::sizes() {
    QVariantList list;
    for (const ClipboardHistorySize size : kAllClipboardHistorySizes) {
        list.append(QVariantMap{{QStringLiteral("raw"), QString::number(static_cast<int>(size))},
                                {QStringLiteral("title"), title(size)}});
    }
    return list;
}

int ClipboardSettingsRowsModel::size() const {
    if (!service()) {
        return static_cast<int>(ClipboardHistorySize::small);
    }
    return static_cast<int>(loadClipboardHistorySize(service()->settings()));
}

void ClipboardSettingsRowsModel::setSize(int count) {
    // A count that matches no known size gives an empty optional, and the stored size stays as it
    // was.
    const std::optional<ClipboardHistorySize> size = clipboardHistorySizeFromRawValue(count);
    if (service() && size) {
        service()->settings().setValue(QString::fromLatin1(kClipboardHistorySizeKey),
                                       QVariant::fromValue<qint64>(static_cast<qint64>(*size)));
    }
}

// False needs a service and a stored value that reads as false.
bool ClipboardSettingsRowsModel::detectSecrets() const {
    const QString key = QString::fromLatin1(ClipboardIntake::detectSecretsKey);
    // A missing switch counts as on.
    return !service() || !service()->settings().value(key).isValid() || service()->settings().boolValue(key);
}

void ClipboardSettingsRowsModel::setDetectSecrets(bool on) {
    if (service()) {
        service()->settings().setValue(QString::fromLatin1(ClipboardIntake::detectSecretsKey), on);
    }
}

QString ClipboardSettingsRowsModel::accessHelp() {
    return L10n::string(QStringLiteral("Needs Accessibility access to send Ctrl+V to the app you're in."));
}

QString ClipboardSettingsRowsModel::detectSecretsHelp() {
    return L10n::string(QStringLiteral("Masks API keys and tokens, never saves them and removes them after 60 seconds"));
}

void ClipboardSettingsRowsModel::refresh() {
    if (service()) {
        // Must come before the rebuild, which copies the service's answer into the member.
        service()->refreshCanPaste();
    }
    rebuild();
    Q_EMIT changed();
}

void ClipboardSettingsRowsModel::rebuild() {
    trusted_ = service() && service()->canPaste();
}

}  // namespace orbly

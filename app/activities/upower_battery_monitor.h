#pragma once

#include "app/shell/notch_services.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <optional>

namespace orbly {

// The internal battery as UPower on the system bus reports it. Readings happen at start
// and whenever UPower says something changed (a device added or removed, a property of
// the daemon or of the battery read last); there is no poll. Without UPower there is no
// snapshot and nothing is ever reported. Main thread only.
class UPowerBatteryMonitor final : public BatteryMonitor {
    Q_OBJECT
public:
    explicit UPowerBatteryMonitor(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    // Reads once; the first start also subscribes to UPower's changes.
    void start() override;
    // The first device of EnumerateDevices that gives a snapshot, with the daemon's OnBattery.
    std::optional<BatterySnapshot> readSnapshot() const override { return read().snapshot; }
    std::optional<BatterySnapshot> snapshot() const override { return snapshot_; }

    // Reads now, publishes a changed snapshot and reports a charger transition.
    void refresh();

private:
    struct Reading {
        std::optional<BatterySnapshot> snapshot;
        QString device;  // the object path it came from
    };
    Reading read() const;

private Q_SLOTS:
    void propertiesChanged(const QDBusMessage& message);
    void devicesChanged();

private:
    QDBusConnection bus_;
    std::optional<BatterySnapshot> snapshot_;
    QString device_;
    bool hasReading_ = false;
    bool subscribed_ = false;
};

}  // namespace orbly

/*
 * Claims the app's bus name for one process per session and carries later launches to it. A caller
 * runs claim() first: it exports the Adaptor object on a thread of its own, then asks for the
 * name, and the outcome decides the role. A secondary then calls forward(), whose D-Bus call
 * reaches the primary's Adaptor; the slot there queues a lambda that emits the owner's signal on
 * the owner's thread. The fake keeps the same contract through a shared registry pointer, without
 * a bus or a thread.
 */
#include "platform/instance/single_instance.h"

#include "kit/foundation/log_categories.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QThread>

namespace orbly::platform {

// org.freedesktop.Application as the primary instance serves it, from its own thread:
// each call is answered at once and its work queued to the owner on the main thread.
class DBusSingleInstance::Adaptor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit Adaptor(DBusSingleInstance* owner) : owner_(owner) {}

public Q_SLOTS:
    // A launch without URLs.
    void Activate(const QVariantMap& platformData) {
        Q_UNUSED(platformData);
        // The owner is the context object, so the lambda runs on its thread, and a call still
        // queued when the owner is destroyed is dropped instead of touching it.
        QMetaObject::invokeMethod(owner_, [owner = owner_] { Q_EMIT owner->activated(); }, Qt::QueuedConnection);
    }
    void Open(const QStringList& uris, const QVariantMap& platformData) {
        Q_UNUSED(platformData);
        // An empty list emits nothing, though the sender still gets its reply.
        if (!uris.isEmpty()) {
            QMetaObject::invokeMethod(
                owner_, [owner = owner_, uris] { Q_EMIT owner->urlsReceived(uris); }, Qt::QueuedConnection);
        }
    }
    // The app exports no actions.
    void ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData) {
        Q_UNUSED(name);
        Q_UNUSED(parameter);
        Q_UNUSED(platformData);
    }

private:
    DBusSingleInstance* owner_;
};

DBusSingleInstance::DBusSingleInstance(QObject* parent) : SingleInstance(parent) {}

// Teardown runs in this order so that no call can meet a half-destroyed object: the bus stops
// delivering first, then the thread ends, and the adaptor, which lived on that thread, is deleted
// once nothing runs there.
DBusSingleInstance::~DBusSingleInstance() {
    if (claimed_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(objectPath);
        bus.unregisterService(serviceName);
    }
    if (thread_) {
        thread_->quit();
        thread_->wait();
    }
    delete adaptor_;
}

SingleInstance::Role DBusSingleInstance::claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcPlatform) << "single instance: no session bus; running without one";
        return Role::unavailable;
    }
    // Thread and adaptor are made once and stay after a failed claim, so a later claim() reuses
    // them.
    if (!adaptor_) {
        thread_ = std::make_unique<QThread>();
        thread_->setObjectName(QStringLiteral("single instance"));
        // No parent: Qt refuses to move an object that has one to another thread.
        adaptor_ = new Adaptor(this);
        adaptor_->moveToThread(thread_.get());
        thread_->start();
    }
    // The object first, so a launch that sees the name can call it at once.
    if (!bus.registerObject(objectPath, adaptor_, QDBusConnection::ExportAllSlots)) {
        qCWarning(lcPlatform) << "single instance: cannot export" << objectPath;
        return Role::unavailable;
    }
    if (!bus.registerService(serviceName)) {
        // The name was not granted, so this process must not go on serving the object. If the name
        // has an owner this launch is secondary; if it has none, or the question itself fails, it
        // runs alone.
        bus.unregisterObject(objectPath);
        const auto owner = bus.interface()->isServiceRegistered(serviceName);
        return owner.isValid() && owner.value() ? Role::secondary : Role::unavailable;
    }
    claimed_ = true;
    return Role::primary;
}

bool DBusSingleInstance::forward(const QStringList& urls) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                       urls.isEmpty() ? QStringLiteral("Activate")
                                                                      : QStringLiteral("Open"));
    if (urls.isEmpty()) {
        call << QVariantMap();
    } else {
        call << urls << QVariantMap();
    }
    // Blocks the calling thread for up to ten seconds (10000 ms); a timeout arrives as an error
    // message like any other failure and yields false.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCWarning(lcPlatform) << "single instance: the running app did not take the URLs:" << reply.errorMessage();
        return false;
    }
    return true;
}

FakeSingleInstance::FakeSingleInstance(std::shared_ptr<Registry> registry, QObject* parent)
    : SingleInstance(parent), registry_(std::move(registry)) {}

FakeSingleInstance::~FakeSingleInstance() {
    // A secondary that goes away leaves the primary's entry alone.
    if (registry_->primary == this) {
        registry_->primary = nullptr;
    }
}

SingleInstance::Role FakeSingleInstance::claim() {
    if (!registry_->available) {
        return Role::unavailable;
    }
    // Claiming again as the primary is allowed and answers primary once more.
    if (registry_->primary && registry_->primary != this) {
        return Role::secondary;
    }
    registry_->primary = this;
    return Role::primary;
}

bool FakeSingleInstance::forward(const QStringList& urls) {
    // The primary does not forward to itself, so a lone instance gets false.
    if (!registry_->primary || registry_->primary == this) {
        return false;
    }
    if (urls.isEmpty()) {
        Q_EMIT registry_->primary->activated();
    } else {
        Q_EMIT registry_->primary->urlsReceived(urls);
    }
    return true;
}

}  // namespace orbly::platform

#include "single_instance.moc"

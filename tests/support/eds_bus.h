#pragma once

// GLib's headers name struct members "signals", which Qt defines as a keyword: they come first.
#include <gio/gio.h>

#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <map>

namespace orbly::test {

// A session bus of the test's own, with throw-away XDG folders for everything it starts.
// With `eds` its service folder holds Debian's Evolution Data Server services (the source
// registry and the calendar factory, started on demand); without, it has no service folder
// at all, so nothing of EDS can start, unless `services` names some (file name to its
// text). This process then uses it as its session bus, so it must come before anything
// touches that bus.
class EdsBus {
public:
    explicit EdsBus(bool eds, const std::map<QString, QByteArray>& services = {}) {
        const QString root = QString::fromStdString(folder_.path().string());
        QString serviceDir;
        for (const auto& [name, text] : services) {
            QDir(root).mkpath(QStringLiteral("services"));
            QFile file(root + QStringLiteral("/services/") + name);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(text);
            }
            serviceDir = QStringLiteral("  <servicedir>%1/services</servicedir>\n").arg(root);
        }
        if (eds) {
            QDir(root).mkpath(QStringLiteral("services"));
            for (const char* name : {"org.gnome.evolution.dataserver.Sources5.service",
                                     "org.gnome.evolution.dataserver.Calendar8.service",
                                     "org.gnome.evolution.dataserver.UserPrompter0.service"}) {
                QFile::link(QStringLiteral("/usr/share/dbus-1/services/") + QLatin1String(name),
                            root + QStringLiteral("/services/") + QLatin1String(name));
            }
            serviceDir = QStringLiteral("  <servicedir>%1/services</servicedir>\n").arg(root);
        }
        QFile config(root + QStringLiteral("/session.conf"));
        config.open(QIODevice::WriteOnly);
        config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                    "<busconfig>\n  <type>session</type>\n  <listen>unix:tmpdir=%1</listen>\n"
                                    "  <auth>EXTERNAL</auth>\n%2"
                                    "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                    "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n"
                                    "</busconfig>\n")
                         .arg(root, serviceDir)
                         .toUtf8());
        config.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const QString path = root + QLatin1Char('/') + QLatin1String(name);
            QDir().mkpath(path);
            env.insert(QLatin1String(name), path);
        }
        // No dconf on this bus.
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        daemon_.setProcessEnvironment(env);
        logPath_ = root + QStringLiteral("/bus.log");
        daemon_.setStandardErrorFile(logPath_);
        environment_ = env;
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                      QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted(10000) && daemon_.waitForReadyRead(10000)) {
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
            environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
            qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
            qputenv("GSETTINGS_BACKEND", "memory");
            // GLib's shared connection ends the process when its bus goes; this bus goes
            // with the test.
            connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
            if (connection_) {
                g_dbus_connection_set_exit_on_close(connection_, FALSE);
            }
        }
    }
    ~EdsBus() {
        if (connection_) {
            g_object_unref(connection_);
        }
        daemon_.terminate();
        daemon_.waitForFinished(10000);
    }
    bool ok() const { return !address_.isEmpty(); }
    const QString& address() const { return address_; }
    // What the bus has logged so far: among others each service it starts and who asked.
    QString log() const {
        QFile file(logPath_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The bus and the throw-away folders, for a program the test starts on it.
    QProcessEnvironment environment() const { return environment_; }

private:
    testing::TempDir folder_;
    QProcess daemon_;
    GDBusConnection* connection_ = nullptr;
    QString address_;
    QString logPath_;
    QProcessEnvironment environment_;
};

}  // namespace orbly::test

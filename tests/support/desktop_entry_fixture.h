#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

namespace orbly::testing {

// An "applications" folder inside `root` holding one desktop entry, `<id>.desktop`, whose
// Exec runs a script that writes its arguments and working folder into a marker file: a
// launch is seen on disk.
class MarkerDesktopEntry {
public:
    MarkerDesktopEntry(const QString& root, const QString& id, const QString& name = QStringLiteral("Marker App"))
        : root_(root) {
        QDir(root).mkpath(QStringLiteral("applications"));
        const QString script = root + QStringLiteral("/launched app.sh");
        QFile file(script);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("#!/bin/sh\nprintf '%s\\n' \"$@\" \"$(pwd)\" > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n");
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        writeEntry(id, QStringLiteral("Name=") + name + QStringLiteral("\nExec=\"") + script + QStringLiteral("\" \"") +
                           marker() + QStringLiteral("\" %U\n"));
    }

    // Writes an entry of the folder with the given keys after the group line.
    void writeEntry(const QString& id, const QString& keys) const {
        QFile entry(applications() + QLatin1Char('/') + id + QStringLiteral(".desktop"));
        if (entry.open(QIODevice::WriteOnly)) {
            entry.write(QStringLiteral("[Desktop Entry]\nType=Application\n%1").arg(keys).toUtf8());
        }
    }

    QString applications() const { return root_ + QStringLiteral("/applications"); }
    QString marker() const { return root_ + QStringLiteral("/marker"); }
    // The marker's lines once the script has run (waits up to 10 s for the process).
    QStringList waitForMarker() const {
        if (!QTest::qWaitFor([this] { return QFile::exists(marker()); }, 10000)) {
            return {};
        }
        QFile file(marker());
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString root_;
};

}  // namespace orbly::testing

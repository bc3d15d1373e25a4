#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace orbly::testing {

// A file manager on the session bus, as the desktop's would answer ShowItems.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString&) { shown = uris; }
};

}  // namespace orbly::testing

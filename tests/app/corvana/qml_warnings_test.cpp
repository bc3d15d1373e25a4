// Every QML warning fails the test during which it was printed: a binding loop, a
// failed binding or a bad anchor only prints, and the library's views must load clean.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace corvana {
namespace {

QMutex warningsLock;
QStringList warnings;
QtMessageHandler previousHandler = nullptr;

bool isQmlWarning(const QMessageLogContext& context, const QString& message) {
    const QLatin1String category(context.category ? context.category : "");
    const QLatin1String file(context.file ? context.file : "");
    return category == QLatin1String("qml") || category == QLatin1String("js") ||
           category.startsWith(QLatin1String("qt.qml")) || file.startsWith(QLatin1String("qrc:")) ||
           file.startsWith(QLatin1String("file:")) || message.startsWith(QLatin1String("qrc:")) ||
           message.contains(QLatin1String("Binding loop"));
}

void recordWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg && isQmlWarning(context, message)) {
        QMutexLocker locker(&warningsLock);
        warnings.append(message);
    }
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

class QmlWarningListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        {
            QMutexLocker locker(&warningsLock);
            warnings.clear();
        }
        previousHandler = qInstallMessageHandler(recordWarning);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        qInstallMessageHandler(previousHandler);
        previousHandler = nullptr;
        QMutexLocker locker(&warningsLock);
        for (const QString& warning : std::as_const(warnings)) {
            ADD_FAILURE() << "QML warning: " << warning.toStdString();
        }
        warnings.clear();
    }
};

// Added once the flags are read, after the printers: a listener hears a test's end
// before those added earlier, so its failures count for the test that is ending.
class QmlWarningEnvironment : public ::testing::Environment {
    void SetUp() override {
        if (!added_) {
            ::testing::UnitTest::GetInstance()->listeners().Append(new QmlWarningListener);
            added_ = true;
        }
    }
    bool added_ = false;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QmlWarningEnvironment);

}  // namespace
}  // namespace corvana

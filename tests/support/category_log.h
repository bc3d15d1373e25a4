#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <utility>

namespace orbly::testing {

// The lines logged in one category while it lives, one at a time (its handler is the
// process's). Other messages go to the handler it replaced.
class CategoryLog {
public:
    explicit CategoryLog(QByteArray category) : category_(std::move(category)) {
        current() = this;
        previous_ = qInstallMessageHandler(&CategoryLog::handle);
    }
    ~CategoryLog() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    CategoryLog(const CategoryLog&) = delete;
    CategoryLog& operator=(const CategoryLog&) = delete;

    QStringList lines;

private:
    static CategoryLog*& current() {
        static CategoryLog* log = nullptr;
        return log;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        CategoryLog* log = current();
        if (log == nullptr) {
            return;
        }
        if (context.category != nullptr && log->category_ == context.category) {
            log->lines.append(text);
        } else if (log->previous_ != nullptr) {
            log->previous_(type, context, text);
        }
    }

    QByteArray category_;
    QtMessageHandler previous_ = nullptr;
};

}  // namespace orbly::testing

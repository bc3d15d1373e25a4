#pragma once

// Helpers of the end-to-end tool programs that a script drives through a pipe.

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <cstdio>
#include <functional>
#include <string>

#include <unistd.h>

namespace orbly::e2e {

// One line on stdout, flushed at once for the script that waits for it.
inline void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Hands each whole line read from stdin, trimmed, to `handle`; quits the application at
// the end of the input.
class StdinCommands {
public:
    explicit StdinCommands(std::function<void(const QString&)> handle)
        : handle_(std::move(handle)), input_(STDIN_FILENO, QSocketNotifier::Read) {
        QObject::connect(&input_, &QSocketNotifier::activated, [this] { readAvailable(); });
    }

private:
    void readAvailable() {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input_.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending_.append(buffer, std::size_t(n));
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            const QString line = QString::fromStdString(pending_.substr(0, end)).trimmed();
            pending_.erase(0, end + 1);
            handle_(line);
        }
    }

    std::function<void(const QString&)> handle_;
    QSocketNotifier input_;
    std::string pending_;
};

}  // namespace orbly::e2e

/*
 * Helpers for the agent tests that start real programs: the path of the system Python, a check
 * that skips a test without it, and a blocking runProcess() that feeds input and collects the
 * output.
 */
#pragma once

#include "tests/support/temp_dir.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>

namespace orbly::testing {

// Debian's own interpreter: it has json and tomllib whatever the PATH holds.
inline QString systemPython() { return QStringLiteral("/usr/bin/python3"); }

struct ProcessResult {
    // -1 also stands for a program that did not start, timed out or crashed.
    int exitCode = -1;
    QByteArray output;  // stdout and stderr together
};

inline ProcessResult runProcess(const QString& program, const QStringList& arguments,
                                const QByteArray& input = {}) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(30000)) {
        return {-1, "could not start " + program.toUtf8()};
    }
    process.write(input);
    // Signals end of input; a program that reads to the end, such as cat, would otherwise hang
    // until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to end before the QProcess is destroyed.
        process.waitForFinished();
        return {-1, "timed out"};
    }
    // The exit code means something only after a normal exit.
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, process.readAll()};
}

// Runs a Python script with the given arguments; a test without the interpreter skips.
#define ORBLY_REQUIRE_PYTHON()                                                  \
    do {                                                                        \
        if (!QFile::exists(::orbly::testing::systemPython())) {                 \
            GTEST_SKIP() << "no " << ::orbly::testing::systemPython().toStdString(); \
        }                                                                       \
    } while (false)

inline std::string stdString(const QByteArray& bytes) { return bytes.toStdString(); }

}  // namespace orbly::testing

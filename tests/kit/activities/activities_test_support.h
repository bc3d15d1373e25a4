#pragma once

#include "kit/foundation/app_paths.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace orbly::testing {

// The process's own user and files, with only these environment variables set.
inline PathEnvironment environmentWith(std::map<std::string, std::string> variables) {
    PathEnvironment env = PathEnvironment::system();
    env.variable = [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional(found->second);
    };
    return env;
}

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// What a shell of the user gives the tool: the system's PATH and a UTF-8 locale.
inline QProcessEnvironment toolEnvironment() {
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

// Runs the `orbly` tool under dash. Events of this thread run while it waits, so a
// server living on it can answer.
inline ToolRun runTool(const std::filesystem::path& tool, const QStringList& arguments,
                       const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("dash"), QStringList{QString::fromStdString(tool.string())} + arguments);
    ToolRun run;
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "dash did not start";
        return run;
    }
    process.closeWriteChannel();
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000)) {
        ADD_FAILURE() << "the tool did not finish";
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

}  // namespace orbly::testing

/*
 * Covers the core logger, which passes each line to one replaceable sink, and the bridge that
 * turns those lines into Qt messages under a category per area. CoreLogTest records what its own
 * sink receives, while QtLogTest hooks Qt's message handler and records what comes out at the far
 * end. Sink, handler and filter rules are global to the process, so the fixtures change them in
 * SetUp and undo that in TearDown. Tests that use these fixtures must not run concurrently in one
 * process.
 */
#include "kit/foundation/log.h"
#include "kit/foundation/log_categories.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <stdexcept>
#include <string>
#include <vector>

namespace orbly {
namespace {

// Holds its own copies of the texts, because the sink receives string views that may not outlive
// the call.
struct CoreLine {
    LogLevel level;
    std::string category;
    std::string message;
    bool operator==(const CoreLine&) const = default;
};

class CoreLogTest : public ::testing::Test {
protected:
    // setLogSink returns the sink it replaces, so one call both saves the old one and makes each
    // test start without any.
    void SetUp() override { previous_ = setLogSink({}); }
    void TearDown() override { setLogSink(previous_); }

    // The sink captures this fixture by pointer. TearDown has to replace it before the fixture is
    // destroyed, or a later log call would append to a dead vector.
    void capture() {
        setLogSink([this](LogLevel level, std::string_view category, std::string_view message) {
            lines.push_back({level, std::string(category), std::string(message)});
        });
    }

    std::vector<CoreLine> lines;

private:
    LogSink previous_;
};

// orbly-hook installs no sink and must not write a byte.
TEST_F(CoreLogTest, WithoutASinkNothingIsWritten) {
    EXPECT_FALSE(hasLogSink());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    for (const auto level : {LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error}) {
        log(level, "agents", "a line");
    }
    logFailure("shelf", "failed to save shelf", "disk full");
    // Fetching the captured text also ends the capture and gives the stream back.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(CoreLogTest, SinkGetsEveryLineAsGiven) {
    capture();
    EXPECT_TRUE(hasLogSink());
    log(LogLevel::debug, "dictation.engine", "finalised in 12.5 ms (engine external)");
    // An empty category is passed on as it is; the core does not substitute a default.
    log(LogLevel::warning, "", "no area");
    // logFailure is an error-level line whose message is built as "Orbly: ", the action, ": " and
    // the reason.
    logFailure("shelf", "failed to save shelf", "No space left on device");
    const std::vector<CoreLine> expected = {
        {LogLevel::debug, "dictation.engine", "finalised in 12.5 ms (engine external)"},
        {LogLevel::warning, "", "no area"},
        {LogLevel::error, "shelf", "Orbly: failed to save shelf: No space left on device"},
    };
    EXPECT_EQ(lines, expected);

    // Replacing hands back the old sink; removing stops the lines.
    const auto replaced = setLogSink({});
    // The returned sink is the capturing one from above, so it converts to true.
    EXPECT_TRUE(static_cast<bool>(replaced));
    log(LogLevel::error, "shelf", "dropped");
    // The line logged after removal is neither stored nor queued, so the count stays at three.
    EXPECT_EQ(lines.size(), expected.size());
}

TEST_F(CoreLogTest, AThrowingSinkIsContained) {
    // The exception has to stop inside the logger; otherwise reporting a problem could itself
    // break the caller. logFailure is tried as well because it reaches the same sink.
    setLogSink([](LogLevel, std::string_view, std::string_view) { throw std::runtime_error("sink broke"); });
    EXPECT_NO_THROW(log(LogLevel::error, "notes", "line"));
    EXPECT_NO_THROW(logFailure("notes", "failed to save notes", "oops"));
}

TEST(LogFormat, FailureLineAndLevelNames) {
    EXPECT_EQ(failureLine("failed to save shelf", "The file couldn't be saved."),
              "Orbly: failed to save shelf: The file couldn't be saved.");
    // An empty reason gets no special form: the separator and its trailing space remain.
    EXPECT_EQ(failureLine("failed to save timers", ""), "Orbly: failed to save timers: ");
    EXPECT_EQ(toString(LogLevel::debug), "debug");
    EXPECT_EQ(toString(LogLevel::info), "info");
    EXPECT_EQ(toString(LogLevel::warning), "warning");
    EXPECT_EQ(toString(LogLevel::error), "error");
}

struct QtLine {
    QtMsgType type;
    QString category;
    QString message;
};

// Qt takes a plain function pointer as its handler, which cannot capture a fixture, so the target
// vector is reached through this global. It is set only while a QtLogTest runs, and messages are
// dropped while it is null.
std::vector<QtLine>* gQtLines = nullptr;

void captureQt(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (gQtLines != nullptr) {
        gQtLines->push_back({type, QString::fromUtf8(context.category), message});
    }
}

class QtLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousSink_ = setLogSink({});
        // The trailing wildcard covers the root category and everything below it at all
        // severities, so a threshold set where a category is declared cannot hide a line from
        // these tests.
        QLoggingCategory::setFilterRules(QStringLiteral("app.corvana.orbly*=true"));
        gQtLines = &lines;
        previousHandler_ = qInstallMessageHandler(captureQt);
    }
    // The handler is removed before the pointer is cleared and before the lines vector goes away
    // with the fixture. The sink is restored last, which also takes out the bridge if the test
    // installed it.
    void TearDown() override {
        qInstallMessageHandler(previousHandler_);
        gQtLines = nullptr;
        QLoggingCategory::setFilterRules(QString());
        setLogSink(previousSink_);
    }

    std::vector<QtLine> lines;

private:
    LogSink previousSink_;
    QtMessageHandler previousHandler_ = nullptr;
};

TEST_F(QtLogTest, CategoriesCarryTheBundleIdentifierAndArea) {
    struct Case {
        const char* area;
        const char* name;
    };
    // A known area is appended to the bundle identifier after a dot, and "dictation.engine" is an
    // area of its own beside "dictation". Empty and unknown names fall back to the root category.
    // Matching is case-sensitive, so "Shelf" falls back too.
    const Case cases[] = {
        {"notch", "app.corvana.orbly.notch"},
        {"shelf", "app.corvana.orbly.shelf"},
        {"reminders", "app.corvana.orbly.reminders"},
        {"platform", "app.corvana.orbly.platform"},
        {"foundation", "app.corvana.orbly.foundation"},
        {"app", "app.corvana.orbly.app"},
        {"call-transcript", "app.corvana.orbly.call-transcript"},
        {"dictation.engine", "app.corvana.orbly.dictation.engine"},
        {"dictation", "app.corvana.orbly.dictation"},
        {"external", "app.corvana.orbly.external"},
        {"", "app.corvana.orbly"},
        {"no.such.area", "app.corvana.orbly"},
        {"Shelf", "app.corvana.orbly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        EXPECT_STREQ(logCategory(c.area).categoryName(), c.name);
    }
    // Compares addresses: lookup by name must return the very object the accessor returns, not a
    // second category with the same name.
    EXPECT_EQ(&logCategory("timers"), &lcTimers());
}

// Follows a line along the whole path: log, the bridge as sink, the category for its area, Qt's
// handler and then lines.
TEST_F(QtLogTest, BridgeForwardsCoreLinesIntoTheirCategories) {
    installCoreLogBridge();
    struct Case {
        LogLevel level;
        const char* area;
        const char* message;
        // The error level maps to QtCriticalMsg and not to QtFatalMsg, which would end the
        // process.
        QtMsgType type;
        const char* category;
    };
    const Case cases[] = {
        {LogLevel::debug, "dictation.engine", "finalised in 3.0 ms", QtDebugMsg, "app.corvana.orbly.dictation.engine"},
        {LogLevel::info, "agents", "hook installed", QtInfoMsg, "app.corvana.orbly.agents"},
        {LogLevel::warning, "call-transcript", "tap lost", QtWarningMsg, "app.corvana.orbly.call-transcript"},
        {LogLevel::error, "unknown", "odd area", QtCriticalMsg, "app.corvana.orbly"},
        // Plain text, never a format; UTF-8 survives.
        {LogLevel::error, "clipboard", "100% %s %n \xc3\xa9t\xc3\xa9 \"quoted\"", QtCriticalMsg,
         "app.corvana.orbly.clipboard"},
    };
    for (const auto& c : cases) {
        log(c.level, c.area, c.message);
    }
    // The loop uses one index for both lists, so a differing count has to stop the test first.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].message);
        EXPECT_EQ(lines[i].type, cases[i].type);
        EXPECT_EQ(lines[i].category, QString::fromUtf8(cases[i].category));
        EXPECT_EQ(lines[i].message, QString::fromUtf8(cases[i].message));
    }
}

TEST_F(QtLogTest, FailureLineGoesToTheCategory) {
    // This overload takes a Qt category and needs no bridge: SetUp left the core without a sink,
    // and the line still arrives.
    logFailure(lcShelf(), QStringLiteral("failed to save shelf"), QStringLiteral("No space left on device"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].type, QtCriticalMsg);
    EXPECT_EQ(lines[0].category, QStringLiteral("app.corvana.orbly.shelf"));
    EXPECT_EQ(lines[0].message, QStringLiteral("Orbly: failed to save shelf: No space left on device"));
}

TEST_F(QtLogTest, DisabledCategoriesStayQuiet) {
    installCoreLogBridge();
    // These rules replace the ones from SetUp instead of adding to them. Only debug is switched
    // off for notes, so the warning still gets through.
    QLoggingCategory::setFilterRules(QStringLiteral("app.corvana.orbly.notes.debug=false"));
    log(LogLevel::debug, "notes", "hidden");
    log(LogLevel::warning, "notes", "shown");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, QStringLiteral("shown"));
}

}  // namespace
}  // namespace orbly

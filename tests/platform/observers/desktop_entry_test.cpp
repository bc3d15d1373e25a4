#include "platform/observers/app_identity.h"
#include "platform/observers/desktop_entry.h"
#include "tests/support/desktop_entry_fixture.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

using Kind = DesktopLaunchError::Kind;

TEST(DesktopExec, ArgumentsAsTheEntryRulesSay) {
    const DesktopExecContext context{QStringLiteral("Tamblin"), QStringLiteral("tamblin-icon"),
                                     QStringLiteral("/apps/app.corvana.tamblin.desktop")};
    // The Exec values as written in the file.
    const struct {
        const char* exec;
        QStringList arguments;
    } cases[] = {
        {R"(tamblin)", {"tamblin"}},
        {R"("/opt/My Apps/tamblin" --new-window %U)", {"/opt/My Apps/tamblin", "--new-window"}},
        {R"(tamblin %f %F %u %d %D %n %N %v %m)", {"tamblin"}},
        {R"(tamblin --title=%c --from %k)", {"tamblin", "--title=Tamblin", "--from", "/apps/app.corvana.tamblin.desktop"}},
        {R"(tamblin %i --now)", {"tamblin", "--icon", "tamblin-icon", "--now"}},
        {R"(tamblin --load=100%% --file=%f)", {"tamblin", "--load=100%", "--file="}},
        // Inside quotes \" \` \$ \\ stand for the character; the string rules take "\\" first.
        {R"(sh -c "echo \\"a\\" \\$HOME \\`x\\` \\\\")", {"sh", "-c", R"(echo "a" $HOME `x` \)"}},
        // A lone backslash before a quote (not a string escape) is left for the quoting.
        {R"(sh -c "printf \"%%s\" x")", {"sh", "-c", R"(printf "%s" x)"}},
        {R"(tamblin "a\sb"  "")", {"tamblin", "a b", ""}},
        // Nothing is a shell: these are plain arguments.
        {R"(tamblin ; rm -rf ~ | 'x y' > out)", {"tamblin", ";", "rm", "-rf", "~", "|", "'x", "y'", ">", "out"}},
    };
    for (const auto& c : cases) {
        const auto arguments = desktopExecArguments(QString::fromUtf8(c.exec), context);
        ASSERT_TRUE(arguments.has_value()) << c.exec << ": " << arguments.error().description().toStdString();
        EXPECT_EQ(*arguments, c.arguments) << c.exec;
    }
    // Without an icon %i stands for nothing.
    EXPECT_EQ(desktopExecArguments(QStringLiteral("tamblin %i"), {}), (QStringList{"tamblin"}));
}

TEST(DesktopExec, MalformedLinesAreRefused) {
    const struct {
        const char* exec;
        Kind kind;
    } cases[] = {
        {R"(tamblin "unclosed)", Kind::badCommand},
        {R"(tamblin %x)", Kind::badCommand},
        {R"(tamblin 50%)", Kind::badCommand},
        {R"()", Kind::noCommand},
        {R"(   )", Kind::noCommand},
        {R"(%U)", Kind::noCommand},
        {R"("" --flag)", Kind::noCommand},
    };
    for (const auto& c : cases) {
        const auto arguments = desktopExecArguments(QString::fromUtf8(c.exec), {});
        ASSERT_FALSE(arguments.has_value()) << c.exec;
        EXPECT_EQ(arguments.error().kind, c.kind) << c.exec;
        EXPECT_FALSE(arguments.error().description().isEmpty());
    }
}

TEST(DesktopLaunch, TheResolverRunsTheInstalledEntryWithoutAShell) {
    testing::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    testing::MarkerDesktopEntry entry(root, QStringLiteral("app.corvana.tamblin"), QStringLiteral("Tamblin"));
    // A working folder of its own, and a field code and a shell character that must arrive
    // as they are.
    QDir(root).mkpath(QStringLiteral("work"));
    entry.writeEntry(QStringLiteral("app.corvana.tamblin"),
                     QStringLiteral("Name=Tamblin\nName[de]=Tamblin DE\nPath=%1/work\nExec=\"%1/launched app.sh\" "
                                    "\"%2\" --name=%c ;$HOME %F\n")
                         .arg(root, entry.marker()));
    AppIdentityResolver apps({entry.applications()}, QStringLiteral("/proc"), QStringLiteral("de_DE"), {});
    ASSERT_TRUE(apps.find(QStringLiteral("app.corvana.tamblin")));
    const auto launched = apps.launch(QStringLiteral("app.corvana.tamblin"));
    ASSERT_TRUE(launched.has_value()) << launched.error().description().toStdString();
    EXPECT_EQ(entry.waitForMarker(),
              (QStringList{entry.marker(), QStringLiteral("--name=Tamblin DE"), QStringLiteral(";$HOME"),
                           root + QStringLiteral("/work")}));

    // Gone since the index was made: the launch reads the folder again.
    QFile::remove(entry.applications() + QStringLiteral("/app.corvana.tamblin.desktop"));
    EXPECT_EQ(apps.launch(QStringLiteral("app.corvana.tamblin")).error().kind, Kind::unreadable);
    // A program that is not there.
    entry.writeEntry(QStringLiteral("app.corvana.runnock"), QStringLiteral("Exec=/nonexistent/runnock\n"));
    EXPECT_EQ(apps.launch(QStringLiteral("app.corvana.runnock")).error().kind, Kind::startFailed);
    entry.writeEntry(QStringLiteral("app.corvana.broken"), QStringLiteral("Exec=broken \"open\n"));
    EXPECT_EQ(apps.launch(QStringLiteral("app.corvana.broken")).error().kind, Kind::badCommand);
}

}  // namespace
}  // namespace orbly::platform

// The dictation inserter on the Linux backends (the X11 workspace, AT-SPI, XTEST and the
// Qt clipboard), driven through stdin: "insert <pid> <category> <bundle id> <text>", the
// text with "\n" for a line break, prints "inserted <name>" (the app showed it took the
// text), "sent <name>" (keys sent, nothing to tell) or "failed <error kind>";
// "context" prints "context <bundle id> <page host> <category>" ("none" for none) of the
// app in front. Stays running until stdin ends, so a clipboard it restored is still served.
#include "app/dictation/app_context_capture.h"
#include "app/dictation/text_inserter.h"
#include "kit/foundation/settings_store.h"
#include "platform/accessibility/atspi_accessibility_client.h"
#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/qt_system_clipboard.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/x11_workspace.h"
#include "platform/permissions/atspi_accessibility_probe.h"
#include "tests/e2e/tools/stdin_commands.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

QString kindName(const orbly::DictationError& error) {
    using K = orbly::DictationError::Kind;
    switch (error.kind) {
    case K::noSpeech: return QStringLiteral("noSpeech");
    case K::secureField: return QStringLiteral("secureField");
    case K::permissionDenied: return QStringLiteral("permissionDenied");
    case K::insertionFailed: return QStringLiteral("insertionFailed");
    case K::targetLost: return QStringLiteral("targetLost");
    default: return QStringLiteral("other");
    }
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    using namespace orbly;
    platform::X11Workspace workspace;
    if (!workspace.start()) {
        std::fprintf(stderr, "no X11 workspace\n");
        return 1;
    }
    platform::AtspiAccessibilityClient accessibility;
    platform::X11KeyPoster keys;
    platform::AppIdentityResolver apps;
    auto clipboard = platform::QtSystemClipboard::create();
    MemorySettingsStore settings;
    platform::AtspiAccessibilityProbe probe;
    const auto trusted = accessibilityTrustFrom(probe);
    AppContextCapture capture({workspace, accessibility, keys, apps, trusted,
                               static_cast<std::int32_t>(QCoreApplication::applicationPid())});
    TextInserter inserter({nullptr, capture, workspace, accessibility, *clipboard, keys, apps, settings, trusted,
                           mainThreadTimerScheduler()});

    e2e::StdinCommands commands([&](const QString& line) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.value(0) == u"context") {
            const DictationContext context = capture.context();
            e2e::say(QStringLiteral("context %1 %2 %3")
                         .arg(context.bundleID.value_or(QStringLiteral("none")),
                              context.webHost.value_or(QStringLiteral("none")), toString(context.category)));
            return;
        }
        if (parts.size() < 5 || parts[0] != u"insert") {
            e2e::say(QStringLiteral("unknown ") + line);
            return;
        }
        const auto category = appCategoryFromString(parts[2]);
        QString text = parts.mid(4).join(QLatin1Char(' '));
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        const DictationContext context(parts[3], std::nullopt, parts[1].toInt(), std::nullopt,
                                       category.value_or(AppCategory::other));
        // The app in front, with its window, as a run that starts now sees it.
        inserter.insert(text, DictationTarget{context, std::nullopt}, [](TextInserter::Result result) {
            if (result) {
                e2e::say((result->confirmed ? QStringLiteral("inserted ") : QStringLiteral("sent ")) +
                         result->appName.value_or(QStringLiteral("-")));
            } else {
                e2e::say(QStringLiteral("failed ") + kindName(result.error()));
            }
        });
    });
    e2e::say(QStringLiteral("ready"));
    return app.exec();
}

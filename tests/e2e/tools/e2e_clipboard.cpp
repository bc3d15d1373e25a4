// The clipboard on a real X display, for the end-to-end scripts:
//   own TEXT [MARKER]   owns CLIPBOARD with TEXT as text/plain and, when given, the
//                       password-manager MARKER ("x-kde-passwordManagerHint" = "secret",
//                       or an nspasteboard name with empty data); prints "owning" and stays
//                       until terminated
//   host                hosts the clipboard service on the real clipboard and desktop, and
//                       answers commands read from stdin, one per line:
//                         list            "item <index> <kind> <secret 0|1> <text>" per item,
//                                         newest first, then "end"
//                         text <index>    "text <recognised text>" or "text -"
//                         copyback <index>, clearsecret <index>, pick <index> (an Alt-click)
//                       each answered with "ok" (or "failed").
// Settings live in memory; nothing is written to disk but the sandbox's data folder.
#include "app/clipboard/clipboard_images.h"
#include "app/clipboard/clipboard_service.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/qt_system_clipboard.h"
#include "platform/observers/system_events.h"
#include "platform/observers/x11_workspace.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace orbly;

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int own(int argc, char** argv) {
    auto* mime = new QMimeData;
    mime->setText(QString::fromUtf8(argv[2]));
    if (argc > 3) {
        const QString marker = QString::fromUtf8(argv[3]);
        mime->setData(marker, marker == u"x-kde-passwordManagerHint" ? QByteArray("secret") : QByteArray());
    }
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    say(QStringLiteral("owning"));
    return QApplication::exec();
}

QString kindName(ClipboardContent::Kind kind) {
    return toString(kind);
}

int host() {
    auto clipboard = platform::QtSystemClipboard::create();
    platform::X11Workspace workspace;
    (void)workspace.start();
    platform::FakeSystemEvents events;
    platform::X11KeyPoster keys;
    MemorySettingsStore settings;
    settings.registerDefaults(OrblyDefaults::registrationDefaults());
    AppClipboardService::Environment env{*clipboard, workspace, events, keys, settings};
    env.homeDirectory = QDir::homePath();
    // This tool lives in tests/bin, not beside the app: the build's helper reads the images.
    env.recognize = [](const QByteArray& bytes) {
        return runTextRecognizer(QStringLiteral(ORBLY_TEXT_RECOGNIZER), bytes);
    };
    AppClipboardService service(std::move(env));
    service.applyPreferences(true, false, ClipboardRetention::day, true);
    say(service.isPolling() ? QStringLiteral("ready") : QStringLiteral("unavailable"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        for (const QString& line : QString::fromUtf8(buffer, n).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList words = line.split(u' ');
            const QList<ClipboardItem> items = service.history().items();
            const qsizetype index = words.size() > 1 ? words[1].toLongLong() : -1;
            const bool valid = index >= 0 && index < items.size();
            if (words[0] == u"list") {
                for (qsizetype i = 0; i < items.size(); ++i) {
                    say(QStringLiteral("item %1 %2 %3 %4")
                            .arg(i)
                            .arg(kindName(items[i].kind()))
                            .arg(items[i].secret ? 1 : 0)
                            .arg(items[i].content.plainText().replace(u'\n', u' ')));
                }
                say(QStringLiteral("end"));
            } else if (words[0] == u"text" && valid) {
                const auto text = items[index].recognizedText;
                say(QStringLiteral("text ") + (text ? QString(*text).replace(u'\n', u' ') : QStringLiteral("-")));
            } else if (words[0] == u"copyback" && valid) {
                say(service.copyBack(items[index]) ? QStringLiteral("ok") : QStringLiteral("failed"));
            } else if (words[0] == u"clearsecret" && valid) {
                service.clearSecret(items[index].id);
                say(QStringLiteral("ok"));
            } else if (words[0] == u"pick" && valid) {
                service.choose(items[index], true, false);
                say(service.canPaste() ? QStringLiteral("ok") : QStringLiteral("failed"));
            } else {
                say(QStringLiteral("failed"));
            }
        }
    });
    const int status = QApplication::exec();
    service.shutdown();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "own" && argc > 2) {
        return own(argc, argv);
    }
    if (mode == "host") {
        return host();
    }
    std::fprintf(stderr, "usage: e2e_clipboard own TEXT [MARKER] | host\n");
    return 2;
}

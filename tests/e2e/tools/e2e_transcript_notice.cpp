// The consent notice through the real clipboard of an X server of this program's own (no
// other test's clipboard on the shared display meets it): the call-transcript model copies
// it, and xclip, another X client, reads it back.
#include "app/transcripts/call_transcript_model.h"
#include "platform/clipboard/qt_system_clipboard.h"
#include "tests/platform/input/private_x_server.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    const auto* server = orbly::testing::PrivateXServer::shared();
    if (!server) {
        std::fprintf(stderr, "Xvfb cannot start here\n");
        return 1;
    }
    qputenv("DISPLAY", server->display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    orbly::platform::QtSystemClipboard clipboard(QApplication::clipboard(), true);
    orbly::CallTranscriptModel::Environment environment;
    environment.clipboard = &clipboard;
    orbly::CallTranscriptModel model(std::move(environment));
    model.copyConsentNotice();

    const QString expected = QString::fromUtf8(orbly::CallTranscriptModel::consentNoticeText);
    int result = 1;
    QProcess xclip;
    QObject::connect(&xclip, &QProcess::finished, &app, [&](int code, QProcess::ExitStatus status) {
        const QString read = QString::fromUtf8(xclip.readAllStandardOutput());
        if (status == QProcess::NormalExit && code == 0 && read == expected) {
            result = 0;
        } else {
            std::fprintf(stderr, "xclip exited %d and read: %s\n", code, qPrintable(read));
        }
        app.quit();
    });
    QObject::connect(&xclip, &QProcess::errorOccurred, &app, [&](QProcess::ProcessError) {
        std::fprintf(stderr, "xclip did not run\n");
        app.quit();
    });
    // The event loop must run while xclip asks: the app owns the selection and answers.
    QTimer::singleShot(0, &app, [&] {
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    });
    // A generous bound: xclip answers at once when the owner serves the selection.
    QTimer::singleShot(60000, &app, [&] {
        std::fprintf(stderr, "xclip gave no answer\n");
        xclip.kill();
        app.quit();
    });
    app.exec();
    return result;
}

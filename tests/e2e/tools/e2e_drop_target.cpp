// A window that takes file drops as a file manager's folder does: "copy <folder>" copies
// each dropped file into the folder, "move <folder>" moves it there (and answers move).
// Prints "ready" once the X server shows its window, "over X Y" (on the screen) once it has
// answered the drag's source about a position, and, for each drop, "received: " with the
// text/uri-list it was given (line ends as "|").
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "mapped_on_server.h"

#include <cstdio>

namespace {

class Target : public QWidget {
public:
    Target(bool move, QString folder) : move_(move), folder_(std::move(folder)) { setAcceptDrops(true); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!painted_) {
            painted_ = true;
            orbly::e2e::whenMappedOnServer(windowHandle(), [] {
                std::printf("ready\n");
                std::fflush(stdout);
            });
        }
    }
    void dragEnterEvent(QDragEnterEvent* event) override { answer(*event); }
    void dragMoveEvent(QDragMoveEvent* event) override {
        answer(*event);
        // Said once the answer is on its way: Qt sends it after this returns.
        const QPoint at = mapToGlobal(event->position().toPoint());
        QTimer::singleShot(0, this, [at] {
            std::printf("over %d %d\n", at.x(), at.y());
            std::fflush(stdout);
        });
    }
    void dropEvent(QDropEvent* event) override {
        QByteArray list = event->mimeData()->data(QStringLiteral("text/uri-list"));
        list.replace("\r\n", "|");
        std::printf("received: %s\n", list.constData());
        std::fflush(stdout);
        for (const QUrl& url : event->mimeData()->urls()) {
            const QString from = url.toLocalFile();
            const QString to = QDir(folder_).filePath(QFileInfo(from).fileName());
            const bool done = move_ ? QFile::rename(from, to) : QFile::copy(from, to);
            std::printf("%s %s\n", move_ ? "moved" : "copied", done ? "ok" : "failed");
            std::fflush(stdout);
        }
        event->setDropAction(move_ ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
    }

private:
    void answer(QDropEvent& event) {
        if (!event.mimeData()->hasUrls()) {
            event.ignore();
            return;
        }
        event.setDropAction(move_ ? Qt::MoveAction : Qt::CopyAction);
        event.accept();
    }

    bool move_;
    QString folder_;
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: e2e_drop_target copy|move <folder>\n", stderr);
        return 2;
    }
    Target target(QByteArray(argv[1]) == "move", QString::fromLocal8Bit(argv[2]));
    target.setWindowFlag(Qt::BypassWindowManagerHint);
    target.setGeometry(600, 100, 200, 200);
    target.show();
    return QApplication::exec();
}

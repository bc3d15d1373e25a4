// A window that drags a file when pressed and moved, as a file manager does: over XDND,
// with the file's URL, offering a copy (or, with "move" after the file, a move, after
// which a file manager deletes the original; with "move-only", offering nothing but a move,
// as a source that lists no other action does). With "text" after a text in place of the
// file, it drags that text as a browser or an editor does (text/plain only). With "files"
// first, every path after it is dragged at once, offering a copy. Its three types go inline in XdndEnter,
// with no XdndTypeList. Prints "ready" once the X server shows its window, "pressed" for each
// press it gets, "dragging" once
// the drag has begun (only moves after that take the drag along), "status accept" or
// "status refuse" for each answer of the target to a position it was sent, how the drag
// ended, and "finished accept" or "finished refuse" once the target is done with the drop.
// The drag ends when the drop is sent: the target asks for the data after that, so a
// test keeps the source running until the target has finished.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <xcb/xcb.h>

#include "mapped_on_server.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The target's XdndStatus answers, seen before Qt reads them. Qt sends the next position
// only once the last one is answered, so a test learns from these when the target has
// answered a position where the pointer now is.
class StatusPrinter : public QAbstractNativeEventFilter {
public:
    explicit StatusPrinter(xcb_connection_t* c) : status_(atom(c, "XdndStatus")), finished_(atom(c, "XdndFinished")) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
            return false;
        }
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (status_ != XCB_ATOM_NONE && client->type == status_) {
            std::printf("status %s\n", (client->data.data32[1] & 1) ? "accept" : "refuse");
            std::fflush(stdout);
        } else if (finished_ != XCB_ATOM_NONE && client->type == finished_) {
            std::printf("finished %s\n", (client->data.data32[1] & 1) ? "accept" : "refuse");
            std::fflush(stdout);
        }
        return false;
    }

private:
    static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    xcb_atom_t status_ = XCB_ATOM_NONE;
    xcb_atom_t finished_ = XCB_ATOM_NONE;
};

class Source : public QWidget {
public:
    Source(QStringList paths, bool move, bool moveOnly, bool text)
        : paths_(std::move(paths)), move_(move), moveOnly_(moveOnly), text_(text) {}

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
    void mousePressEvent(QMouseEvent* event) override {
        pressed_ = event->position().toPoint();
        std::printf("pressed\n");
        std::fflush(stdout);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton) || (event->position().toPoint() - pressed_).manhattanLength() < 4) {
            return;
        }
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        if (text_) {
            data->setText(paths_.value(0));
        } else {
            QList<QUrl> urls;
            for (const QString& path : paths_) {
                urls.append(QUrl::fromLocalFile(path));
            }
            data->setUrls(urls);
        }
        drag->setMimeData(data);
        // Runs inside the drag's own event loop, once the drag has taken the selection.
        QTimer::singleShot(0, this, [] {
            std::printf("dragging\n");
            std::fflush(stdout);
        });
        const Qt::DropAction action = moveOnly_ ? drag->exec(Qt::MoveAction, Qt::MoveAction)
                                      : move_   ? drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction)
                                                : drag->exec(Qt::CopyAction);
        std::printf("drag ended: %s\n", action == Qt::IgnoreAction ? "refused"
                                         : action == Qt::MoveAction ? "dropped (move)"
                                                                    : "dropped");
        std::fflush(stdout);
    }

private:
    QStringList paths_;
    bool move_;
    bool moveOnly_;
    bool text_;
    QPoint pressed_;
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList paths;
    bool move = false;
    bool moveOnly = false;
    bool text = false;
    if (argc > 1 && QByteArray(argv[1]) == "files") {
        for (int i = 2; i < argc; ++i) {
            paths.append(QString::fromLocal8Bit(argv[i]));
        }
    } else {
        paths.append(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/e2e-drag.txt"));
        move = argc > 2 && QByteArray(argv[2]) == "move";
        moveOnly = argc > 2 && QByteArray(argv[2]) == "move-only";
        text = argc > 2 && QByteArray(argv[2]) == "text";
    }
    std::unique_ptr<StatusPrinter> statuses;
    if (auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>()) {
        statuses = std::make_unique<StatusPrinter>(x11->connection());
        app.installNativeEventFilter(statuses.get());
    }
    Source source(paths, move, moveOnly, text);
    source.setWindowFlag(Qt::BypassWindowManagerHint);
    source.setGeometry(100, 400, 200, 120);
    source.show();
    return QApplication::exec();
}

// A stand-in for the mail app on the bridge socket, driven by a script of steps on its
// command line. It speaks through the bridge's own codec and reports what it receives on
// standard output, one line per event:
//   connected                   the socket accepted the connection
//   sent <n>                    a write of n bytes went out
//   send failed                 the listener had already closed the connection
//   frame <length> <payload>    a whole frame came (the payload's bytes as received)
//   bad frame <length>          a frame came whose payload the codec refuses
//   closed <bytes> <seconds>    the listener closed the connection; bytes received while
//                               draining, seconds since connecting
//   timeout                     nothing came for 30 s
//
// Steps (several frame steps joined by "+" go out in one write):
//   hello[=APP]        the mail app's hello (APP "parcelle" unless given)
//   code=ID:CODE       a code message from "Peer Sender" expiring in ten minutes
//   code=ID:CODE:DISPLAY:EXPIRES:CLEAR
//                      the same with its display, expiry in seconds from now and
//                      clearAfter (empty: none)
//   raw=HEX            these bytes as they are
//   split=STEP         the bytes of a frame step in two writes, 100 ms apart
//   pause=SECONDS      wait
//   wait-input         wait for a line (or the end) on standard input
//   expect=N           read N whole frames
//   drain              read until the listener closes
//   hold               stay connected, reading nothing, until standard input ends
//   stop-reading       shrink the receive buffer and never read again; stay until
//                      standard input ends
//   reconnect          close and connect again
//
// Exit status: 0 when every step ran, 2 for a bad script, 3 when connecting failed, 4 when
// the listener closed during expect, 5 on a timeout.

#include "kit/bridge/bridge_codec.h"
#include "kit/bridge/bridge_frame.h"
#include "kit/bridge/bridge_message.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace orbly;
using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 30'000;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

[[noreturn]] void fail(int status, const std::string& line) {
    say(line);
    std::exit(status);
}

std::optional<QByteArray> frameOf(const BridgeMessage& message) {
    auto frame = BridgeFrame::encode(message);
    if (!frame) {
        return std::nullopt;
    }
    return *frame;
}

// The bytes of one frame step, or nothing when the step is not one.
std::optional<QByteArray> frameStep(const QString& step) {
    if (step == QLatin1String("hello") || step.startsWith(QLatin1String("hello="))) {
        const QString app = step.contains(QLatin1Char('=')) ? step.section(QLatin1Char('='), 1) : QStringLiteral("parcelle");
        return frameOf(BridgeMessage::hello(
            BridgeHello{app, QStringLiteral("1.0"), {QStringLiteral("code"), QStringLiteral("link")}, std::nullopt}));
    }
    if (step.startsWith(QLatin1String("code="))) {
        const QStringList parts = step.mid(5).split(QLatin1Char(':'));
        if (parts.size() != 2 && parts.size() != 5) {
            return std::nullopt;
        }
        BridgeCode code;
        code.id = parts[0];
        code.code = parts[1];
        code.display = parts.size() == 5 ? parts[2] : parts[1];
        code.sender = QStringLiteral("Peer Sender");
        code.expiresAt = QDateTime::currentSecsSinceEpoch() + (parts.size() == 5 ? parts[3].toLongLong() : 600);
        if (parts.size() == 5 && !parts[4].isEmpty()) {
            code.clearAfter = parts[4].toLongLong();
        }
        code.verified = true;
        return frameOf(BridgeMessage::code(std::move(code)));
    }
    if (step.startsWith(QLatin1String("raw="))) {
        return QByteArray::fromHex(step.mid(4).toLatin1());
    }
    return std::nullopt;
}

class Peer {
public:
    explicit Peer(std::string path) : path_(std::move(path)) {}

    void connectNow() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path_.size() >= sizeof address.sun_path) {
            fail(3, "connect failed");
        }
        std::memcpy(address.sun_path, path_.data(), path_.size());
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            fail(3, "connect failed");
        }
        connectedAt_ = Clock::now();
        say("connected");
    }

    void write(const QByteArray& bytes) {
        qsizetype offset = 0;
        while (offset < bytes.size()) {
            const ssize_t sent = ::send(fd_, bytes.constData() + offset, static_cast<size_t>(bytes.size() - offset),
                                        MSG_NOSIGNAL);
            if (sent <= 0) {
                say("send failed");
                return;
            }
            offset += sent;
        }
        say("sent " + std::to_string(bytes.size()));
    }

    // Reads `count` frames; the listener closing first ends the program.
    void expect(int count) {
        for (int i = 0; i < count; ++i) {
            const auto header = readExactly(4);
            const auto* bytes = reinterpret_cast<const unsigned char*>(header.constData());
            const auto length = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                                (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
            const QByteArray payload = readExactly(static_cast<qsizetype>(length));
            if (BridgeCodec::decode(payload)) {
                say("frame " + std::to_string(length) + " " + payload.toStdString());
            } else {
                say("bad frame " + std::to_string(length));
            }
        }
    }

    // Reads until the listener closes.
    void drain() {
        std::size_t total = 0;
        for (;;) {
            char chunk[4096];
            const ssize_t got = readSome(chunk, sizeof chunk);
            if (got <= 0) {
                closed(total);
                return;
            }
            total += static_cast<std::size_t>(got);
        }
    }

    void stopReading() {
        const int smallest = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
    }

private:
    QByteArray readExactly(qsizetype count) {
        QByteArray bytes;
        while (bytes.size() < count) {
            char chunk[4096];
            const ssize_t got = readSome(chunk, std::min<std::size_t>(sizeof chunk, static_cast<std::size_t>(count - bytes.size())));
            if (got <= 0) {
                closed(static_cast<std::size_t>(bytes.size()));
                std::exit(4);
            }
            bytes.append(chunk, static_cast<qsizetype>(got));
        }
        return bytes;
    }

    // Bytes read, 0 at the end, -1 when the listener reset the connection.
    ssize_t readSome(char* buffer, std::size_t size) {
        pollfd waiter{fd_, POLLIN, 0};
        if (::poll(&waiter, 1, kWaitMs) <= 0) {
            fail(5, "timeout");
        }
        return ::read(fd_, buffer, size);
    }

    void closed(std::size_t bytes) {
        const double seconds = std::chrono::duration<double>(Clock::now() - connectedAt_).count();
        char text[64];
        std::snprintf(text, sizeof text, "closed %zu %.2f", bytes, seconds);
        say(text);
    }

    std::string path_;
    int fd_ = -1;
    Clock::time_point connectedAt_;
};

void waitForInput() {
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') {
    }
}

void waitForEndOfInput() {
    while (std::getchar() != EOF) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fail(2, "usage: bridge-test-peer SOCKET STEP...");
    }
    Peer peer(argv[1]);
    peer.connectNow();
    for (int i = 2; i < argc; ++i) {
        const QString step = QString::fromUtf8(argv[i]);
        if (step.startsWith(QLatin1String("split="))) {
            const auto bytes = frameStep(step.mid(6));
            if (!bytes || bytes->size() < 2) {
                fail(2, "bad step " + step.toStdString());
            }
            const qsizetype half = bytes->size() / 2;
            peer.write(bytes->left(half));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            peer.write(bytes->mid(half));
        } else if (step.startsWith(QLatin1String("pause="))) {
            std::this_thread::sleep_for(std::chrono::duration<double>(step.mid(6).toDouble()));
        } else if (step == QLatin1String("wait-input")) {
            waitForInput();
        } else if (step.startsWith(QLatin1String("expect="))) {
            peer.expect(step.mid(7).toInt());
        } else if (step == QLatin1String("drain")) {
            peer.drain();
        } else if (step == QLatin1String("hold")) {
            waitForEndOfInput();
        } else if (step == QLatin1String("stop-reading")) {
            peer.stopReading();
            waitForEndOfInput();
        } else if (step == QLatin1String("reconnect")) {
            peer.connectNow();
        } else {
            QByteArray together;
            for (const QString& part : step.split(QLatin1Char('+'))) {
                const auto bytes = frameStep(part);
                if (!bytes) {
                    fail(2, "bad step " + step.toStdString());
                }
                together += *bytes;
            }
            peer.write(together);
        }
    }
    return 0;
}

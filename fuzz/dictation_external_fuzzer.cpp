// Fuzzes what the external dictation engine and a hand-edited setting can feed the app:
// the stored configuration, received protocol lines and the line buffer fed in chunks.
// Besides the sanitizers' checks it asserts that a decoded configuration is well formed,
// that an engine's error text stays within its cut, that the buffer's remainder never
// exceeds its limit, and that chunked framing without a discard gives the same lines as
// splitting the whole input at once.

#include "kit/dictation/dictation_external_engine_configuration.h"
#include "kit/dictation/dictation_external_protocol.h"
#include "kit/foundation/qstring_text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using orbly::DictationExternalEngineConfiguration;
using orbly::DictationLineBuffer;
namespace Protocol = orbly::DictationExternalProtocol;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "dictation external fuzzer: %s\n", what);
        std::abort();
    }
}

void checkLine(QByteArrayView line) {
    const auto message = Protocol::decode(line);
    if (!message) {
        return;
    }
    if (message->kind == Protocol::Incoming::Kind::error) {
        require(orbly::text::graphemeCount(message->text) <= 200, "an error text past its cut");
    }
    if (const auto event = Protocol::event(*message)) {
        require(event->kind != orbly::DictationEvent::Kind::ready, "an engine message made a ready event");
    }
}

// The lines of the whole input split at once, and what stays pending.
QList<QByteArray> referenceLines(QByteArrayView bytes, QByteArray& rest) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            qsizetype end = i;
            if (end > start && bytes[end - 1] == '\r') {
                --end;
            }
            lines.append(bytes.sliced(start, end - start).toByteArray());
            start = i + 1;
        }
    }
    rest = bytes.sliced(start).toByteArray();
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const auto configuration = DictationExternalEngineConfiguration::decode(bytes.toByteArray())) {
        require(configuration->isWellFormed(), "a decoded configuration that is not well formed");
        (void)configuration->validate(QStringLiteral("/opt/orbly"));
    }

    checkLine(bytes);

    // Chunk sizes come from the input itself; the first byte also picks a small limit so
    // that discards happen often.
    const qsizetype limit = size > 0 ? 1 + data[0] % 64 : 1;
    DictationLineBuffer small(limit);
    DictationLineBuffer large(1 << 20);
    QList<QByteArray> largeLines;
    qsizetype offset = 0;
    std::size_t step = 0;
    while (offset < bytes.size()) {
        const qsizetype chunk = std::min<qsizetype>(bytes.size() - offset, 1 + data[step++ % size] % 17);
        const QByteArrayView piece = bytes.sliced(offset, chunk);
        for (const QByteArray& line : small.append(piece)) {
            require(!line.contains('\n'), "a line holding a line feed");
            checkLine(line);
        }
        require(small.pending().size() <= small.maxLineLength(), "pending past the limit");
        largeLines += large.append(piece);
        offset += chunk;
    }
    QByteArray rest;
    require(largeLines == referenceLines(bytes, rest), "chunked framing differs from whole framing");
    require(large.pending() == rest, "chunked framing keeps another remainder");
    return 0;
}

// Fuzzes the scripts-and-builds channel on the app's side: the bytes of one connection,
// cut into reads at places the input chooses, go through the line buffer and the request
// parser. Besides the sanitizers' checks it asserts that the buffer's answer does not
// depend on how the bytes were cut, and that a parsed request holds only what the app
// shows safely: a valid id, clean texts within their limits, a usable symbol, progress
// from 0 to 1 and a plausible process id.

#include "fuzz/fuzz_support.h"
#include "kit/activities/custom_activity_line_buffer.h"
#include "kit/activities/custom_activity_protocol.h"
#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <cmath>

namespace {

using orbly::CustomActivityLineBuffer;
namespace Protocol = orbly::CustomActivityProtocol;
using orbly::fuzz::require;

constexpr const char* kTarget = "activity request fuzzer";

void checkText(const std::optional<QString>& text, qsizetype limit, const char* what) {
    if (!text) {
        return;
    }
    require(!text->isEmpty() && orbly::text::graphemeCount(*text) <= limit, kTarget, what);
    require(!text->startsWith(u' ') && !text->endsWith(u' ') && !text->contains(QLatin1String("  ")), kTarget, what);
    for (const char32_t c : text->toUcs4()) {
        require(c == U' ' || !orbly::text::isWhitespace(c), kTarget, what);
        require(QChar::category(c) != QChar::Other_Control && QChar::category(c) != QChar::Other_Format, kTarget, what);
    }
}

void checkRequest(const QString& line) {
    const auto parsed = Protocol::parse(line);
    if (!parsed) {
        require(!parsed.error().description().isEmpty(), kTarget, "an error without a text");
        return;
    }
    require(Protocol::isValidID(parsed->id), kTarget, "an invalid id");
    checkText(parsed->title, Protocol::maxTitleLength, "an unclean title");
    checkText(parsed->message, Protocol::maxMessageLength, "an unclean message");
    if (parsed->symbol) {
        require(Protocol::symbolName(parsed->symbol) == parsed->symbol, kTarget, "an unusable symbol");
    }
    if (parsed->progress) {
        require(std::isfinite(*parsed->progress) && *parsed->progress >= 0 && *parsed->progress <= 1, kTarget,
                "progress out of range");
    }
    if (parsed->pid) {
        require(*parsed->pid > 1, kTarget, "an implausible process id");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orbly::fuzz::Input input(data, size);
    const std::uint8_t cut = input.byte();
    const QByteArrayView bytes = input.rest();

    // All at once, as one read.
    CustomActivityLineBuffer whole(Protocol::maxLineBytes);
    auto expected = whole.append(bytes);
    if (expected.kind == CustomActivityLineBuffer::Result::Kind::needMore) {
        expected = whole.finish();
    }

    // In reads of a size the input picks, stopping at the first answer as the server does.
    CustomActivityLineBuffer pieces(Protocol::maxLineBytes);
    CustomActivityLineBuffer::Result result;
    const qsizetype step = 1 + cut * 17;
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        result = pieces.append(bytes.sliced(at, std::min(step, bytes.size() - at)));
        if (result.kind != CustomActivityLineBuffer::Result::Kind::needMore) {
            break;
        }
    }
    if (result.kind == CustomActivityLineBuffer::Result::Kind::needMore) {
        result = pieces.finish();
    }
    require(result == expected, kTarget, "the answer depends on how the bytes were cut");

    if (expected.kind == CustomActivityLineBuffer::Result::Kind::line) {
        require(!expected.line.contains(u'\n'), kTarget, "a line with a line feed");
        checkRequest(expected.line);
    }
    // The parser on its own also takes texts no connection would carry.
    checkRequest(QString::fromUtf8(bytes));
    return 0;
}

// Fuzzes the reader of a call note file (front matter, then a Markdown body) and the
// Markdown styling and teleprompter text made from its body. A decoded note is written
// and read again: key, title and dates come back, and the body as the reader leaves it
// (CR LF read as LF). The styling spans lie inside the body, in text order.

#include "fuzz/fuzz_support.h"
#include "kit/calls/call_note.h"
#include "kit/calls/call_note_markdown.h"

#include <QTimeZone>

namespace {

using orbly::CallNote;
using orbly::fuzz::require;

constexpr const char* kTarget = "call note fuzzer";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString fallbackKey = QStringLiteral("fallback");
    const QDateTime fallbackDate = QDateTime::fromSecsSinceEpoch(1741079700, QTimeZone::utc());
    const CallNote note = orbly::CallNoteCodec::decode(text, fallbackKey, fallbackDate);
    require(!note.key.isEmpty(), kTarget, "a note without a key");
    require(note.createdAt.isValid() && note.updatedAt.isValid(), kTarget, "a note without its dates");

    const CallNote again = orbly::CallNoteCodec::decode(orbly::CallNoteCodec::encode(note), fallbackKey, fallbackDate);
    require(again.key == note.key && again.title == note.title, kTarget, "key or title changes when written");
    require(again.createdAt == note.createdAt && again.updatedAt == note.updatedAt, kTarget,
            "a date changes when written");
    QString body = note.body;
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    require(again.body == body, kTarget, "the body changes when written");

    qsizetype previous = 0;
    for (const auto& span : orbly::CallNoteMarkdown::spans(note.body)) {
        require(span.range.location >= previous && span.range.length >= 0 && span.range.end() <= note.body.size(),
                kTarget, "a span outside the text or out of order");
        require(span.kind.kind != orbly::CallNoteMarkdown::Kind::Case::heading ||
                    (span.kind.level >= 1 && span.kind.level <= 6),
                kTarget, "a heading level out of range");
        previous = span.range.location;
    }
    orbly::CallNoteMarkdown::scriptText(note.body);
    return 0;
}
